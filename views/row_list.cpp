/*
 * Shows a tall vertical list whose rows exist as widgets only while near the viewport. Content is
 * a sorted list of runs: each run is either one widget of its own or a count of evenly spaced rows
 * drawn by pooled widgets of one kind. `placeRows` works out which rows meet the viewport plus
 * overscan, keeps widgets that already show those keys, and binds free or pooled widgets to the
 * new rows. It hides the rest, and moves the focus by row key so it survives rebinding and
 * scrolling. Tab order is rebuilt from the runs, so Tab can step to a row that is not shown by
 * scrolling it in first.
 */
#include "views/row_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace quild::views {

namespace {

// The window's focus widget, which stays set while another window is active: a click that brings
// the editor forward opens a page before the window has the focus, and the row must keep it.
bool holdsFocus(const QWidget* w) {
    return w->window()->focusWidget() == w;
}

bool focusWithin(const QWidget* w) {
    const QWidget* focus = w->window()->focusWidget();
    // True when the window's focus widget is `w` or anything inside it.
    return focus && (focus == w || w->isAncestorOf(focus));
}

// A control Tab stops at: it takes the focus by Tab and can have it now.
bool tabStop(const QWidget* w) {
    // Widgets with a focus proxy are left out; the proxy is the one that takes the focus.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled() && !w->focusProxy();
}

// `w` and the controls inside it that Tab stops at, in their focus-chain order.
void appendTabStops(QWidget* w, std::vector<QWidget*>& out) {
    if (tabStop(w)) out.push_back(w);
    // Walks the whole focus chain once, from `w` back to `w`, keeping only its descendants.
    for (QWidget* x = w->nextInFocusChain(); x && x != w; x = x->nextInFocusChain())
        if (w->isAncestorOf(x) && tabStop(x)) out.push_back(x);
}

// The first control outside `area` that Tab (or Shift+Tab) reaches from it.
QWidget* outsideNeighbour(QWidget* area, bool next) {
    // Walks forward or backward until the chain returns to `area`. Null when every tab stop in the
    // chain lies inside it.
    for (QWidget* x = next ? area->nextInFocusChain() : area->previousInFocusChain(); x && x != area;
         x = next ? x->nextInFocusChain() : x->previousInFocusChain())
        if (!area->isAncestorOf(x) && tabStop(x)) return x;
    return nullptr;
}

// Orders by row key only, for both the sort and the `lower_bound` search in `placeRows`.
bool byKey(const std::pair<RowRef, RowKey>& a, const std::pair<RowRef, RowKey>& b) {
    return a.second < b.second;
}

}  // namespace

RowList::RowList(QWidget* parent) : QAbstractScrollArea(parent) {}

RowList::~RowList() = default;

// `ownRuns_` holds the indices of runs with their own widget. The range lets the last pixel reach
// the viewport bottom: content 1000 with a 300 viewport gives 0..700, and shorter content gives 0.
// No rows are placed here.
void RowList::setRuns(std::vector<Run> runs, int contentHeight) {
    runs_ = std::move(runs);
    ownRuns_.clear();
    for (std::size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].widget) ownRuns_.push_back(i);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
}

// Marks every bound widget stale, so the next placing rebinds it even when its key is unchanged.
void RowList::rebindAll() {
    for (auto& [widget, bound] : bound_) bound.stale = true;
}

void RowList::setPinned(QWidget* pinned, int clearance) {
    pinned_ = pinned;
    clearance_ = clearance;
}

QRect RowList::rowBox() const {
    return viewport()->rect();
}

// A run's key is the key of its row 0; the third component counts the rows. E.g. a run key ending
// in 10 gives row 3 a key ending in 13.
RowKey RowList::rowKey(const RowRef& row) const {
    RowKey key = runs_[row.run].key;
    key[2] += row.index;
    return key;
}

int RowList::rowTop(const RowRef& row) const {
    const Run& run = runs_[row.run];
    return run.y + int(row.index) * run.pitch;
}

QWidget* RowList::shownWidget(const RowKey& key) const {
    const auto it = shown_.find(key);
    return it == shown_.end() ? nullptr : it->second;
}

