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

constexpr int kSidePad = size::space8;
constexpr int kCardGap = 6;
constexpr double kBottomMarginShare = 0.3;

// The window's focus widget, which stays set while another window is active: a click that brings
// the editor forward opens a page before the window has the focus, and the bar must keep it.
bool holdsFocus(const QWidget* w) {
    return w->window()->focusWidget() == w;
}

// A control Tab stops at: it takes the focus by Tab and can have it now.
bool tabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled() && !w->focusProxy();
}

// `w` and the controls inside it that Tab stops at, in their focus-chain order.
void appendTabStops(QWidget* w, std::vector<QWidget*>& out) {
    if (tabStop(w)) out.push_back(w);
    for (QWidget* x = w->nextInFocusChain(); x && x != w; x = x->nextInFocusChain())
        if (w->isAncestorOf(x) && tabStop(x)) out.push_back(x);
}

// The first control outside `area` that Tab (or Shift+Tab) reaches from it.
QWidget* outsideNeighbour(QWidget* area, bool next) {
    for (QWidget* x = next ? area->nextInFocusChain() : area->previousInFocusChain(); x && x != area;
         x = next ? x->nextInFocusChain() : x->previousInFocusChain())
        if (!area->isAncestorOf(x) && tabStop(x)) return x;
    return nullptr;
}

QPushButton* addButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("addItemButton"));
    asViewButton(b);
    return b;
}

}  // namespace

DocumentColumn::DocumentColumn(PageServices services, QWidget* parent)
    : QAbstractScrollArea(parent), services_(services) {
    setObjectName(QStringLiteral("documentColumn"));
    setFrameShape(QFrame::NoFrame);
    // A click on an empty part gives the column the keyboard (for walking the items); Tab passes
    // it by for its controls.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setObjectName(QStringLiteral("columnViewport"));
    viewport()->setAutoFillBackground(false);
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
            if (state_.selection) ui.openDialog({DialogKind::GroupEdit, Address::group(state_.selection->gi)});
        },
        [this, &ui] {
            if (state_.selection) ui.openDialog({DialogKind::ChildAdd, Address::group(state_.selection->gi)});
        },
        viewport());
    newItem_ = addButton(QStringLiteral(" 新規項目を追加"), viewport());
    connect(newItem_, &QPushButton::clicked, this, [this, &documents] {
        if (state_.selection) documents.addItem(Address::group(state_.selection->gi));
    });
    card_ = new ItemCard(services_, viewport());
    card_->hide();
    card_->installEventFilter(this);
    card_->bar()->onToggle = [this, &documents] {
        const Selection& s = state_.selection;
        if (s && s->isItem()) toggleItem(documents, *s);
    };
    card_->bar()->onContextMenu = [this, &documents](QPoint at) {
        const Selection s = state_.selection;
        if (!s || !s->isItem()) return;
        documents.select(*s, {.ui = {.openContextMenu = ContextMenuRequest{at.x(), at.y(), *s}}});
    };
    card_->page()->onPrevious = [this, &documents] {
        const Selection& s = state_.selection;
        if (s && s->ii && *s->ii > 0) documents.select(s->container().withItem(*s->ii - 1));
    };
    card_->page()->onNext = [this, &documents] {
        const Selection& s = state_.selection;
        if (s && s->ii) documents.select(s->container().withItem(*s->ii + 1));
    };
    breadcrumb_->raise();

    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(appearance::motion::durationMs);
    scroll_->setEasingCurve(appearance::motionEasing());
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { stopFollowing(); });
    showPlaceholder(true);
}

DocumentColumn::~DocumentColumn() {
    scroll_->stop();
}

ItemCard* DocumentColumn::openCard() const {
    return card_->isVisibleTo(this) ? card_ : nullptr;
}

std::vector<ItemBar*> DocumentColumn::visibleBars() const {
    std::vector<ItemBar*> out;
    for (const auto& [key, bar] : assigned_) out.push_back(bar);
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
    for (ItemBar* b : pool_) b->setColors(&colors_.view);
    card_->setColors(&colors_.view);
    card_->setPaper(colors_.paper);
    if (state_.hasDocument()) {
        const DocumentState state = state_;
        shownGroup_.reset();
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
        for (ItemBar* b : pool_) b->hide();
        assigned_.clear();
        bound_.clear();
        rows_.clear();
        shownGroup_.reset();
        contentHeight_ = 0;
        verticalScrollBar()->setRange(0, 0);
        placeholder_->setGeometry(viewport()->rect());
    }
}

