/*
 * Shows the selected group of the open document as one scrolling column. It holds a pinned
 * breadcrumb, the group heading and, for each segment, an optional sub-heading and list header,
 * the item bars and an add button, with the selected item opened in place as an ItemCard.
 * showState takes each new store state. It gets the group's segments, fills the headings, rebuilds
 * the row list (buildRows folds neighbouring closed items into one Bar run) and fills the open
 * card. relayout then gives every row a y position and passes the runs to the RowList base, which
 * creates pooled bars through makeRowWidget and fills them through bindRow. A scroll animation
 * keeps the open card under the breadcrumb until the user scrolls, and each project slot remembers
 * its scroll place.
 */
#include "views/document_column.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "core/model/document_model.h"
#include "core/review/review_rules.h"
#include "core/trace/current_fingerprints.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "shell/views/soft_shadow.h"
#include "views/column_headings.h"
#include "views/item_bar.h"
#include "views/item_card.h"
#include "views/selection_actions.h"
#include "views/view_support.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// The least space left on each side of the content; contentBox takes it off both sides before
// applying the maximum content width.
constexpr int kSidePad = size::space8;
// The space between consecutive cards; it is also part of the bars' pitch in relayout.
constexpr int kCardGap = 6;
// The share of the window's height added below the content, so the last items can scroll up toward
// the top.
constexpr double kBottomMarginShare = 0.3;

// The pooled rows' one kind: item bars.
constexpr int kBarKind = 0;

// Gives the group's new-item button and each segment's add button the same object name and button
// style.
QPushButton* addButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("addItemButton"));
    asViewButton(b);
    return b;
}

}  // namespace