std::optional<RowKey> RowList::shownKey(const QWidget* widget) const {
    // The map is keyed by non-const pointers, so the lookup casts constness away.
    const auto it = bound_.find(const_cast<QWidget*>(widget));
    if (it == bound_.end()) return std::nullopt;
    return it->second.key;
}

std::vector<QWidget*> RowList::shownWidgets() const {
    std::vector<QWidget*> out;
    out.reserve(shown_.size());
    for (const auto& [key, widget] : shown_) out.push_back(widget);
    return out;
}

const std::vector<QWidget*>& RowList::pool(int kind) const {
    // Unknown kinds get a shared empty vector, so a reference can always be returned.
    static const std::vector<QWidget*> none;
    const auto it = pools_.find(kind);
    return it == pools_.end() ? none : it->second;
}

// Pooled rows are checked first, matching the focus on the row widget or anything inside it.
// Own-run widgets match only when their focus target is exactly the focus widget, and runs without
// a key are skipped.
std::optional<RowKey> RowList::focusedKey() const {
    const QWidget* focus = window()->focusWidget();
    if (!focus) return std::nullopt;
    for (const auto& [key, widget] : shown_)
        if (widget == focus || widget->isAncestorOf(focus)) return key;
    for (std::size_t i : ownRuns_)
        if (runs_[i].key != kNoRowKey && focusTarget(runs_[i].widget) == focus) return runs_[i].key;
    return std::nullopt;
}

QWidget* RowList::targetFor(const RowKey& key) const {
    if (QWidget* widget = shownWidget(key)) return focusTarget(widget);
    for (std::size_t i : ownRuns_)
        if (runs_[i].key == key) return focusTarget(runs_[i].widget);
    return nullptr;
}

// The next `placeRows` restores this key and its keyboard flag instead of asking where the focus
// is then.
void RowList::holdFocusedRow() {
    const std::optional<RowKey> key = focusedKey();
    held_ = key ? std::optional<Held>(Held{*key, keyboardFocused()}) : std::nullopt;
}

QWidget* RowList::takeWidget(int kind) {
    // A widget that left the view in this placing first: it is shown already.
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
        QWidget* widget = *it;
        if (bound_.at(widget).kind != kind) continue;
        // `std::next(it).base()` is the forward iterator to the element `it` points at.
        free_.erase(std::next(it).base());
        return widget;
    }
    std::vector<QWidget*>& pool = pools_[kind];
    for (QWidget* widget : pool)
        if (!bound_.count(widget)) return widget;
    QWidget* widget = makeRowWidget(kind);
    pool.push_back(widget);
    return widget;
}