const json::Value* DocumentColumn::childOf(const json::Value& group, std::optional<std::size_t> ci) const {
    if (!ci) return nullptr;
    const auto children = groupChildren(group);
    return *ci < children.size() ? &children[*ci] : nullptr;
}

void DocumentColumn::showState(const DocumentState& state) {
    const Selection before = state_.selection;
    const bool hadGroup = shownGroup_.has_value();
    // Which item's bar holds the focus, asked before anything is hidden: hiding the open card
    // would pass the focus on down the chain (to the next add button), and the bar of the item
    // just closed must keep it.
    const auto groupOf = [](const Selection& s) { return s ? std::optional<std::size_t>(s->gi) : std::nullopt; };
    keepFocus_ = groupOf(before) == groupOf(state.selection) ? focusedBar() : std::nullopt;
    keepKeyboardFocus_ = keepFocus_ && barHasKeyboardFocus();
    struct Forget {
        std::optional<BarKey>& key;
        ~Forget() { key.reset(); }
    } forget{keepFocus_};
    // Another file: the places remembered were in documents no longer open.
    if (state.filePath != state_.filePath || !state.hasProject()) shownPlaces_.clear();
    const bool otherDocument = state.activeSlot() != state_.activeSlot();
    if (otherDocument) rememberScroll();
    // A field of the open page that holds the keyboard may go with this change (the item closes,
    // another document shows): the keyboard then stays in the column, never falls to the header.
    // A focused bar is followed to its item by placeWidgets instead.
    QWidget* focusBefore = window()->focusWidget();
    const bool focusInPage = !keepFocus_ && focusBefore && card_->isAncestorOf(focusBefore);
    const QPointer<QWidget> pageFocus = focusInPage ? focusBefore : nullptr;
    state_ = state;
    const auto groups = documentGroups(state.document());
    const Selection& sel = state.selection;
    if (!state.hasDocument() || !state.templ() || !sel || sel->gi >= groups.size()) {
        showPlaceholder(true);
        if (focusInPage) keepFocusInColumn(pageFocus);
        return;
    }
    if (!hadGroup) showPlaceholder(false);
    const json::Value& group = groups[sel->gi];
    segments_ = itemSegments(state.document(), *state.templ(), sel->gi);
    syncHeadings(group);
    shownGroup_ = group;
    buildRows();
    syncOpenCard(group);
    relayout();
    if (focusInPage) keepFocusInColumn(pageFocus);
    if (otherDocument) restoreScroll();
    if (before != sel) {
        followOpenCard_ = false;
        if (sel->isItem()) scrollToOpenCard();
    }
}

// The field that held the keyboard is gone or hidden: the column, its nearest container, takes it.
void DocumentColumn::keepFocusInColumn(const QPointer<QWidget>& field) {
    if (field && field->isVisibleTo(window()) && window()->focusWidget() == field) return;
    setFocus(Qt::OtherFocusReason);
}

