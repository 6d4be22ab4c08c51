/*
 * Flattens the document into one list of rail rows and shows it beside the document column. Every
 * group gets a row, but only the selected group is expanded: its own items when no child group is
 * selected, then its child groups, with the items of the selected child under that child.
 * OutlineModel builds the rows and answers their roles, RailDelegate paints each row from those
 * roles, and RailList turns keys and clicks into OutlineRail::activate and requestMenu. Those two
 * calls pass selections and menu requests on to the DocumentStore. OutlineRail::showState must be
 * called with each new state, and resets the model only when the rows, the document or the
 * template changed.
 */
#include "views/outline_rail.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "core/review/review_rules.h"
#include "appearance/mark_styles.h"
#include "appearance/qt_theme.h"
#include "views/selection_actions.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// Indents of the three row kinds (items under a child group sit one step further in).
constexpr int kGroupIndent = 14, kChildIndent = 26, kItemIndent = 30, kStep = 12;
// Horizontal inset of the highlight box from both row edges; text widths subtract it again at the
// right.
constexpr int kRowInset = 6;

// Fields stay null from the first part of a row's address that no longer resolves in the current
// document.
struct Located {
    const json::Value* group = nullptr;
    const json::Value* child = nullptr;
    const json::Value* item = nullptr;
};

// Resolves the group, then the child group when `ci` is set, then the item. An out-of-range `gi`
// leaves everything null. An out-of-range `ci` returns with only the group set, so the item is not
// looked up in the group instead.
Located locate(const json::Value& document, const Address& row) {
    Located at;
    const auto groups = documentGroups(document);
    if (row.gi >= groups.size()) return at;
    at.group = &groups[row.gi];
    if (row.ci) {
        const auto children = groupChildren(*at.group);
        if (*row.ci >= children.size()) return at;
        at.child = &children[*row.ci];
    }
    if (row.ii) {
        // Reaching this with `ci` set means the child resolved, so items come from the child;
        // otherwise they come from the group itself.
        const auto items = groupItems(at.child ? *at.child : *at.group);
        if (*row.ii < items.size()) at.item = &items[*row.ii];
    }
    return at;
}

// `colors_` points at the rail's look, so a new look shows on the next repaint without replacing
// the delegate.
class RailDelegate : public QStyledItemDelegate {
public:
    RailDelegate(const appearance::ColorSet* colors, QObject* parent) : QStyledItemDelegate(parent), colors_(colors) {}

    // Fixed size for every row, which matches the list's uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {OutlineRail::kWidth, OutlineRail::kRowHeight};
    }

    // Draws in layers: a wash (the accent wash on the active row, else the hover wash), then the
    // accent bar, then the keyboard ring, then the text for the row kind. Reviewed group and child
    // rows get the success color for their names.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const appearance::ColorSet& c = *colors_;
        const auto kind = static_cast<RailRowKind>(index.data(OutlineModel::KindRole).toInt());
        const bool active = index.data(OutlineModel::ActiveRole).toBool();
        const bool hover = option.state & QStyle::State_MouseOver;
        // The ring follows the keyboard; a row reached by the mouse shows its active look alone.
        const bool focus = (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus() &&
                           option.widget->property("keyboardFocus").toBool();
        // Saved and restored so the pens, brushes and fonts set below do not leak into the next
        // row.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // E.g. a 288×30 row becomes a box 276 wide and 28 high.
        const QRectF box = QRectF(option.rect).adjusted(kRowInset, 1, -kRowInset, -1);
        if (active || hover) {
            p->setPen(Qt::NoPen);
            p->setBrush(appearance::color(c, active ? ColorToken::AccentWash : ColorToken::Hover));
            p->drawRoundedRect(box, size::radiusSm, size::radiusSm);
        }
        if (active) {
            p->setBrush(appearance::color(c, ColorToken::Accent));
            // The pen is still NoPen from the wash above, because an active row always takes that
            // branch. The bar is 3px shorter at each end.
            p->drawRoundedRect(QRectF(box.left(), box.top() + 3, size::accentRail, box.height() - 6), 1.5, 1.5);
        }
        if (focus) {
            p->setPen(QPen(appearance::color(c, ColorToken::FocusRing), 2));
            p->setBrush(Qt::NoBrush);
            // Inset by 1px so the 2px pen stays inside the wash box.
            p->drawRoundedRect(box.adjusted(1, 1, -1, -1), size::radiusSm, size::radiusSm);
        }
        const QRect r = option.rect;
        const bool reviewed = index.data(OutlineModel::ReviewedRole).toBool();
        const QColor nameColor = appearance::color(c, reviewed ? ColorToken::Success : ColorToken::Text);
        switch (kind) {
            case RailRowKind::Group:
                paintGroup(*p, r, index, nameColor);
                break;
            case RailRowKind::Child:
                paintChild(*p, r, index, nameColor, active);
                break;
            case RailRowKind::Item:
                paintItem(*p, r, index, active);
                break;
        }
        p->restore();
    }