void RowList::placeRows() {
    const QRect box = rowBox();
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Which row has the focus, asked before any widget is hidden.
    std::optional<RowKey> focused = focusedKey();
    bool keyboard = focused && keyboardFocused();
    // A held key wins over the current focus and is used once. A row scrolled out earlier is
    // restored only while the list itself holds the focus and no row does.
    if (held_) {
        focused = held_->key;
        keyboard = held_->keyboard;
        held_.reset();
    } else if (!focused && scrolledOut_ && holdsFocus(this)) {
        focused = scrolledOut_->key;
        keyboard = scrolledOut_->keyboard;
    }

    for (std::size_t i : ownRuns_) {
        const Run& run = runs_[i];
        // Own-run widgets are positioned and shown whether or not they are in view.
        run.widget->setGeometry(box.left(), run.y - top, box.width(), run.height);
        run.widget->show();
    }

    // The pooled rows in view: arithmetic within each run.
    wanted_.clear();
    // The first run whose bottom passes `top`; this relies on runs being ordered by y.
    auto first = std::partition_point(runs_.begin(), runs_.end(), [top](const Run& r) { return r.bottom() <= top; });
    for (auto it = first; it != runs_.end() && it->y < bottom; ++it) {
        if (it->widget || !it->count) continue;
        // At least 1 so the divisions below never divide by zero.
        const int pitch = std::max(1, it->pitch);
        const int above = top - it->y - it->height;  // a row whose top is beyond this shows
        // E.g. a run at y 100 with height and pitch 30, and top 400: `above` is 270, so `from` is
        // 10, the row whose top is 400.
        std::size_t from = above < 0 ? 0 : std::size_t(above / pitch + 1);
        // With bottom 700 the same run gives (600 + 29) / 30 = 20, so rows 10 to 19 are in view.
        std::size_t to = std::min(it->count, std::size_t((bottom - it->y + pitch - 1) / pitch));
        // Overscan adds rows on both sides, clamped to the run.
        from = from > overscan_ ? from - overscan_ : 0;
        to = std::min(it->count, to + overscan_);
        const std::size_t run = std::size_t(it - runs_.begin());
        for (std::size_t j = from; j < to; ++j) {
            const RowRef row{run, j};
            wanted_.emplace_back(row, rowKey(row));
        }
    }
    // Sorted so the loop below can find each shown key by binary search.
    std::sort(wanted_.begin(), wanted_.end(), byKey);

    // Rows out of view give their widgets back.
    free_.clear();
    for (auto it = shown_.begin(); it != shown_.end();) {
        const auto want = std::lower_bound(wanted_.begin(), wanted_.end(), std::pair<RowRef, RowKey>{{}, it->first},
                                           byKey);
        // A widget stays when its key is still wanted and the run's widget kind is unchanged.
        if (want != wanted_.end() && want->second == it->first &&
            bound_.at(it->second).kind == runs_[want->first.run].kind) {
            ++it;
            continue;
        }
        // The focused row leaving the view hands the focus to the list until it comes back.
        if (focusWithin(it->second)) {
            scrolledOut_ = Held{it->first, keyboard};
            // The list takes the focus so hiding the row does not send it elsewhere;
            // `scrolledOut_` brings it back when the row returns.
            setFocus(Qt::OtherFocusReason);
        }
        free_.push_back(it->second);
        it = shown_.erase(it);
    }
    for (const auto& [row, key] : wanted_) {
        const Run& run = runs_[row.run];
        // A new key inserts a null entry, which is then filled from the free list or the pool.
        QWidget*& widget = shown_[key];
        if (!widget) widget = takeWidget(run.kind);
        Bound& bound = bound_[widget];
        // Rebinds only when the key, the stale flag or the kind differ, so scrolling past a row
        // keeps its state.
        if (bound.key != key || bound.stale || bound.kind != run.kind) {
            bound = {key, run.kind, false};
            bindRow(widget, row);
        }
        widget->setGeometry(box.left(), rowTop(row) - top, box.width(), run.height);
        widget->show();
    }
    // Widgets left over are hidden and unbound, which makes them available to the pool scan in
    // `takeWidget`.
    for (QWidget* widget : free_) {
        widget->hide();
        bound_.erase(widget);
    }
    free_.clear();

    // The focus follows its row on to the widget that shows it now.
    if (focused) {
        if (QWidget* target = targetFor(*focused)) {
            // The reason tells the widget whether the focus came from the keyboard. `scrolledOut_`
            // is cleared only once a target is found.
            if (!holdsFocus(target)) target->setFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
            scrolledOut_.reset();
        }
    }
    viewport()->update();
}

// The deltas are ignored; every widget is placed again from the scroll value.
void RowList::scrollContentsBy(int, int) {
    placeRows();
}

void RowList::scrollTo(int value) {
    verticalScrollBar()->setValue(value);
}

// `clearance_` is the top band covered by the pinned widget. With value 0, clearance 40 and a 300
// viewport, an area at 20 scrolls to -20, clamped to 0. An area at 400, 30 high, scrolls to 130.
// An area too tall to fit is aligned just below the clearance.
void RowList::bringIntoView(int top, int height) {
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    const int visibleTop = value + clearance_;
    const int visibleBottom = value + viewport()->height();
    int next = value;
    if (top < visibleTop || height > visibleBottom - visibleTop)
        next = top - clearance_;
    else if (top + height > visibleBottom)
        next = top + height - viewport()->height();
    if (next == value) return;
    scrollTo(std::clamp(next, bar->minimum(), bar->maximum()));
}

void RowList::bringRowIntoView(const RowRef& row) {
    bringIntoView(rowTop(row), runs_[row.run].height);
}

void RowList::reveal(const QWidget* within, const QRect& area) {
    // Only widgets inside this list's viewport are handled. The point is moved into content
    // coordinates by adding the scroll value.
    if (!viewport()->isAncestorOf(within)) return;
    const QPoint at = within->mapTo(viewport(), area.topLeft());
    bringIntoView(at.y() + verticalScrollBar()->value(), area.height());
}