void DocumentColumn::takeFocus() {
    if (card_->isVisible())
        card_->bar()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void focusDocumentColumn(QWidget* window) {
    actOnShownView<DocumentColumn>(window, [](DocumentColumn& column) { column.takeFocus(); });
}

// Each document of a project keeps the place it was read at while another one is shown.
void DocumentColumn::rememberScroll() {
    if (!state_.activeSlot()) return;
    stopFollowing();
    shownPlaces_[*state_.activeSlot()] = {state_.selection, verticalScrollBar()->value()};
}

// Back where the document was left when the same part of it is shown, else at its top.
void DocumentColumn::restoreScroll() {
    stopFollowing();
    const auto key = state_.activeSlot();
    const auto place = key ? shownPlaces_.find(*key) : shownPlaces_.end();
    const bool same = place != shownPlaces_.end() && place->second.selection == state_.selection;
    verticalScrollBar()->setValue(same ? place->second.scroll : 0);
}

void DocumentColumn::syncHeadings(const json::Value& group) {
    const json::Value& templ = *state_.templ();
    const std::size_t gi = state_.selection->gi;
    const quild::Breadcrumb crumb = quild::breadcrumb(state_.document(), templ, gi, state_.selection->ci);
    breadcrumb_->setText(qs(crumb.group), crumb.current ? std::optional<QString>(qs(*crumb.current)) : std::nullopt);
    const std::string label = groupLabel(group, templ);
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
        addConnections_.emplace_back();
    }
    while (subHeadings_.size() > count) {
        for (QWidget* w : {static_cast<QWidget*>(subHeadings_.back()), static_cast<QWidget*>(listHeaders_.back()),
                           static_cast<QWidget*>(addButtons_.back())}) {
            w->hide();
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
            subHeadings_[s]->onEdit = [&ui, container] { ui.openDialog({DialogKind::ChildEdit, container}); };
        }
        listHeaders_[s]->setColumns(captions);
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
    rows_.push_back({RowKind::GroupHeading, -1, 0, heading_});
    if (segments_.empty()) rows_.push_back({RowKind::NewItem, -1, 0, newItem_});
    const bool columns = !statusColumns(*state_.templ()).empty();
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const ItemSegment& segment = segments_[s];
        const int seg = int(s);
        if (segment.ci) rows_.push_back({RowKind::SubHeading, seg, 0, subHeadings_[s]});
        if (columns && !segment.items.empty()) rows_.push_back({RowKind::ListHeader, seg, 0, listHeaders_[s]});
        for (std::size_t ii = 0; ii < segment.items.size(); ++ii) {
            const bool open = isOpenItem(state_.selection, Address::item(state_.selection->gi, segment.ci, ii));
            rows_.push_back({open ? RowKind::OpenCard : RowKind::Bar, seg, ii, open ? card_ : nullptr});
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
    for (QWidget* w : addButtons_) hideUnused(w);
}

void DocumentColumn::syncOpenCard(const json::Value& group) {
    const Selection& sel = state_.selection;
    const Row* open = openRow();
    if (!open) return;
    const ItemSegment& segment = segments_[std::size_t(open->segment)];
    const std::size_t ii = open->ii;
    card_->bar()->setContent(barContent(*state_.templ(), group, childOf(group, sel->ci), segment.items[ii], true));
    card_->page()->show(state_, PagePlace{*sel, ii > 0, ii + 1 < segment.items.size()}, look_);
}

int DocumentColumn::gapBefore(RowKind previous, RowKind kind) {
    const auto isCard = [](RowKind k) { return k == RowKind::Bar || k == RowKind::OpenCard; };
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
    int y = kBreadcrumbHeight + size::space6;
    const Row* previous = nullptr;
    for (Row& row : rows_) {
        if (previous) y += gapBefore(previous->kind, row.kind);
        previous = &row;
        row.y = y;
        switch (row.kind) {
            case RowKind::Bar:
                row.h = bar::height;
                break;
            case RowKind::ListHeader:
                row.h = ListHeader::kHeight;
                break;
            default: {
                // Sizes come from the style sheet's fonts and paddings, which apply on polishing.
                row.widget->ensurePolished();
                const int h = row.widget->hasHeightForWidth() ? row.widget->heightForWidth(box.width()) : -1;
                row.h = h >= 0 ? h : row.widget->sizeHint().height();
            }
        }
        y += row.h;
    }
    contentHeight_ = y;
    const int margin = int((window() ? window()->height() : height()) * kBottomMarginShare);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight_ + margin - viewport()->height()));
    breadcrumb_->setGeometry(0, 0, viewport()->width(), kOpenCardClearance);
    breadcrumb_->setInset(box.left(), viewport()->width() - box.right() - 1);
    // Heights settle after the card was scrolled to (the column's first size, a page's images):
    // the card keeps its place until the user scrolls away.
    if (followOpenCard_) {
        if (const auto target = openCardScrollTarget(); target && *target != scrollTarget_) {
            scrollTarget_ = *target;
            if (scroll_->state() == QAbstractAnimation::Running)
                scroll_->setEndValue(scrollTarget_);
            else
                bar->setValue(scrollTarget_);
        }
    }
    placeWidgets();
}

std::optional<DocumentColumn::BarKey> DocumentColumn::focusedBar() const {
    if (holdsFocus(card_->bar()) && state_.selection && state_.selection->isItem()) return *state_.selection;
    for (const auto& [bar, binding] : bound_)
        if (holdsFocus(bar)) return binding.key;
    return std::nullopt;
}

bool DocumentColumn::barHasKeyboardFocus() const {
    return card_->bar()->hasKeyboardFocus() ||
           std::any_of(pool_.begin(), pool_.end(), [](ItemBar* b) { return b->hasKeyboardFocus(); });
}

