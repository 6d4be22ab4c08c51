/*
 * Lists the entries whose review is not OK, grouped into one section per design slot, on top of
 * the shared RowList. Each section's heading and all-OK label are single-widget runs, and its
 * entries form one run of pooled ItemBar rows. showDocuments walks a section's document again only
 * when that document changed, then rebinds the rows and calls relayout. relayout stacks the runs
 * top to bottom and hands them to setRuns, and placeRows creates or reuses bars only for the rows
 * in view. A RowKey {section, 0, index} names an entry, and rowOf and rowKey map between keys and
 * run references. A bar's toggle opens its record, and Up/Down move focus between entries across
 * sections.
 */
#include "trace/incomplete_list_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "core/catalogue/catalogue.h"
#include "appearance/qt_theme.h"
#include "core/store/document_store.h"
#include "trace/trace_style.h"
#include "trace/trace_view_parts.h"
#include "views/document_column.h"
#include "views/item_bar.h"
#include "shell/views/window_shortcut.h"

namespace quild::trace {

namespace {

namespace size = appearance::size;

constexpr int kSidePad = size::space8;
constexpr int kTopPad = size::space4;
constexpr int kSectionGap = size::space6;
constexpr int kHeadingHeight = 44;
constexpr int kAllOkHeight = 28;
constexpr int kRowGap = 6;
// The distance from one bar's top to the next: the bar height plus a 6 px gap.
constexpr int kRowStride = views::bar::height + kRowGap;
constexpr int kBottomPad = size::space10;

// An empty number shows a dash and an empty status shows a fixed placeholder; the status badge
// takes the entry's mark.
views::BarContent rowContent(const IncompleteEntry& entry) {
    views::BarContent c;
    c.mark = entry.mk;
    c.number = entry.no.empty() ? QStringLiteral("—") : qs(entry.no);
    c.title = untitledIfEmpty(entry.title);
    c.badges.push_back({entry.status.empty() ? QStringLiteral("未") : qs(entry.status), entry.mk});
    return c;
}

}  // namespace

IncompleteListView::IncompleteListView(shell::views::ShellContext& context, QWidget* parent)
    : views::RowList(parent), context_(context) {
    setObjectName(QStringLiteral("incompleteList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list holds the keyboard while a focused row is scrolled out of view.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setObjectName(QStringLiteral("incompleteViewport"));
    viewport()->setAttribute(Qt::WA_StyledBackground);
    // One scroll-bar step moves exactly one row.
    verticalScrollBar()->setSingleStep(kRowStride);
    // The top margin reserves kTopHeight for top_, which sits outside the viewport and so stays
    // put while the rows scroll.
    setViewportMargins(0, kTopHeight, 0, 0);

    // The top row, pinned above the rows.
    top_ = new QFrame(this);
    top_->setObjectName(QStringLiteral("incompleteTop"));
    top_->setAttribute(Qt::WA_StyledBackground);
    auto* topRow = new QHBoxLayout(top_);
    topRow->addWidget(views::plainLabel(QStringLiteral("未完了一覧"), "incompleteCaption", top_));
    topRow->addStretch(1);
    topRow->addWidget(views::plainLabel(QStringLiteral("レビュー（要件は承諾）が OK でない項目"), "incompleteNote", top_));

    // Section i takes designSlots()[i], so designSlots must have at least as many entries as
    // sections_. Headings and all-OK labels live in the viewport, where the runs place them.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        s.slot = designSlots()[i];
        s.heading = new QWidget(viewport());
        auto* row = new QHBoxLayout(s.heading);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* label = views::plainLabel(qs(slotLabel(s.slot)), "sectionLabel", s.heading);
        s.count = views::plainLabel({}, "sectionCount", s.heading);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(s.count);
        s.allOk = views::plainLabel(QStringLiteral("全項目レビュー OK"), "sectionAllOk", viewport());
    }

    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape),
                                    [this] { context_.ui.setIncompleteViewOpen(false); });