private:
    // The number column is as wide as the wider of this number and the document's widest group
    // number. E.g. "3" is given the width of "12", so the titles of every group start at the same
    // x.
    void paintGroup(QPainter& p, QRect r, const QModelIndex& index, const QColor& nameColor) const {
        int x = r.left() + kGroupIndent;
        const QString number = index.data(OutlineModel::NumberRole).toString();
        if (!number.isEmpty()) {
            const QFont font = appearance::japaneseFont(size::fsSm, QFont::DemiBold);
            p.setFont(font);
            p.setPen(appearance::color(*colors_, ColorToken::AccentInk));
            const QFontMetrics metrics(font);
            const int w = std::max(metrics.horizontalAdvance(number),
                                   metrics.horizontalAdvance(index.data(OutlineModel::NumberColumnRole).toString()));
            p.drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
            x += w + size::space2;
        }
        // The title gets whatever is left up to the right inset; a negative width is clamped in
        // `elided`.
        elided(p, QRect(x, r.top(), r.right() - kRowInset - size::space2 - x, r.height()),
               index.data(OutlineModel::TitleRole).toString(), appearance::japaneseFont(size::fsBody, QFont::DemiBold),
               nameColor);
    }

    // Child rows have no number; the active child's title is bolder.
    void paintChild(QPainter& p, QRect r, const QModelIndex& index, const QColor& nameColor, bool active) const {
        const int x = r.left() + kChildIndent;
        elided(p, QRect(x, r.top(), r.right() - kRowInset - size::space2 - x, r.height()),
               index.data(OutlineModel::TitleRole).toString(),
               appearance::japaneseFont(size::fsSm, active ? QFont::DemiBold : QFont::Medium), nameColor);
    }

    // Lays out a 12px state mark colored by the item's mark class, then a number column, then the
    // title. Items of a child group are shifted `kStep` further right.
    void paintItem(QPainter& p, QRect r, const QModelIndex& index, bool active) const {
        const bool nested = index.data(OutlineModel::NestedRole).toBool();
        int x = r.left() + kItemIndent + (nested ? kStep : 0);
        const auto mark = static_cast<MarkClass>(index.data(OutlineModel::MarkRole).toInt());
        p.setFont(appearance::japaneseFont(appearance::kStateMarkPx - 2));
        p.setPen(appearance::toQColor(appearance::stateMarkStyle(mark, *colors_).color));
        p.drawText(QRect(x, r.top(), 12, r.height()), Qt::AlignCenter, QStringLiteral("■"));
        x += 12 + size::space2;
        const QFont numberFont = appearance::japaneseFont(size::fsXs);
        const QString number = index.data(OutlineModel::NumberRole).toString();
        // At least 28px, so short numbers keep titles aligned and only longer numbers push the
        // title right.
        const int w = std::max(28, QFontMetrics(numberFont).horizontalAdvance(number));
        p.setFont(numberFont);
        p.setPen(appearance::color(*colors_, ColorToken::TextMuted));
        p.drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
        x += w + size::space1 + 2;
        elided(p, QRect(x, r.top(), r.right() - kRowInset - size::space2 - x, r.height()),
               index.data(OutlineModel::TitleRole).toString(),
               appearance::japaneseFont(size::fsSm, active ? QFont::DemiBold : QFont::Normal),
               appearance::color(*colors_, active ? ColorToken::AccentInk : ColorToken::Text));
    }

    // Width is clamped to 0 because the running x can pass the right edge on long numbers. Text
    // that does not fit ends in an ellipsis.
    static void elided(QPainter& p, QRect box, const QString& text, const QFont& font, const QColor& color) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, box.width())));
    }

    const appearance::ColorSet* colors_;
};