void DocumentColumn::placeWidgets() {
    if (rows_.empty()) return;
    const QRect box = contentBox();
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    std::optional<BarKey> focused = focusedBar();
    bool keyboard = focused && barHasKeyboardFocus();
    if (keepFocus_) {
        focused = std::exchange(keepFocus_, std::nullopt);
        keyboard = keepKeyboardFocus_;
    }
    const Qt::FocusReason reason = keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason;
    for (const Row& row : rows_) {
        if (!row.widget) continue;
        row.widget->setGeometry(box.left(), row.y - top, box.width(), row.h);
        row.widget->show();
    }
    // Bars: only the rows in view, each kept on the widget that showed it before when it can be.
    auto first = std::partition_point(rows_.begin(), rows_.end(), [top](const Row& r) { return r.y + r.h <= top; });
    std::map<BarKey, ItemBar*> previous = std::move(assigned_);
    assigned_.clear();
    std::vector<const Row*> waiting;
    for (auto it = first; it != rows_.end() && it->y < bottom; ++it) {
        if (it->kind != RowKind::Bar) continue;
        const BarKey key = barKey(*it);
        if (auto found = previous.find(key); found != previous.end()) {
            assigned_[key] = found->second;
            previous.erase(found);
        }
        waiting.push_back(&*it);
    }
    std::vector<ItemBar*> free;
    for (auto& [key, bar] : previous) free.push_back(bar);
    for (ItemBar* bar : pool_)
        if (!bar->isVisibleTo(viewport())) free.push_back(bar);
    for (const Row* row : waiting) {
        const BarKey key = barKey(*row);
        ItemBar*& bar = assigned_[key];
        if (!bar) {
            if (free.empty()) {
                bar = takeBar();
            } else {
                bar = free.back();
                free.pop_back();
            }
        }
        bindBar(bar, key);
        bar->setGeometry(box.left(), row->y - top, box.width(), bar::height);
        bar->show();
    }
    for (ItemBar* bar : free) {
        bar->hide();
        bound_.erase(bar);
    }
    // Keyboard focus follows its item between the pooled bars and the open card's bar.
    if (focused) {
        if (card_->isVisible() && state_.selection == *focused)
            card_->bar()->setFocus(reason);
        else if (auto it = assigned_.find(*focused); it != assigned_.end() && !holdsFocus(it->second))
            it->second->setFocus(reason);
    }
    breadcrumb_->raise();
    viewport()->update();
}

DocumentColumn::BarKey DocumentColumn::barKey(const Row& row) const {
    return Address::item(state_.selection->gi, segments_[std::size_t(row.segment)].ci, row.ii);
}

ItemBar* DocumentColumn::takeBar() {
    auto* bar = new ItemBar(viewport());
    bar->setColors(&colors_.view);
    bar->installEventFilter(this);
    DocumentStore& documents = services_.documents;
    bar->onToggle = [this, bar, &documents] {
        auto it = bound_.find(bar);
        if (it == bound_.end()) return;
        toggleItem(documents, it->second.key);
    };
    bar->onContextMenu = [this, bar, &documents](QPoint at) {
        auto it = bound_.find(bar);
        if (it == bound_.end()) return;
        // The right-click opens the item and the menu on it, in one step.
        const BarKey key = it->second.key;
        documents.select(key, {.ui = {.openContextMenu = ContextMenuRequest{at.x(), at.y(), key}}});
    };
    pool_.push_back(bar);
    return bar;
}

void DocumentColumn::bindBar(ItemBar* bar, const BarKey& key) {
    const json::Value& group = *shownGroup_;
    const json::Value* child = childOf(group, key.ci);
    const json::Value& item = groupItems(child ? *child : group)[*key.ii];
    auto it = bound_.find(bar);
    // The same item in the same group under the same template shows the same bar.
    if (it != bound_.end() && it->second.key == key && same(it->second.item, item) && same(it->second.group, group) &&
        it->second.templ == state_.templ())
        return;
    bound_[bar] = {key, item, group, state_.templ()};
    bar->setContent(barContent(*state_.templ(), group, child, item, false));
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
    return std::clamp(open->y - kOpenCardClearance, bar->minimum(), bar->maximum());
}

void DocumentColumn::scrollToOpenCard() {
    const auto target = openCardScrollTarget();
    if (!target) return;
    QScrollBar* bar = verticalScrollBar();
    followOpenCard_ = true;
    scrollTarget_ = *target;
    scroll_->stop();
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
    return open->y - scrollTarget_;
}