    // showLook runs first so that look_ holds colors and the content width before showDocuments
    // lays out; both end in relayout.
    showLook(context_.appearance.state());
    showDocuments(context_.documents.state());
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showDocuments(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

IncompleteListView::~IncompleteListView() {
    documents_.reset();
    appearance_.reset();
}

// A linear search that gives null for a slot without a section. The accessors below then return 0,
// an empty entry or null.
const IncompleteListView::Section* IncompleteListView::section(SlotKey slot) const {
    for (const Section& s : sections_)
        if (s.slot == slot) return &s;
    return nullptr;
}

std::size_t IncompleteListView::entryCount(SlotKey slot) const {
    const Section* s = section(slot);
    return s ? s->places.size() : 0;
}

// Gives a default entry for an unknown slot, a section without a template, or an index out of
// range.
IncompleteEntry IncompleteListView::entry(SlotKey slot, std::size_t index) const {
    const Section* s = section(slot);
    if (!s || !s->templ || index >= s->places.size()) return {};
    return incompleteEntryAt(s->document, *s->templ, s->places[index]);
}

QLabel* IncompleteListView::countLabel(SlotKey slot) const {
    const Section* s = section(slot);
    return s ? s->count : nullptr;
}

QLabel* IncompleteListView::allOkLabel(SlotKey slot) const {
    const Section* s = section(slot);
    return s ? s->allOk : nullptr;
}

std::vector<views::ItemBar*> IncompleteListView::visibleRows() const {
    std::vector<views::ItemBar*> out;
    for (QWidget* w : shownWidgets()) out.push_back(static_cast<views::ItemBar*>(w));
    return out;
}

// Scrolls first, then places the rows, so that the bar for the key exists before shownWidget looks
// it up. Gives null when the slot has no such entry.
views::ItemBar* IncompleteListView::revealRow(SlotKey slot, std::size_t index) {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].slot != slot || index >= sections_[i].places.size()) continue;
        const RowKey key{i, 0, index};
        bringRowIntoView(rowOf(key));
        placeRows();
        return static_cast<views::ItemBar*>(shownWidget(key));
    }
    return nullptr;
}

// The middle element of a key is always 0 here. rowsRun is the index that relayout recorded for
// the section's run of bars.
views::RowRef IncompleteListView::rowOf(const RowKey& key) const {
    return {sections_[key[0]].rowsRun, key[2]};
}

void IncompleteListView::showDocuments(const DocumentState& state) {
    const json::Value& project = state.project();
    // When same() finds the project unchanged, no section is walked at all.
    if (same(project, shownProject_)) return;
    shownProject_ = project;
    bool changed = false;
    for (Section& s : sections_) {
        // A null project gives every section a null document, and its count then reads as not
        // added.
        const json::Value& document = project.isNull() ? project : state.workspace.slotDocument(s.slot);
        // Only a document that changed is walked again.
        if (s.built && same(document, s.document)) continue;
        s.built = true;
        changed = true;
        s.document = document;
        // A template missing from the catalogue has no review field: nothing is left to review.
        s.templ = document.isNull() ? nullptr : findTemplate(document["template_id"].str());
        s.places = s.templ ? incompletePlaces(document, *s.templ) : std::vector<Address>{};
        // Complete means the document exists and has no places; a null document is neither
        // complete nor has rows.
        const bool complete = !document.isNull() && s.places.empty();
        s.count->setText(document.isNull() ? QStringLiteral("未追加")
                         : complete        ? QStringLiteral("未完了なし（全件OK）")
                                           : QStringLiteral("未完了 %1 件").arg(s.places.size()));
        // The dynamic property lets the stylesheet style the count. unpolish and polish make the
        // style apply it again, and this is done only when the value flips.
        if (s.count->property("complete").toBool() != complete) {
            s.count->setProperty("complete", complete);
            s.count->style()->unpolish(s.count);
            s.count->style()->polish(s.count);
        }
        s.allOk->setVisible(complete);
    }
    // The rows show other entries now.
    if (changed) rebindAll();
    // Runs even without changes, since relayout is cheap and keeps the geometry current.
    relayout();
}

// Each pooled bar keeps a pointer to look_.view, which stays valid because look_ is a member that
// is reassigned in place.
void IncompleteListView::showLook(const appearance::AppearanceState& look) {
    look_ = views::viewLook(look);
    setStyleSheet(traceStyleSheet(look));
    for (QWidget* bar : pool(0)) static_cast<views::ItemBar*>(bar)->setColors(&look_.view);
    relayout();
}

// Centres the content column. For example, with a 1000 px viewport and a maximum content width of
// 720 px below the available width, the box starts at (1000 − 720) / 2 = 140.
QRect IncompleteListView::contentBox() const {
    const int available = std::max(0, viewport()->width() - 2 * kSidePad);
    const int width = std::min(available, look_.maxContentWidth);
    return {(viewport()->width() - width) / 2, 0, width, viewport()->height()};
}

// Heights accumulate in y. A section with 3 places gets a 44 px heading, then 3 × stride − 6 for
// its bars, so no gap trails the last bar.
void IncompleteListView::relayout() {
    std::vector<Run> runs;
    runs.reserve(3 * sections_.size());
    int y = kTopPad;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        if (i > 0) y += kSectionGap;
        s.top = y;
        s.rowsTop = y + kHeadingHeight;
        runs.push_back({.y = s.top, .height = kHeadingHeight, .widget = s.heading});
        y = s.rowsTop;
        // A present document without places shows the all-OK label, while a null document shows
        // only its heading.
        if (!s.document.isNull() && s.places.empty()) {
            runs.push_back({.y = s.rowsTop, .height = kAllOkHeight, .widget = s.allOk});
            y += kAllOkHeight;
        } else if (!s.places.empty()) {
            y += int(s.places.size()) * kRowStride - kRowGap;
            // Recorded before the push, so it equals this run's index in runs, which rowOf relies
            // on.
            s.rowsRun = runs.size();
            runs.push_back({.key = {i, 0, 0},
                            .y = s.rowsTop,
                            .height = views::bar::height,
                            .count = s.places.size(),
                            .pitch = kRowStride});
        }
    }
    contentHeight_ = y + kBottomPad;
    setRuns(std::move(runs), contentHeight_);
    top_->setGeometry(0, 0, width(), kTopHeight);
    const QRect box = contentBox();
    // The side margins mirror the content box, so the top row lines up with the rows below, with a
    // hairline left at the bottom.
    top_->layout()->setContentsMargins(box.left(), 0, viewport()->width() - box.right() - 1, size::hairline);
    placeRows();
}