// The list: Enter or Space act as a click, a right-click asks for the menu, and the system's
// own menu never shows.
class RailList : public QListView {
public:
    // Tab and Shift+Tab step from row to row, as each row were a control of its own, and leave
    // the rail past its first and last rows.
    explicit RailList(OutlineRail* rail) : QListView(rail), rail_(rail) { setTabKeyNavigation(true); }

protected:
    // Tab, Backtab and shortcut focus turn the ring on, and mouse focus turns it off. Any other
    // reason keeps the previous flag.
    void focusInEvent(QFocusEvent* event) override {
        const Qt::FocusReason reason = event->reason();
        if (reason == Qt::MouseFocusReason) setKeyboardFocus(false);
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            setKeyboardFocus(true);
        QListView::focusInEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        setKeyboardFocus(false);
        QListView::mousePressEvent(event);
    }
    // Any key press counts as keyboard use. Enter, Return and Space on a valid current row act as
    // a click, and keys `opensMenu` accepts open the row's menu. Everything else, Tab stepping
    // included, goes to QListView.
    void keyPressEvent(QKeyEvent* event) override {
        setKeyboardFocus(true);
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
            event->accept();
            rail_->activate(currentIndex().row());
            return;
        }
        if (opensMenu(*event)) {
            event->accept();
            menuOnCurrentRow();
            return;
        }
        QListView::keyPressEvent(event);
    }
    // The row is taken from the release point and the base handler runs first. Only a left-button
    // release over a row activates it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        QListView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && index.isValid()) rail_->activate(index.row());
    }
    // Always accepted, so the event does not reach the parent and no other menu appears. A mouse
    // request off every row does nothing.
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        if (event->reason() == QContextMenuEvent::Keyboard) {
            menuOnCurrentRow();
            return;
        }
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid()) rail_->requestMenu(index.row(), windowPosition(viewport(), event->pos()));
    }

private:
    // From the keyboard the menu opens on the focused row, just below its text.
    void menuOnCurrentRow() {
        // With no current row there is nothing to open the menu on.
        const QModelIndex index = currentIndex();
        if (!index.isValid()) return;
        // Scrolled first so `visualRect` describes a visible row and the menu lands on screen.
        scrollTo(index);
        const QRect row = visualRect(index);
        // The anchor sits at the group indent on the row's bottom edge, converted to window
        // coordinates.
        rail_->requestMenu(index.row(), windowPosition(viewport(), QPoint(row.left() + kGroupIndent, row.bottom())));
    }

    // Kept as a dynamic property because the delegate reads it through `option.widget`. The
    // viewport repaints only when the flag actually changes.
    void setKeyboardFocus(bool on) {
        if (property("keyboardFocus").toBool() == on) return;
        setProperty("keyboardFocus", on);
        viewport()->update();
    }

    OutlineRail* rail_;
};

}  // namespace

// ---- model ---------------------------------------------------------------------------------------