void RowList::focusRow(const RowRef& row, Qt::FocusReason reason) {
    bringRowIntoView(row);
    // Placed at once, so the row's widget exists before it is given the focus.
    placeRows();
    if (QWidget* widget = shownWidget(rowKey(row))) focusTarget(widget)->setFocus(reason);
}

// Tab order is the pinned widget's controls, then each run in order. Own-run widgets and shown
// rows contribute their controls, and a row that is not shown contributes one stop without a
// widget.
std::vector<RowList::TabStop> RowList::tabStops() const {
    std::vector<TabStop> stops;
    std::vector<QWidget*> controls;
    auto addControls = [&](QWidget* w, std::optional<RowRef> row) {
        controls.clear();
        appendTabStops(w, controls);
        for (QWidget* c : controls) stops.push_back({c, row});
    };
    if (pinned_) addControls(pinned_, std::nullopt);
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        if (run.widget) {
            addControls(run.widget, std::nullopt);
            continue;
        }
        for (std::size_t j = 0; j < run.count; ++j) {
            const RowRef row{r, j};
            if (QWidget* widget = shownWidget(rowKey(row)))
                addControls(widget, row);
            else
                stops.push_back({nullptr, row});
        }
    }
    return stops;
}

void RowList::focusStop(const TabStop& stop, bool next) {
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (!stop.row) {
        // The pinned widget is always in view.
        if (!pinned_ || !pinned_->isAncestorOf(stop.widget)) reveal(stop.widget, stop.widget->rect());
        stop.widget->setFocus(reason);
        return;
    }
    // A row out of view gets its widget once it is scrolled in.
    const RowKey key = rowKey(*stop.row);
    bringRowIntoView(*stop.row);
    placeRows();
    QWidget* widget = shownWidget(key);
    if (!widget) return;
    // A stop inside the row's widget takes the focus itself. A row that was not shown gets its
    // first control on Tab, or its last on Shift+Tab.
    if (stop.widget && (stop.widget == widget || widget->isAncestorOf(stop.widget))) {
        stop.widget->setFocus(reason);
        return;
    }
    std::vector<QWidget*> controls;
    appendTabStops(widget, controls);
    if (!controls.empty()) (next ? controls.front() : controls.back())->setFocus(reason);
}

bool RowList::focusNextPrevChild(bool next) {
    QWidget* focus = window()->focusWidget();
    // Only focus inside the viewport is stepped here; all other focus is left to Qt.
    if (runs_.empty() || !focus || !viewport()->isAncestorOf(focus)) return QAbstractScrollArea::focusNextPrevChild(next);
    const std::vector<TabStop> stops = tabStops();
    const auto at = std::find_if(stops.begin(), stops.end(), [focus](const TabStop& s) { return s.widget == focus; });
    if (at == stops.end()) return QAbstractScrollArea::focusNextPrevChild(next);
    const std::ptrdiff_t index = (at - stops.begin()) + (next ? 1 : -1);
    // Past either end, the focus leaves for the nearest tab stop outside the list.
    if (index < 0 || index >= std::ptrdiff_t(stops.size())) {
        if (QWidget* outside = outsideNeighbour(this, next)) {
            outside->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return QAbstractScrollArea::focusNextPrevChild(next);
    }
    focusStop(stops[std::size_t(index)], next);
    return true;
}

void requestReveal(QWidget* from, const QRect& area) {
    // Climbs to the nearest RowList ancestor; a widget outside any RowList is left as it is.
    for (QWidget* w = from->parentWidget(); w; w = w->parentWidget()) {
        if (auto* list = qobject_cast<RowList*>(w)) {
            list->reveal(from, area);
            return;
        }
        // A scroll area on the way (a wide table's sideways one) brings it into its own view first.
        auto* scroll = qobject_cast<QScrollArea*>(w);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(from)) continue;
        const QPoint centre = from->mapTo(scroll->widget(), area.center());
        // The margins are half the area's size around its centre, so the whole area fits when it
        // can.
        scroll->ensureVisible(centre.x(), centre.y(), area.width() / 2, area.height() / 2);
    }
}

}  // namespace quild::views