// Every bar is row kind 0. The filter is installed so that eventFilter sees the bar's key presses.
QWidget* IncompleteListView::makeRowWidget(int) {
    auto* bar = new views::ItemBar(viewport());
    bar->setColors(&look_.view);
    bar->setToolTip(QStringLiteral("この項目へ移動"));
    bar->installEventFilter(this);
    bar->onToggle = [this, bar] {
        // Bars are reused, so shownKey looks up the entry the bar shows at the moment of the
        // toggle.
        if (const auto key = shownKey(bar)) openRow(*key);
    };
    return bar;
}

void IncompleteListView::bindRow(QWidget* widget, const views::RowRef& row) {
    const RowKey key = rowKey(row);
    const Section& s = sections_[key[0]];
    static_cast<views::ItemBar*>(widget)->setContent(rowContent(incompleteEntryAt(s.document, *s.templ, s.places[key[2]])));
}

void IncompleteListView::openRow(const RowKey& key) {
    const Section& s = sections_[key[0]];
    // Copies: the list goes away as the store hears of it.
    const SlotKey slot = s.slot;
    const Address at = s.places[key[2]];
    // The window is taken before navigating, for the same reason as the copies above.
    QWidget* shell = window();
    context_.documents.navigateToRecord(slot, at);
    // The keyboard goes with the user to the item opened.
    views::focusDocumentColumn(shell);
}

// Skips sections without places. For example, going down from the last entry of section 0, past an
// empty section 1, gives {2, 0, 0}, and going up from there gives section 0's last entry. Gives
// nullopt past either end.
std::optional<IncompleteListView::RowKey> IncompleteListView::neighbour(const RowKey& key, int delta) const {
    const std::size_t section = key[0], index = key[2];
    if (delta > 0) {
        if (index + 1 < sections_[section].places.size()) return RowKey{section, 0, index + 1};
        for (std::size_t i = section + 1; i < sections_.size(); ++i)
            if (!sections_[i].places.empty()) return RowKey{i, 0, 0};
    } else {
        if (index > 0) return RowKey{section, 0, index - 1};
        // i-- > 0 visits section − 1 down to 0 without wrapping the unsigned index.
        for (std::size_t i = section; i-- > 0;)
            if (!sections_[i].places.empty()) return RowKey{i, 0, sections_[i].places.size() - 1};
    }
    return std::nullopt;
}

void IncompleteListView::bringRowIntoView(const views::RowRef& row) {
    const RowKey key = rowKey(row);
    const Section& s = sections_[key[0]];
    const int top = s.rowsTop + int(key[2]) * kRowStride;
    QScrollBar* bar = verticalScrollBar();
    // For a section's first row the list scrolls to the section top, so its heading stays visible.
    // Scrolling down leaves kRowGap below the bar.
    const int wantTop = key[2] == 0 ? s.top : top;
    if (wantTop < bar->value())
        scrollTo(wantTop);
    else if (top + views::bar::height > bar->value() + viewport()->height())
        scrollTo(top + views::bar::height - viewport()->height() + kRowGap);
}

void IncompleteListView::resizeEvent(QResizeEvent* event) {
    views::RowList::resizeEvent(event);
    relayout();
}

// Up and Down walk the rows in list order, scrolling as they go and stopping at either end (Tab and
// Shift+Tab walk them as the row list does).
bool IncompleteListView::eventFilter(QObject* watched, QEvent* event) {
    // Non-key events go to the row list, which handles Tab and Shift+Tab.
    if (event->type() != QEvent::KeyPress) return views::RowList::eventFilter(watched, event);
    const auto shown = shownKey(static_cast<QWidget*>(watched));
    if (!shown) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations pass on, so window shortcuts still fire.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const int delta = key->key() == Qt::Key_Down ? +1 : key->key() == Qt::Key_Up ? -1 : 0;
    if (!delta) return false;
    // Up and Down are consumed even at either end, so they do not move anything else. The tab
    // reason gives the moved focus the keyboard look.
    if (const std::optional<RowKey> next = neighbour(*shown, delta)) focusRow(rowOf(*next), Qt::TabFocusReason);
    return true;
}

}  // namespace quild::trace