bool OutlineModel::reviewedGroup(std::size_t gi, const json::Value& group, const std::optional<std::string>& key) {
    // Without a review field key nothing counts as reviewed, and nothing is cached.
    if (!key) return false;
    // A cache hit needs the same group value at the same index; any other value at that index is
    // recomputed over all of the group's items.
    if (gi < reviewedCache_.size() && same(reviewedCache_[gi].first, group)) return reviewedCache_[gi].second;
    const bool reviewed = allReviewedOk(groupAllItems(group), *key);
    // The cache grows to cover `gi`, so new groups at the end get entries.
    if (reviewedCache_.size() <= gi) reviewedCache_.resize(gi + 1);
    reviewedCache_[gi] = {group, reviewed};
    return reviewed;
}

// Builds the new rows first, then compares them with the shown rows to choose between a full model
// reset and a repaint of the active look only.
bool OutlineModel::showState(const DocumentState& state) {
    std::vector<RailRow> rows;
    const auto groups = documentGroups(state.document());
    const auto key = state.templ() ? reviewFieldKey(*state.templ()) : std::nullopt;
    const Selection& sel = state.selection;
    // Item rows never carry a reviewed flag.
    auto itemRows = [&rows](const Address& container, std::size_t count) {
        for (std::size_t ii = 0; ii < count; ++ii) rows.push_back({container.withItem(ii), false});
    };
    // Trimmed when groups are removed, so entries past the end do not linger.
    if (groups.size() < reviewedCache_.size()) reviewedCache_.resize(groups.size());
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        rows.push_back({Address::group(gi), reviewedGroup(gi, groups[gi], key)});
        // Only the selected group is expanded.
        if (!sel || sel->gi != gi) continue;
        // Direct items are listed only while no child group is selected. E.g. with child 1
        // selected, the group's own items are hidden and child 1's items appear under its row.
        if (!sel->ci) itemRows(Address::group(gi), groupItems(groups[gi]).size());
        const auto children = groupChildren(groups[gi]);
        for (std::size_t ci = 0; ci < children.size(); ++ci) {
            const auto items = groupItems(children[ci]);
            // Child reviewed flags are recomputed on every call rather than cached.
            const bool reviewed = key && allReviewedOk(items, *key);
            rows.push_back({Address::child(gi, ci), reviewed});
            if (sel->ci == ci) itemRows(Address::child(gi, ci), items.size());
        }
    }
    // A selection move that leaves the rows, document and template as they were is not a change.
    const bool changed = rows != rows_ || !same(state.document(), state_.document()) || state.templ() != state_.templ();
    if (changed) beginResetModel();
    // Assigned inside the reset, so the views read the new state when the reset ends. Assigned in
    // the other case too, because `isActive` reads the selection from it.
    state_ = state;
    if (changed) {
        rows_ = std::move(rows);
        widestGroupNumber_.clear();
        // Widest by character count; on ties the first number found is kept, and a group without a
        // number counts as empty.
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            const QString number = qs(groupNumber(groups[gi], gi).value_or(""));
            if (number.size() > widestGroupNumber_.size()) widestGroupNumber_ = number;
        }
        endResetModel();
    } else if (!rows_.empty()) {
        // Only the active look can differ, so every row is refreshed for ActiveRole alone.
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {ActiveRole});
    }
    return changed;
}

// The first child or item row that is active; group rows are never active.
std::optional<int> OutlineModel::activeRow() const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].kind() != RailRowKind::Group && isActive(rows_[r])) return int(r);
    return std::nullopt;
}

// Falls back to the row of the selected group when no child or item row is active.
std::optional<int> OutlineModel::selectionRow() const {
    if (const auto active = activeRow()) return active;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].kind() == RailRowKind::Group && state_.selection && rows_[r].at.gi == state_.selection->gi)
            return int(r);
    return std::nullopt;
}

