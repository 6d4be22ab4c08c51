#pragma once
// "未完了一覧": for each design document of the project, every item whose review is not OK, under a
// heading with the count; a row click closes the list and opens the item in its document. Each
// section's rows are one run of the shared row list (they all have one height): only the rows in
// view have widgets, a small pool reused while scrolling, so a project with tens of thousands of
// entries opens and scrolls as fast as a small one. The list is rebuilt whenever the project changes.
#include <array>
#include <optional>
#include <vector>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/store/observable.h"
#include "core/trace/incomplete_entries.h"
#include "core/trace/project_documents.h"
#include "shell/views/shell_context.h"
#include "views/row_list.h"
#include "views/view_support.h"

class QLabel;

namespace quild::views {
class ItemBar;
}

namespace quild::trace {

class IncompleteListView : public views::RowList {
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
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- the row list's side
    QWidget* makeRowWidget(int kind) override;
    void bindRow(QWidget* widget, const views::RowRef& row) override;
    QRect rowBox() const override { return contentBox(); }
    // The first row of a section brings its heading along.
    void bringRowIntoView(const views::RowRef& row) override;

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
        std::size_t rowsRun = 0;  // the run of the entries' rows
        QWidget* heading = nullptr;
        QLabel* count = nullptr;
        QLabel* allOk = nullptr;
    };
    // A row's key: {section, 0, entry}.
    using RowKey = views::RowKey;

    void showDocuments(const DocumentState& state);
    void showLook(const appearance::AppearanceState& look);
    const Section* section(SlotKey slot) const;
    void relayout();
    void openRow(const RowKey& key);
    // The row `delta` rows before or after `key`, across the sections.
    std::optional<RowKey> neighbour(const RowKey& key, int delta) const;
    views::RowRef rowOf(const RowKey& key) const;
    QRect contentBox() const;

    shell::views::ShellContext& context_;
    std::array<Section, 3> sections_;
    json::Value shownProject_;
    int contentHeight_ = 0;
    views::ViewLook look_;
    QWidget* top_ = nullptr;
    Subscription documents_, appearance_;
};

}  // namespace quild::trace