DocumentColumn::DocumentColumn(PageServices services, QWidget* parent)
    : RowList(parent), services_(services) {
    setObjectName(QStringLiteral("documentColumn"));
    setFrameShape(QFrame::NoFrame);
    // A click on an empty part gives the column the keyboard (for walking the items); Tab passes
    // it by for its controls.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setObjectName(QStringLiteral("columnViewport"));
    viewport()->setAutoFillBackground(false);
    // One arrow step of the scroll bar moves by one bar's height.
    verticalScrollBar()->setSingleStep(bar::height);

    UiStore& ui = services_.ui;
    DocumentStore& documents = services_.documents;
    // Without a group: the hint and the button that adds the first one.
    placeholder_ = new QWidget(viewport());
    placeholder_->setObjectName(QStringLiteral("columnPlaceholder"));
    auto* hint = new QVBoxLayout(placeholder_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setSpacing(size::space4);
    auto* text = new QLabel(QStringLiteral("左のアウトラインで大項目を選択してください。"), placeholder_);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    auto* addGroup = new QPushButton(QStringLiteral(" 大項目を追加"), placeholder_);
    addGroup->setObjectName(QStringLiteral("placeholderAddGroup"));
    addGroup->setProperty("variant", "accent");
    asViewButton(addGroup);
    connect(addGroup, &QPushButton::clicked, this, [&ui] { ui.openDialog({DialogKind::GroupAdd}); });
    hint->addWidget(text);
    hint->addWidget(addGroup, 0, Qt::AlignHCenter);

    breadcrumb_ = new Breadcrumb([&ui] { ui.openDialog({DialogKind::GroupAdd}); }, viewport());
    heading_ = new GroupHeading(
        [this, &ui] {
            // The heading's buttons read the selection when clicked, not when made, and do nothing
            // while no group is selected.
            if (state_.selection) ui.openDialog({DialogKind::GroupEdit, Address::group(state_.selection->gi)});
        },
        [this, &ui] {
            if (state_.selection) ui.openDialog({DialogKind::ChildAdd, Address::group(state_.selection->gi)});
        },
        viewport());
    newItem_ = addButton(QStringLiteral(" 新規項目を追加"), viewport());
    connect(newItem_, &QPushButton::clicked, this, [this, &documents] {
        // Adds the item to the group itself (no child group), the only case in which this button
        // is shown.
        if (state_.selection) documents.addItem(Address::group(state_.selection->gi));
    });
    card_ = new ItemCard(services_, viewport());
    // The single card is hidden until a row of the open item uses it. The filter watches its
    // layout requests and its hover.
    card_->hide();
    card_->installEventFilter(this);
    card_->bar()->onToggle = [this, &documents] {
        const Selection& s = state_.selection;
        // The open card's bar stands for the selected item, so toggling acts on the selection.
        if (s && s->isItem()) toggleItem(documents, *s);
    };
    card_->bar()->onContextMenu = [this, &documents](QPoint at) {
        const Selection s = state_.selection;
        if (!s || !s->isItem()) return;
        // Selects the item and asks for the menu at the given point in a single store change.
        documents.select(*s, {.ui = {.openContextMenu = ContextMenuRequest{at.x(), at.y(), *s}}});
    };
    card_->page()->onPrevious = [this, &documents] {
        const Selection& s = state_.selection;
        // Previous moves only while the open item is not the first.
        if (s && s->ii && *s->ii > 0) documents.select(s->container().withItem(*s->ii - 1));
    };
    card_->page()->onNext = [this, &documents] {
        const Selection& s = state_.selection;
        // No upper bound is checked here; syncOpenCard tells the page whether a next item exists.
        if (s && s->ii) documents.select(s->container().withItem(*s->ii + 1));
    };
    breadcrumb_->raise();
    // Pins the breadcrumb so the rows scroll beneath it; it is raised first so that it draws above
    // them.
    setPinned(breadcrumb_, kOpenCardClearance);

    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(appearance::motion::durationMs);
    scroll_->setEasingCurve(appearance::motionEasing());
    // The animation drives the scroll bar value frame by frame while the column scrolls to the
    // open card.
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    // Any action the user takes on the scroll bar ends the follow.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { stopFollowing(); });
    // The column starts on the placeholder until showState finds a group to show.
    showPlaceholder(true);
}

DocumentColumn::~DocumentColumn() {
    // Stops the animation first, so it stops driving the scroll bar while the column is being torn
    // down.
    scroll_->stop();
}

ItemCard* DocumentColumn::openCard() const {
    // The card counts as open when it is shown within the column, whether or not the column is on
    // screen.
    return card_->isVisibleTo(this) ? card_ : nullptr;
}

std::vector<ItemBar*> DocumentColumn::barWidgets() const {
    std::vector<ItemBar*> out;
    // Every pooled bar, shown or not. visibleBars returns only those placed in view.
    for (QWidget* w : pool(kBarKind)) out.push_back(static_cast<ItemBar*>(w));
    return out;
}

std::vector<ItemBar*> DocumentColumn::visibleBars() const {
    std::vector<ItemBar*> out;
    for (QWidget* w : shownWidgets()) out.push_back(static_cast<ItemBar*>(w));
    return out;
}

std::vector<SubHeading*> DocumentColumn::subHeadings() const {
    return subHeadings_;
}
std::vector<ListHeader*> DocumentColumn::listHeaders() const {
    return listHeaders_;
}
std::vector<QPushButton*> DocumentColumn::addButtons() const {
    return addButtons_;
}

QRect DocumentColumn::contentBox() const {
    const int available = std::max(0, viewport()->width() - 2 * kSidePad);
    const int width = std::min(available, colors_.maxContentWidth);
    // The box is centred in the viewport. Example: with a viewport 1000 wide and a maxContentWidth
    // of 720 that is smaller than the padded width, the box is 720 wide and starts at (1000 − 720)
    // / 2 = 140.
    return {(viewport()->width() - width) / 2, 0, width, viewport()->height()};
}

void DocumentColumn::setLook(const appearance::AppearanceState& look) {
    look_ = look;
    colors_ = viewLook(look);
    const QColor icon = appearance::color(colors_.view, ColorToken::TextMuted);
    breadcrumb_->setIconColor(icon);
    heading_->setIconColor(icon);
    newItem_->setIcon(shell::views::icon("plus", icon, 14));
    for (SubHeading* s : subHeadings_) s->setIconColor(icon);
    for (ListHeader* h : listHeaders_) h->setColors(&colors_.view);
    for (QPushButton* b : addButtons_) b->setIcon(shell::views::icon("plus", icon, 14));
    // Pooled bars get a pointer to colors_.view, so that member must stay where it is while they
    // exist.
    for (QWidget* b : pool(kBarKind)) static_cast<ItemBar*>(b)->setColors(&colors_.view);
    card_->setColors(&colors_.view);
    card_->setPaper(colors_.paper);
    if (state_.hasDocument()) {
        const DocumentState state = state_;
        shownGroup_.reset();
        // A copy is passed because showState compares the new state against state_ and then
        // overwrites it. Resetting shownGroup_ first sends it down the first-show path, so every
        // row is built again in the new look.
        showState(state);
    }
    viewport()->update();
}

void DocumentColumn::showPlaceholder(bool on) {
    placeholder_->setVisible(on);
    breadcrumb_->setVisible(!on);
    heading_->setVisible(!on);
    if (on) {
        newItem_->hide();
        card_->hide();
        for (QWidget* w : subHeadings_) w->hide();
        for (QWidget* w : listHeaders_) w->hide();
        for (QWidget* w : addButtons_) w->hide();
        // Clearing the rows and runs empties the content. bound_ is cleared so that bars bound
        // later are filled afresh.
        rows_.clear();
        setRuns({}, 0);
        placeRows();
        bound_.clear();
        shownGroup_.reset();
        contentHeight_ = 0;
        placeholder_->setGeometry(viewport()->rect());
    }
}

const json::Value* DocumentColumn::childOf(const json::Value& group, std::optional<std::size_t> ci) const {
    if (!ci) return nullptr;
    const auto children = groupChildren(group);
    // Null when there is no child index or the index is past the group's children.
    return *ci < children.size() ? &children[*ci] : nullptr;
}

void DocumentColumn::showState(const DocumentState& state) {
    const Selection before = state_.selection;
    const bool hadGroup = shownGroup_.has_value();
    // Which item's bar holds the focus, asked before anything is hidden: hiding the open card
    // would pass the focus on down the chain (to the next add button), and the bar of the item
    // just closed must keep it.
    const auto groupOf = [](const Selection& s) { return s ? std::optional<std::size_t>(s->gi) : std::nullopt; };
    // Within the same group the focused bar's item keeps the keyboard; in another group the held
    // focus is dropped.
    if (groupOf(before) == groupOf(state.selection))
        holdFocusedRow();
    else
        forgetHeldFocus();
    // The guard releases the held focus on every return from showState, the early one included.
    struct Forget {
        DocumentColumn& column;
        ~Forget() { column.forgetHeldFocus(); }
    } forget{*this};
    // Another file: the places remembered were in documents no longer open.
    if (state.filePath != state_.filePath || !state.hasProject()) shownPlaces_.clear();
    const bool otherDocument = state.activeSlot() != state_.activeSlot();
    // Must run before state_ is replaced, since rememberScroll stores the outgoing slot's
    // selection and scroll value.
    if (otherDocument) rememberScroll();
    // A field of the open page that holds the keyboard may go with this change (the item closes,
    // another document shows): the keyboard then stays in the column, never falls to the header.
    // A focused bar is followed to its item by placeWidgets instead.
    QWidget* focusBefore = window()->focusWidget();
    // A focus held on a bar is left to placeWidgets; only a field inside the open page is tracked
    // here.
    const bool focusInPage = !focusHeld() && focusBefore && card_->isAncestorOf(focusBefore);
    const QPointer<QWidget> pageFocus = focusInPage ? focusBefore : nullptr;
    state_ = state;
    const auto groups = documentGroups(state.document());
    const Selection& sel = state.selection;
    // The placeholder shows without a document, a template or a selection, and when the selected
    // group index is past the groups.
    if (!state.hasDocument() || !state.templ() || !sel || sel->gi >= groups.size()) {
        showPlaceholder(true);
        if (focusInPage) keepFocusInColumn(pageFocus);
        return;
    }
    // Only the first show of a group leaves the placeholder; later changes keep the rows that are
    // there.
    if (!hadGroup) showPlaceholder(false);
    const json::Value& group = groups[sel->gi];
    // Order matters: syncHeadings reads segments_, bindBar reads shownGroup_, syncOpenCard needs
    // the rows built by buildRows, and relayout places them all.
    segments_ = itemSegments(state.document(), *state.templ(), sel->gi);
    syncHeadings(group);
    shownGroup_ = group;
    rebindAll();
    buildRows();
    syncOpenCard(group);
    relayout();
    if (focusInPage) keepFocusInColumn(pageFocus);
    // Runs after relayout, so the scroll bar's range already fits the new document.
    if (otherDocument) restoreScroll();
    if (before != sel) {
        followOpenCard_ = false;
        // A new selection ends any earlier follow. Selecting an item scrolls to its card;
        // selecting a group or child leaves the scroll alone.
        if (sel->isItem()) scrollToOpenCard();
    }
}

// The field that held the keyboard is gone or hidden: the column, its nearest container, takes it.
void DocumentColumn::keepFocusInColumn(const QPointer<QWidget>& field) {
    // The field keeps the keyboard if it is still shown and still focused; otherwise the column
    // takes it.
    if (field && field->isVisibleTo(window()) && window()->focusWidget() == field) return;
    setFocus(Qt::OtherFocusReason);
}

void DocumentColumn::takeFocus() {
    // With a card open the keyboard goes to the card's bar, so keys act on that item.
    if (card_->isVisible())
        card_->bar()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void focusDocumentColumn(QWidget* window) {
    // Gives the keyboard to the column shown in that window, if there is one.
    actOnShownView<DocumentColumn>(window, [](DocumentColumn& column) { column.takeFocus(); });
}

// Each document of a project keeps the place it was read at while another one is shown.
void DocumentColumn::rememberScroll() {
    if (!state_.activeSlot()) return;
    stopFollowing();
    // The place is stored per slot as the selection together with the scroll value.
    shownPlaces_[*state_.activeSlot()] = {state_.selection, verticalScrollBar()->value()};
}

// Back where the document was left when the same part of it is shown, else at its top.
void DocumentColumn::restoreScroll() {
    stopFollowing();
    const auto key = state_.activeSlot();
    const auto place = key ? shownPlaces_.find(*key) : shownPlaces_.end();
    const bool same = place != shownPlaces_.end() && place->second.selection == state_.selection;
    // The old scroll value comes back only if the selection is the same. Example: a slot left at
    // item 4 and shown again with item 4 selected returns to its value, while any other selection
    // starts at 0.
    verticalScrollBar()->setValue(same ? place->second.scroll : 0);
}

void DocumentColumn::syncHeadings(const json::Value& group) {
    const json::Value& templ = *state_.templ();
    const std::size_t gi = state_.selection->gi;
    const quild::Breadcrumb crumb = quild::breadcrumb(state_.document(), templ, gi, state_.selection->ci);
    breadcrumb_->setText(qs(crumb.group), crumb.current ? std::optional<QString>(qs(*crumb.current)) : std::nullopt);
    const std::string label = groupLabel(group, templ);
    // An unnumbered group passes an empty number, which hides it; an empty label shows as
    // "（無題グループ）".
    heading_->setText(qs(groupNumber(group, gi).value_or("")), qs(label.empty() ? "（無題グループ）" : label));

    // One sub-heading, list header and add button per segment, reused by position.
    const QColor icon = appearance::color(colors_.view, ColorToken::TextMuted);
    const auto columns = statusColumns(templ);
    std::vector<std::pair<QString, int>> captions;
    for (const StatusColumn& column : columns)
        captions.emplace_back(qs(itemFieldLabel(state_.document(), templ, column.key)), column.widthPx());
    DocumentStore& documents = services_.documents;
    UiStore& ui = services_.ui;
    const std::size_t count = segments_.size();
    while (subHeadings_.size() < count) {
        auto* heading = new SubHeading(viewport());
        heading->setIconColor(icon);
        subHeadings_.push_back(heading);
        auto* header = new ListHeader(viewport());
        header->setColors(&colors_.view);
        listHeaders_.push_back(header);
        QPushButton* add = addButton(QString(), viewport());
        add->setIcon(shell::views::icon("plus", icon, 14));
        addButtons_.push_back(add);
        // Each new segment gets its three widgets and an empty connection slot, so every vector
        // keeps the same length.
        addConnections_.emplace_back();
    }
    while (subHeadings_.size() > count) {
        for (QWidget* w : {static_cast<QWidget*>(subHeadings_.back()), static_cast<QWidget*>(listHeaders_.back()),
                           static_cast<QWidget*>(addButtons_.back())}) {
            w->hide();
            // Hidden at once and deleted later, so nothing that is still handling an event is
            // destroyed under it.
            w->deleteLater();
        }
        subHeadings_.pop_back();
        listHeaders_.pop_back();
        addButtons_.pop_back();
        addConnections_.pop_back();
    }
    for (std::size_t s = 0; s < count; ++s) {
        const ItemSegment& segment = segments_[s];
        const std::optional<std::size_t> ci = segment.ci;
        const Address container{gi, ci, std::nullopt};
        if (ci) {
            const QString name = qs(segment.name && !segment.name->empty() ? *segment.name : "（無題）");
            subHeadings_[s]->setContent(segment.chip ? std::optional<QString>(qs(*segment.chip)) : std::nullopt, name,
                                        segment.items.size());
            // The container is captured by value, so the dialog opens for the segment as it was
            // when this ran.
            subHeadings_[s]->onEdit = [&ui, container] { ui.openDialog({DialogKind::ChildEdit, container}); };
        }
        listHeaders_[s]->setColumns(captions);
        // A child segment named "設計" gets "「設計」に項目を追加"; a segment without a child gets "項目を追加".
        addButtons_[s]->setText(ci ? QStringLiteral("「") + qs(segment.name.value_or("")) +
                                         QStringLiteral("」に項目を追加")
                                   : QStringLiteral("項目を追加"));
        // Only our own connection goes: the style keeps its own on the button.
        disconnect(addConnections_[s]);
        addConnections_[s] = connect(addButtons_[s], &QPushButton::clicked, this,
                                     [&documents, container] { documents.addItem(container); });
    }
}

void DocumentColumn::buildRows() {
    rows_.clear();
    // The heading always comes first, so rows_.back() exists in the loop below.
    rows_.push_back({RowKind::GroupHeading, -1, 0, heading_});
    // The new-item button shows only when the group has no segments.
    if (segments_.empty()) rows_.push_back({RowKind::NewItem, -1, 0, newItem_});
    const bool columns = !statusColumns(*state_.templ()).empty();
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const ItemSegment& segment = segments_[s];
        const int seg = int(s);
        if (segment.ci) rows_.push_back({RowKind::SubHeading, seg, 0, subHeadings_[s]});
        // A list header is shown only when the template has status columns and the segment has
        // items.
        if (columns && !segment.items.empty()) rows_.push_back({RowKind::ListHeader, seg, 0, listHeaders_[s]});
        for (std::size_t ii = 0; ii < segment.items.size(); ++ii) {
            const bool open = isOpenItem(state_.selection, Address::item(state_.selection->gi, segment.ci, ii));
            // Closed items next to each other share one Bar row. Example: with items 0–3 and item
            // 2 open, the rows are a Bar at ii 0 extended for item 1, the OpenCard at 2 and a Bar
            // at 3.
            if (open)
                rows_.push_back({RowKind::OpenCard, seg, ii, card_});
            else if (rows_.back().kind == RowKind::Bar)
                ++rows_.back().count;
            else
                rows_.push_back({RowKind::Bar, seg, ii, nullptr});
        }
        rows_.push_back({RowKind::AddButton, seg, 0, addButtons_[s]});
    }
    // Widgets of rows that are not shown this time.
    std::vector<QWidget*> used;
    for (const Row& row : rows_)
        if (row.widget) used.push_back(row.widget);
    auto hideUnused = [&used](QWidget* w) {
        if (std::find(used.begin(), used.end(), w) == used.end()) w->hide();
    };
    hideUnused(newItem_);
    hideUnused(card_);
    for (QWidget* w : subHeadings_) hideUnused(w);
    for (QWidget* w : listHeaders_) hideUnused(w);
    // Widgets that no row uses this time are hidden, so none remain visible from an earlier group.
    for (QWidget* w : addButtons_) hideUnused(w);
}

void DocumentColumn::syncOpenCard(const json::Value& group) {
    const Selection& sel = state_.selection;
    const Row* open = openRow();
    // Without an open item the card is left as it is; buildRows has already hidden it.
    if (!open) return;
    const ItemSegment& segment = segments_[std::size_t(open->segment)];
    const std::size_t ii = open->ii;
    const json::Value& item = segment.items[ii];
    const bool suspect = state_.hasProject() && itemHasSuspectLink(item, state_.project());
    card_->bar()->setContent(barContent(*state_.templ(), group, childOf(group, sel->ci), item, true, suspect));
    // The page learns whether a previous item (ii > 0) and a next item exist, for its stepping
    // buttons.
    card_->page()->show(state_, PagePlace{*sel, ii > 0, ii + 1 < segment.items.size()}, look_);
}

int DocumentColumn::gapBefore(RowKind previous, RowKind kind) {
    const auto isCard = [](RowKind k) { return k == RowKind::Bar || k == RowKind::OpenCard; };
    // Example of the gaps: a sub-heading after the group heading gets space5, after anything else
    // space8, and two cards in a row get kCardGap.
    if (kind == RowKind::SubHeading) return previous == RowKind::GroupHeading ? size::space5 : size::space8;
    if (kind == RowKind::AddButton) return size::space2 + 2;
    if (isCard(kind) && isCard(previous)) return kCardGap;
    if (previous == RowKind::GroupHeading) return size::space4;
    return size::space2;
}

void DocumentColumn::relayout() {
    relayoutPending_ = false;
    if (rows_.empty()) {
        placeholder_->setGeometry(viewport()->rect());
        return;
    }
    const QRect box = contentBox();
    // The first row starts below the breadcrumb's height plus a space6 margin.
    int y = kBreadcrumbHeight + size::space6;
    const Row* previous = nullptr;
    std::vector<Run> runs;
    runs.reserve(rows_.size());
    for (Row& row : rows_) {
        if (previous) y += gapBefore(previous->kind, row.kind);
        previous = &row;
        row.y = y;
        switch (row.kind) {
            case RowKind::Bar:
                // Bars follow one another at the card gap.
                row.h = int(row.count) * (bar::height + kCardGap) - kCardGap;
                break;
            case RowKind::ListHeader:
                row.h = ListHeader::kHeight;
                break;
            default: {
                // Sizes come from the style sheet's fonts and paddings, which apply on polishing.
                row.widget->ensurePolished();
                // The height for the box's width is used when the widget has one, such as wrapping
                // text; otherwise its size hint.
                const int h = row.widget->hasHeightForWidth() ? row.widget->heightForWidth(box.width()) : -1;
                row.h = h >= 0 ? h : row.widget->sizeHint().height();
            }
        }
        y += row.h;
        const bool bars = row.kind == RowKind::Bar;
        const bool open = row.kind == RowKind::OpenCard;
        // Bar and card runs carry the item's key. A bar run's height is one bar, and the run steps
        // by the pitch for each further bar; other rows carry their own widget and height.
        runs.push_back({.key = bars || open ? rowKeyOf(segments_[std::size_t(row.segment)].ci, row.ii) : kNoRowKey,
                        .y = row.y,
                        .height = bars ? bar::height : row.h,
                        .widget = row.widget,
                        .kind = kBarKind,
                        .count = row.count,
                        .pitch = bar::height + kCardGap});
    }
    contentHeight_ = y;
    // Example: a window 800 high adds 240 pixels below the content.
    const int margin = int((window() ? window()->height() : height()) * kBottomMarginShare);
    setRuns(std::move(runs), contentHeight_ + margin);
    QScrollBar* bar = verticalScrollBar();
    breadcrumb_->setGeometry(0, 0, viewport()->width(), kOpenCardClearance);
    // Example: a 1000-wide viewport with the box at 140 and 720 wide (right edge 859) gives insets
    // of 140 and 1000 − 859 − 1 = 140.
    breadcrumb_->setInset(box.left(), viewport()->width() - box.right() - 1);
    // Heights settle after the card was scrolled to (the column's first size, a page's images):
    // the card keeps its place until the user scrolls away.
    if (followOpenCard_) {
        if (const auto target = openCardScrollTarget(); target && *target != scrollTarget_) {
            scrollTarget_ = *target;
            // A running animation is redirected to the new target; otherwise the scroll bar jumps
            // straight there.
            if (scroll_->state() == QAbstractAnimation::Running)
                scroll_->setEndValue(scrollTarget_);
            else
                bar->setValue(scrollTarget_);
        }
    }
    placeWidgets();
}

bool DocumentColumn::keyboardFocused() const {
    if (card_->bar()->hasKeyboardFocus()) return true;
    const std::vector<QWidget*>& bars = pool(kBarKind);
    // The column holds the keyboard when the card's bar or any pooled bar has it.
    return std::any_of(bars.begin(), bars.end(), [](QWidget* b) { return static_cast<ItemBar*>(b)->hasKeyboardFocus(); });
}

QWidget* DocumentColumn::focusTarget(QWidget* rowWidget) const {
    // The open card's keyboard goes to its bar, not to the card as a whole.
    return rowWidget == card_ ? card_->bar() : rowWidget;
}

void DocumentColumn::placeWidgets() {
    if (rows_.empty()) return;
    placeRows();
    // Raised after placing, since placed bars may otherwise draw above the pinned bar.
    breadcrumb_->raise();
}

RowKey DocumentColumn::rowKeyOf(std::optional<std::size_t> ci, std::size_t ii) const {
    // Child indices are shifted by one so that 0 means no child: ci 2 and ii 5 give {gi, 3, 5}.
    // barKey undoes the shift.
    return {state_.selection->gi, ci ? *ci + 1 : 0, ii};
}

DocumentColumn::BarKey DocumentColumn::barKey(const RowKey& key) const {
    return Address::item(key[0], key[1] ? std::optional<std::size_t>(key[1] - 1) : std::nullopt, key[2]);
}

QWidget* DocumentColumn::makeRowWidget(int) {
    auto* bar = new ItemBar(viewport());
    bar->setColors(&colors_.view);
    bar->installEventFilter(this);
    DocumentStore& documents = services_.documents;
    // Pooled bars are rebound to other items, so the item is looked up from the bar's current key
    // at click time.
    bar->onToggle = [this, bar, &documents] {
        if (const auto key = shownKey(bar)) toggleItem(documents, barKey(*key));
    };
    bar->onContextMenu = [this, bar, &documents](QPoint at) {
        const auto shown = shownKey(bar);
        if (!shown) return;
        // The right-click opens the item and the menu on it, in one step.
        const BarKey key = barKey(*shown);
        documents.select(key, {.ui = {.openContextMenu = ContextMenuRequest{at.x(), at.y(), key}}});
    };
    // The pinned breadcrumb stays above the bars scrolled under it.
    breadcrumb_->raise();
    return bar;
}

void DocumentColumn::bindRow(QWidget* widget, const RowRef& row) {
    bindBar(static_cast<ItemBar*>(widget), barKey(rowKey(row)));
}

void DocumentColumn::bindBar(ItemBar* bar, const BarKey& key) {
    const json::Value& group = *shownGroup_;
    const json::Value* child = childOf(group, key.ci);
    const json::Value& item = groupItems(child ? *child : group)[*key.ii];
    auto it = bound_.find(bar);
    // A link of the item turns suspect when its upstream, elsewhere in the project, changes.
    const bool suspect = state_.hasProject() && itemHasSuspectLink(item, state_.project());
    // The same item in the same group under the same template shows the same bar.
    if (it != bound_.end() && it->second.key == key && same(it->second.item, item) && same(it->second.group, group) &&
        it->second.templ == state_.templ() && showsSuspectBadge(bar->content()) == suspect)
        return;
    // Records what the bar was bound to, for the check above on later bindings.
    bound_[bar] = {key, item, group, state_.templ()};
    bar->setContent(barContent(*state_.templ(), group, child, item, false, suspect));
}

const DocumentColumn::Row* DocumentColumn::openRow() const {
    const auto open =
        std::find_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.kind == RowKind::OpenCard; });
    return open == rows_.end() ? nullptr : &*open;
}