bool OutlineModel::isActive(const RailRow& row) const {
    const Selection& sel = state_.selection;
    switch (row.kind()) {
        case RailRowKind::Group:
            return false;
        case RailRowKind::Child:
            // A child row is active when the selection's container is that child's address.
            return sel && sel->container() == row.at;
        case RailRowKind::Item:
            return isOpenItem(sel, row.at);
    }
    // Reached only by a value outside the enum.
    return false;
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
    // A flat list: any valid parent has no rows under it.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
    // Without a template no titles can be made, so every role is empty.
    if (!index.isValid() || index.row() >= int(rows_.size()) || !state_.templ()) return {};
    const RailRow& row = rows_[std::size_t(index.row())];
    const Located at = locate(state_.document(), row.at);
    // A row whose address no longer resolves answers nothing.
    if (!at.group) return {};
    const json::Value& templ = *state_.templ();
    auto number = [&]() -> QString {
        if (row.kind() == RailRowKind::Group) return qs(groupNumber(*at.group, row.at.gi).value_or(""));
        if (row.kind() == RailRowKind::Item && at.item) return qs(itemNoDisplay(*at.group, at.child, *at.item));
        return {};
    };
    auto title = [&]() -> QString {
        switch (row.kind()) {
            case RailRowKind::Group: {
                const std::string label = groupLabel(*at.group, templ);
                // An empty label is shown as a placeholder title.
                return qs(label.empty() ? "（無題グループ）" : label);
            }
            case RailRowKind::Child: {
                const std::string label = at.child ? groupLabel(*at.child, templ) : std::string();
                return qs(label.empty() ? "（無題）" : label);
            }
            case RailRowKind::Item:
                return at.item ? qs(itemTitle(*at.item, templ)) : QString();
        }
        return {};
    };
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            const QString n = number();
            // Number and title are joined by a space, e.g. "3" and a title give "3 " then the
            // title. Child rows, and rows without a number, show the title alone.
            return row.kind() == RailRowKind::Child || n.isEmpty() ? title() : n + u' ' + title();
        }
        case Qt::ToolTipRole:
            // Only reviewed rows have a tooltip.
            return row.reviewed ? QStringLiteral("レビュー全件 OK") : QVariant();
        case NestedRole:
            // True for an item row whose address has a child group index.
            return row.kind() == RailRowKind::Item && row.at.ci.has_value();
        case KindRole:
            return int(row.kind());
        case ActiveRole:
            return isActive(row);
        case ReviewedRole:
            return row.reviewed;
        case MarkRole:
            // Group and child rows, and unresolved items, report no mark.
            return at.item ? int(itemStateMark(*at.item)) : int(MarkClass::None);
        case NumberRole:
            return number();
        case TitleRole:
            return title();
        case NumberColumnRole:
            // The same value for every row.
            return widestGroupNumber_;
        default:
            return {};
    }
}

// ---- rail ----------------------------------------------------------------------------------------

OutlineRail::OutlineRail(DocumentStore& documents, UiStore& ui, QWidget* parent)
    : QFrame(parent), documents_(documents), ui_(ui) {
    setObjectName(QStringLiteral("outlineRail"));
    // Matches the delegate's row width.
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, size::hairline, 0);
    column->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("アウトライン"), this);
    heading->setObjectName(QStringLiteral("railHeading"));
    column->addWidget(heading);

    model_ = new OutlineModel(this);
    list_ = new RailList(this);
    list_->setObjectName(QStringLiteral("outlineList"));
    list_->setModel(model_);
    // The delegate keeps a pointer to `look_`; it is parented to the list, which is a child of
    // this rail, so it goes away with the rail.
    list_->setItemDelegate(new RailDelegate(&look_.view, list_));
    // Every row has the delegate's fixed size, so the list need not ask each row for its size.
    list_->setUniformItemSizes(true);
    // The active look comes from the model's ActiveRole. The current index only tracks the
    // keyboard.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Needed for the hover state the delegate paints.
    list_->setMouseTracking(true);
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setAccessibleName(QStringLiteral("アウトライン"));
    list_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list_, 1);
}