void DocumentColumn::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void DocumentColumn::scrollContentsBy(int, int) {
    placeWidgets();
}

void DocumentColumn::wheelEvent(QWheelEvent* event) {
    stopFollowing();
    QAbstractScrollArea::wheelEvent(event);
}

void DocumentColumn::stopFollowing() {
    followOpenCard_ = false;
    scroll_->stop();
}

bool DocumentColumn::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        paintViewport();
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool DocumentColumn::eventFilter(QObject* watched, QEvent* event) {
    // A hovered card casts its shadow on the column.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched != card_) viewport()->update();
    // The open page changed its height (an image turned out broken, a font arrived): lay out again
    // once the page has settled.
    if (watched == card_ && event->type() == QEvent::LayoutRequest && !relayoutPending_) {
        relayoutPending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (relayoutPending_) relayout();
        });
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

std::vector<DocumentColumn::TabStop> DocumentColumn::tabStops() const {
    std::vector<TabStop> stops;
    std::vector<QWidget*> controls;
    auto addControls = [&](QWidget* w) {
        controls.clear();
        appendTabStops(w, controls);
        for (QWidget* c : controls) stops.push_back({c, 0});
    };
    addControls(breadcrumb_);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (row.kind == RowKind::Bar) {
            const auto it = assigned_.find(barKey(row));
            stops.push_back({it == assigned_.end() ? nullptr : it->second, r});
        } else if (row.widget) {
            addControls(row.widget);
        }
    }
    return stops;
}

void DocumentColumn::bringIntoView(int top, int height) {
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    const int visibleTop = value + kOpenCardClearance;
    const int visibleBottom = value + viewport()->height();
    int next = value;
    if (top < visibleTop || height > visibleBottom - visibleTop)
        next = top - kOpenCardClearance;
    else if (top + height > visibleBottom)
        next = top + height - viewport()->height();
    if (next == value) return;
    stopFollowing();
    bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
}

void DocumentColumn::reveal(const QWidget* within, const QRect& area) {
    if (!viewport()->isAncestorOf(within)) return;
    const QPoint at = within->mapTo(viewport(), area.topLeft());
    bringIntoView(at.y() + verticalScrollBar()->value(), area.height());
}

void DocumentColumn::focusStop(const TabStop& stop, Qt::FocusReason reason) {
    if (stop.widget) {
        // The pinned breadcrumb is always in view.
        if (!breadcrumb_->isAncestorOf(stop.widget)) reveal(stop.widget, stop.widget->rect());
        stop.widget->setFocus(reason);
        return;
    }
    // A bar out of view gets its widget once its row is scrolled in.
    const Row& row = rows_[stop.barRow];
    const BarKey key = barKey(row);
    bringIntoView(row.y, row.h);
    placeWidgets();
    if (const auto it = assigned_.find(key); it != assigned_.end()) it->second->setFocus(reason);
}

bool DocumentColumn::focusNextPrevChild(bool next) {
    QWidget* focus = window()->focusWidget();
    if (rows_.empty() || !focus || !viewport()->isAncestorOf(focus))
        return QAbstractScrollArea::focusNextPrevChild(next);
    const std::vector<TabStop> stops = tabStops();
    const auto at = std::find_if(stops.begin(), stops.end(), [focus](const TabStop& s) { return s.widget == focus; });
    if (at == stops.end()) return QAbstractScrollArea::focusNextPrevChild(next);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const std::ptrdiff_t index = (at - stops.begin()) + (next ? 1 : -1);
    if (index < 0 || index >= std::ptrdiff_t(stops.size())) {
        if (QWidget* outside = outsideNeighbour(this, next)) {
            outside->setFocus(reason);
            return true;
        }
        return QAbstractScrollArea::focusNextPrevChild(next);
    }
    focusStop(stops[std::size_t(index)], reason);
    return true;
}

void DocumentColumn::paintViewport() {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), appearance::color(colors_.view, ColorToken::Bg));
    for (const auto& [key, bar] : assigned_)
        if (bar->underMouse())
            shell::views::paintSoftShadow(p, QRectF(bar->geometry()), size::radius, colors_.view.shadow2);
    if (card_->isVisible())
        shell::views::paintSoftShadow(p, QRectF(card_->geometry()), size::radius, colors_.view.shadow2);
}

}  // namespace quild::views