std::optional<int> DocumentColumn::openCardScrollTarget() const {
    const Row* open = openRow();
    if (!open) return std::nullopt;
    const QScrollBar* bar = verticalScrollBar();
    // The target puts the card's top just under the breadcrumb band, clamped to the scroll bar's
    // range.
    return std::clamp(open->y - kOpenCardClearance, bar->minimum(), bar->maximum());
}

void DocumentColumn::scrollToOpenCard() {
    const auto target = openCardScrollTarget();
    if (!target) return;
    QScrollBar* bar = verticalScrollBar();
    followOpenCard_ = true;
    scrollTarget_ = *target;
    scroll_->stop();
    // When the column is hidden or already at the target, it jumps there without animating.
    if (!isVisible() || scrollTarget_ == bar->value()) {
        bar->setValue(scrollTarget_);
        return;
    }
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(scrollTarget_);
    scroll_->start();
}

std::optional<int> DocumentColumn::openCardTop() const {
    const Row* open = openRow();
    if (!open) return std::nullopt;
    // The card's top relative to the scroll target, not to the current scroll value.
    return open->y - scrollTarget_;
}

void DocumentColumn::resizeEvent(QResizeEvent* event) {
    RowList::resizeEvent(event);
    // A new width changes the content box and the wrapped heights, so every row is laid out again.
    relayout();
}

