#pragma once
// The document column: the selected group with its headings, child-group sub-headings, list
// headers, item cards and add buttons, under a breadcrumb bar pinned at the top. Rows are laid
// out by summed heights and only the bars in view have widgets (a small pool, reused while
// scrolling), so a group of thousands of items opens and scrolls as fast as a short one. The
// headings, buttons and the open card are real widgets. The rows stand on the shared row list.
#include <QPointer>
#include <map>
#include <optional>
#include <vector>

#include "core/outline/document_outline.h"
#include "core/store/document_store.h"
#include "views/column_headings.h"
#include "views/item_page.h"
#include "views/row_list.h"
#include "views/view_support.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace quild::views {

class ItemBar;
class ItemCard;
class GroupHeading;
class SubHeading;
class ListHeader;

class DocumentColumn : public RowList {
    Q_OBJECT

public:
    DocumentColumn(PageServices services, QWidget* parent = nullptr);
    ~DocumentColumn() override;

    void showState(const DocumentState& state);
    void setLook(const appearance::AppearanceState& look);

    // ---- what is shown (for the layout's keyboard handling and for tests)
    ItemCard* openCard() const;
    QWidget* placeholder() const { return placeholder_; }
    Breadcrumb* breadcrumbBar() const { return breadcrumb_; }
    GroupHeading* groupHeading() const { return heading_; }
    // Every bar widget the column owns (the pool), and those showing a row now.
    std::vector<ItemBar*> barWidgets() const;
    std::vector<ItemBar*> visibleBars() const;
    std::vector<SubHeading*> subHeadings() const;
    std::vector<ListHeader*> listHeaders() const;
    std::vector<QPushButton*> addButtons() const;
    QPushButton* newItemButton() const { return newItem_; }
    // The content's left edge and width in the viewport.
    QRect contentBox() const;
    // The viewport y of the open card's top once scrolling has settled; none without one.
    std::optional<int> openCardTop() const;
    int scrollTarget() const { return scrollTarget_; }
    // Takes the keyboard: the open item's bar, else the column itself.
    void takeFocus();

    static constexpr int kBreadcrumbHeight = Breadcrumb::kRowHeight;
    // An item scrolled to the top starts this far down; the pinned breadcrumb covers all of it.
    static constexpr int kOpenCardClearance = 64;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- the row list's side
    QWidget* makeRowWidget(int kind) override;
    void bindRow(QWidget* widget, const RowRef& row) override;
    QRect rowBox() const override { return contentBox(); }
    QWidget* focusTarget(QWidget* rowWidget) const override;
    bool keyboardFocused() const override;
    void scrollTo(int value) override;

private:
    enum class RowKind { GroupHeading, NewItem, SubHeading, ListHeader, Bar, OpenCard, AddButton };
    // A row of the column; the bars of a segment between its other rows stand as one row of `count`.
    struct Row {
        RowKind kind;
        int segment = -1;
        std::size_t ii = 0;  // the (first) item
        QWidget* widget = nullptr;
        std::size_t count = 1;
        int y = 0;
        int h = 0;
    };
    // A bar is keyed by the address of the item it shows.
    using BarKey = Address;

    struct Binding {
        BarKey key;
        json::Value item, group;
        const json::Value* templ = nullptr;
    };
    static int gapBefore(RowKind previous, RowKind kind);
    void showPlaceholder(bool on);
    void syncHeadings(const json::Value& group);
    void buildRows();
    void syncOpenCard(const json::Value& group);
    void relayout();
    void placeWidgets();
    void bindBar(ItemBar* bar, const BarKey& key);
    // The row key of an item in the shown group, and back.
    RowKey rowKeyOf(std::optional<std::size_t> ci, std::size_t ii) const;
    BarKey barKey(const RowKey& key) const;
    void paintViewport();
    void scrollToOpenCard();
    void stopFollowing();
    void keepFocusInColumn(const QPointer<QWidget>& field);
    void rememberScroll();
    void restoreScroll();
    std::optional<int> openCardScrollTarget() const;
    const Row* openRow() const;
    const json::Value* childOf(const json::Value& group, std::optional<std::size_t> ci) const;

    PageServices services_;
    DocumentState state_;
    std::optional<json::Value> shownGroup_;
    std::vector<ItemSegment> segments_;
    std::vector<Row> rows_;
    int contentHeight_ = 0;
    appearance::AppearanceState look_;
    ViewLook colors_;

    QWidget* placeholder_ = nullptr;
    Breadcrumb* breadcrumb_ = nullptr;
    GroupHeading* heading_ = nullptr;
    QPushButton* newItem_ = nullptr;
    std::vector<SubHeading*> subHeadings_;
    std::vector<ListHeader*> listHeaders_;
    std::vector<QPushButton*> addButtons_;
    std::vector<QMetaObject::Connection> addConnections_;
    ItemCard* card_ = nullptr;
    // What each pooled bar was last given to show.
    std::map<ItemBar*, Binding> bound_;
    QVariantAnimation* scroll_ = nullptr;
    int scrollTarget_ = 0;
    bool relayoutPending_ = false;
    bool followOpenCard_ = false;
    // Where each document of a project was read (what was selected, the scroll position), for
    // when its tab is shown again.
    struct ShownPlace {
        Selection selection;
        int scroll = 0;
    };
    std::map<SlotKey, ShownPlace> shownPlaces_;
};

// After a click on a document tab or a jump to a record: the keyboard goes into the document
// column of `window` (the opened item's bar, else the column) once it is shown, not back to the
// header.
void focusDocumentColumn(QWidget* window);

}  // namespace quild::views
