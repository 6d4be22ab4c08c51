#pragma once
// "未完了一覧": for each design document of the project, every item whose review is not OK, under a
// heading with the count; a row click closes the list and opens the item in its document. Rows are
// placed by arithmetic (they all have one height) and only the rows in view have widgets, a small
// pool reused while scrolling, so a project with tens of thousands of entries opens and scrolls as
// fast as a small one. The list is rebuilt whenever the project changes.
#include <QAbstractScrollArea>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/store/observable.h"
#include "core/trace/incomplete_entries.h"
#include "core/trace/project_documents.h"
#include "shell/views/shell_context.h"
#include "views/view_support.h"

class QLabel;

namespace quild::views {
class ItemBar;
}

namespace quild::trace {

class IncompleteListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit IncompleteListView(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~IncompleteListView() override;

    // ---- what is shown (for tests and the benchmark)
    std::size_t entryCount(SlotKey slot) const;
    // The entry a row shows (made when asked, as the rows make theirs).
    IncompleteEntry entry(SlotKey slot, std::size_t index) const;
    // "未追加", "未完了なし（全件OK）" or "未完了 N 件".
    QLabel* countLabel(SlotKey slot) const;
    // "全項目レビュー OK", shown only for a design document without entries.
    QLabel* allOkLabel(SlotKey slot) const;
    // The row widgets in view, top to bottom.
    std::vector<views::ItemBar*> visibleRows() const;
    // Scrolls the entry into view and answers its row.
    views::ItemBar* revealRow(SlotKey slot, std::size_t index);

    static constexpr int kTopHeight = 44;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        SlotKey slot;
        json::Value document;  // the document the entries were taken from; null: no document
        const json::Value* templ = nullptr;
        bool built = false;
        // Where the entries' items stand; each row makes its entry when it shows it.
        std::vector<Address> places;
        int top = 0;         // the heading's y
        int rowsTop = 0;     // the first row's (or the paragraph's) y
        QWidget* heading = nullptr;
        QLabel* count = nullptr;
        QLabel* allOk = nullptr;
    };
    struct RowKey {
        std::size_t section;
        std::size_t index;
        auto operator<=>(const RowKey&) const = default;
    };

    void showDocuments(const DocumentState& state);
    void showLook(const appearance::AppearanceState& look);
    const Section* section(SlotKey slot) const;
    void relayout();
    void placeWidgets();
    views::ItemBar* takeBar();
    void bindBar(views::ItemBar* bar, const RowKey& key);
    void openRow(const RowKey& key);
    // The row `delta` rows before or after `key`, across the sections.
    std::optional<RowKey> neighbour(const RowKey& key, int delta) const;
    void focusRow(const RowKey& key);
    void scrollToRow(const RowKey& key);
    QRect contentBox() const;

    shell::views::ShellContext& context_;
    std::array<Section, 3> sections_;
    json::Value shownProject_;
    int contentHeight_ = 0;
    views::ViewLook look_;
    QWidget* top_ = nullptr;
    std::vector<views::ItemBar*> pool_;
    std::map<RowKey, views::ItemBar*> assigned_;
    std::map<views::ItemBar*, RowKey> bound_;
    // The row that held the keyboard focus when it scrolled out of view: it takes it back when it
    // comes into view again while the list still holds the focus.
    std::optional<RowKey> focusedRow_;
    Subscription documents_, appearance_;
};

}  // namespace quild::trace
