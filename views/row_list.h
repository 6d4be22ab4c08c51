#pragma once
// The one virtualised list of rows behind every long list: the document column, the incomplete
// list, the impact rows. Its contract with a list built on it:
// - The list gives its rows top to bottom as runs (setRuns): a run is one row with a widget of its
//   own (a heading, the open card), or `count` rows of one height at one pitch that take widgets
//   from the pool of a kind. Only those rows in view (and `overscan` more at either edge) have a
//   widget; a widget that leaves the view goes back to its pool and is reused, never made anew.
// - makeRowWidget(kind) makes a pool's widget; bindRow(widget, row) shows a row on it, called when
//   the widget takes another row and once for every shown row after rebindAll().
// - A row's key names what it shows; the rows of a run count up from the run's key in the last
//   place. A widget keeps its key across setRuns, and the keyboard focus follows its key on to
//   whichever widget shows it next (a pooled bar, the open card's bar). A focused row scrolled out
//   of view leaves the focus with the list and takes it back when it comes into view again.
// - Tab and Shift+Tab walk the rows' controls top to bottom, onto rows without a widget too, and
//   bring the one that takes the focus into view.
// - reveal(within, area) scrolls the least that shows a part of a child; requestReveal(child, area)
//   asks it from any widget inside, through the scroll areas it sits in on the way up.
#include <QAbstractScrollArea>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace quild::views {

// What a row shows, as up to three numbers (group, child group, item; section and entry; ...).
using RowKey = std::array<std::size_t, 3>;
// The key of a row the focus does not follow (a heading, a button row).
inline constexpr RowKey kNoRowKey{std::size_t(-1), std::size_t(-1), std::size_t(-1)};

// A row: the run it is in and its place there.
struct RowRef {
    std::size_t run = 0;
    std::size_t index = 0;
    auto operator<=>(const RowRef&) const = default;
};

class RowList : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Run {
        RowKey key = kNoRowKey;
        int y = 0;
        int height = 0;
        QWidget* widget = nullptr;  // the row's own widget; null: pooled rows
        int kind = 0;               // the pool pooled rows take widgets from
        std::size_t count = 1;
        int pitch = 0;              // from one pooled row's top to the next one's

        int bottom() const { return y + (count ? int(count - 1) * pitch + height : 0); }
    };

    explicit RowList(QWidget* parent = nullptr);
    ~RowList() override;

    // Scrolls the least that brings a part of a widget in the list into view (a table cell reached
    // by the keyboard inside the open card).
    void reveal(const QWidget* within, const QRect& area);

protected:
    // ---- for the list built on it
    void setRuns(std::vector<Run> runs, int contentHeight);
    const std::vector<Run>& runs() const { return runs_; }
    // Places the rows for the scroll position: own widgets everywhere, pooled ones in view.
    void placeRows();
    // Every shown row is bound again at the next placing (what the rows show has changed).
    void rebindAll();
    // The pinned widget at the viewport's top (its controls come first for Tab; never scrolled to),
    // and how much of the viewport's top it covers.
    void setPinned(QWidget* pinned, int clearance);
    // Rows beyond each edge of the view that have widgets too (within a run).
    void setOverscan(int rows) { overscan_ = std::size_t(rows); }
    // The row that has the focus now keeps it through the next placing, wherever the focus goes
    // meanwhile (a state change may hide the widget that had it); forgetHeldFocus() drops that.
    void holdFocusedRow();
    void forgetHeldFocus() { held_.reset(); }
    bool focusHeld() const { return held_.has_value(); }

    RowKey rowKey(const RowRef& row) const;
    int rowTop(const RowRef& row) const;
    // The pooled widget showing a row now, else null.
    QWidget* shownWidget(const RowKey& key) const;
    // The key a pooled widget shows now.
    std::optional<RowKey> shownKey(const QWidget* widget) const;
    // The pooled widgets showing rows, top to bottom.
    std::vector<QWidget*> shownWidgets() const;
    const std::vector<QWidget*>& pool(int kind) const;
    // Focuses a row (scrolling it into view).
    void focusRow(const RowRef& row, Qt::FocusReason reason);
    // Scrolls the least that shows the content span [top, top + height) below the pinned widget.
    void bringIntoView(int top, int height);

    // ---- what the list built on it provides
    virtual QWidget* makeRowWidget(int kind) = 0;
    virtual void bindRow(QWidget* widget, const RowRef& row) = 0;
    // Where rows stand across the viewport.
    virtual QRect rowBox() const;
    // The control of a row's widget that takes the focus for the row.
    virtual QWidget* focusTarget(QWidget* rowWidget) const { return rowWidget; }
    // Whether the focus now shown came by the keyboard (it goes back as Tab focus, else as a click's).
    virtual bool keyboardFocused() const { return true; }
    virtual void bringRowIntoView(const RowRef& row);
    // Every scroll the list makes goes through here.
    virtual void scrollTo(int value);

    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Held {
        RowKey key;
        bool keyboard = false;
    };
    struct Bound {
        RowKey key = kNoRowKey;
        int kind = 0;
        bool stale = false;
    };
    // Where Tab stops: a control, or a pooled row without a widget.
    struct TabStop {
        QWidget* widget = nullptr;
        std::optional<RowRef> row;
    };
    std::optional<RowKey> focusedKey() const;
    QWidget* targetFor(const RowKey& key) const;
    QWidget* takeWidget(int kind);
    std::vector<TabStop> tabStops() const;
    void focusStop(const TabStop& stop, bool next);

    std::vector<Run> runs_;
    std::vector<std::size_t> ownRuns_;
    std::map<int, std::vector<QWidget*>> pools_;
    std::map<RowKey, QWidget*> shown_;
    std::map<QWidget*, Bound> bound_;
    // Kept between placings so that scrolling allocates nothing.
    std::vector<std::pair<RowRef, RowKey>> wanted_;
    std::vector<QWidget*> free_;
    QWidget* pinned_ = nullptr;
    int clearance_ = 0;
    std::size_t overscan_ = 0;
    std::optional<Held> held_;
    // The row that had the focus when it scrolled out of view.
    std::optional<Held> scrolledOut_;
};

// Asks every scroll area `from` sits in, up to the first row list, to bring `area` of it into view.
void requestReveal(QWidget* from, const QRect& area);

}  // namespace quild::views