void DocumentColumn::scrollTo(int value) {
    stopFollowing();
    // A scroll asked for from outside also ends the follow.
    RowList::scrollTo(value);
}

void DocumentColumn::wheelEvent(QWheelEvent* event) {
    // The wheel is the user scrolling away, so the card stops being followed.
    stopFollowing();
    RowList::wheelEvent(event);
}

void DocumentColumn::stopFollowing() {
    followOpenCard_ = false;
    scroll_->stop();
}

bool DocumentColumn::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // The viewport paints its own background and shadows, and returns so the base class does
        // not paint over them.
        paintViewport();
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        // A child's layout request makes the column lay out all its rows again.
        relayout();
        return true;
    }
    return RowList::viewportEvent(event);
}

bool DocumentColumn::eventFilter(QObject* watched, QEvent* event) {
    // A hovered card casts its shadow on the column.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched != card_) viewport()->update();
    // The open page changed its height (an image turned out broken, a font arrived): lay out again
    // once the page has settled.
    if (watched == card_ && event->type() == QEvent::LayoutRequest && !relayoutPending_) {
        relayoutPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Several layout requests in one pass lead to a single relayout on the next turn of
            // the event loop; a relayout that has already run in the meantime clears the flag.
            if (relayoutPending_) relayout();
        });
    }
    return RowList::eventFilter(watched, event);
}

void DocumentColumn::paintViewport() {
    QPainter p(viewport());
    // Fills the background first, then draws a shadow under each hovered bar and under the open
    // card.
    p.fillRect(viewport()->rect(), appearance::color(colors_.view, ColorToken::Bg));
    for (QWidget* bar : shownWidgets())
        if (bar->underMouse())
            shell::views::paintSoftShadow(p, QRectF(bar->geometry()), size::radius, colors_.view.shadow2);
    if (card_->isVisible())
        shell::views::paintSoftShadow(p, QRectF(card_->geometry()), size::radius, colors_.view.shadow2);
}

}  // namespace quild::views