// The delegate reads the look through its pointer, so a repaint is enough.
void OutlineRail::setLook(const ViewLook& look) {
    look_ = look;
    list_->viewport()->update();
}

// Remembers the current row before the model may reset, because a reset clears the current index.
void OutlineRail::showState(const DocumentState& state) {
    const QModelIndex current = list_->currentIndex();
    std::optional<RailRow> before;
    if (current.isValid() && current.row() < int(model_->rows().size()))
        before = model_->rows()[std::size_t(current.row())];
    const bool reset = model_->showState(state);
    const std::optional<int> active = model_->activeRow();
    // Compared with the selection last shown here, not with the model's state.
    const bool selectionMoved = state.selection != shownSelection_;
    shownSelection_ = state.selection;
    if (reset) {
        // The keyboard stays on the row it was on when that row is still there, else on the active row.
        const auto& rows = model_->rows();
        std::optional<int> keep = active;
        // Scanned only when a current row existed before.
        for (std::size_t r = 0; before && r < rows.size(); ++r)
            if (rows[r].at == before->at) keep = int(r);
        // Moves the current index without touching the selection.
        if (keep) list_->selectionModel()->setCurrentIndex(model_->index(*keep), QItemSelectionModel::NoUpdate);
    }
    // Only a new selection brings its row into sight: editing leaves the rail where the user put it.
    if (const auto row = model_->selectionRow(); row && selectionMoved)
        list_->scrollTo(model_->index(*row), QAbstractItemView::EnsureVisible);
    // Always repainted, so hover and ring looks follow the new rows.
    list_->viewport()->update();
}

// Indices outside the current rows are ignored.
void OutlineRail::activate(int row) {
    if (row < 0 || row >= int(model_->rows().size())) return;
    const RailRow r = model_->rows()[std::size_t(row)];
    // A child group opens on its first item, when it has one.
    if (r.kind() == RailRowKind::Child) {
        // Looked up in the store's current document. A child group with no items selects the child
        // itself.
        const json::Value* child = containerAt(documents_.state().document(), r.at);
        documents_.select(child && !groupItems(*child).empty() ? r.at.withItem(0) : r.at);
        return;
    }
    documents_.select(r.at);
}

// Out-of-range rows are ignored.
void OutlineRail::requestMenu(int row, QPoint windowPos) {
    if (row < 0 || row >= int(model_->rows().size())) return;
    const RailRow r = model_->rows()[std::size_t(row)];
    // The right-click selects what it was made on and opens the menu on it, in one step. Selecting
    // another group expands it and folds the one open before, so the row may move: the rail takes
    // the new selection first and the menu opens where the row then stands, at the same place in
    // the row as the click.
    const QPoint rowTop = windowPosition(list_->viewport(), list_->visualRect(model_->index(row)).topLeft());
    // The rail shows the new selection directly so the rows move before the menu position is
    // worked out.
    DocumentState next = documents_.state();
    next.selection = r.at;
    showState(next);
    QPoint at = windowPos;
    const auto& rows = model_->rows();
    const auto moved = std::find_if(rows.begin(), rows.end(), [&](const RailRow& shown) { return shown.at == r.at; });
    if (moved != rows.end()) {
        const QRect now = list_->visualRect(model_->index(int(moved - rows.begin())));
        // Only the vertical position follows the row. E.g. a click at y 400 on a row whose top was
        // 380 and is now 200 opens the menu at y 220. A row that vanished keeps the original
        // point.
        at.ry() += windowPosition(list_->viewport(), now.topLeft()).y() - rowTop.y();
    }
    // The store gets the selection and the menu request, with the row's address, in one call.
    documents_.select(r.at, {.ui = {.openContextMenu = ContextMenuRequest{at.x(), at.y(), r.at}}});
}

}  // namespace quild::views
