/*
 * Puts the outline rail beside a side panel that stacks the find bar over the document column, and
 * hands each new document state and appearance to them from its two subscriptions. Window
 * shortcuts open the find bar in its two modes, step through its hits, and open the project search
 * when a project is loaded. While the layout is shown, it listens on the window's overlay stack
 * for navigation keys and turns them into a selection through navigateByKey. A search hit selects
 * its place, keeps the find bar's typing focus, and marks the found text in the opened card.
 */
#include "views/document_layout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/key_navigation.h"
#include "shell/views/overlay.h"
#include "shell/views/window_shortcut.h"
#include "views/context_menu.h"
#include "views/document_column.h"
#include "views/find_bar.h"
#include "views/item_card.h"
#include "views/item_bar.h"
#include "views/outline_rail.h"
#include "views/views_style.h"

namespace quild::views {

namespace {

// Each step has both a letter and an arrow key; any other key gives none, so navigate returns
// false and leaves it to others.
std::optional<NavKey> navKey(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_J:
    case Qt::Key_Down: return NavKey::Next;
    case Qt::Key_K:
    case Qt::Key_Up: return NavKey::Previous;
    case Qt::Key_Space: return NavKey::Toggle;
    case Qt::Key_Escape: return NavKey::Close;
    default: return std::nullopt;
    }
}

// True for widgets that would use a navigation key themselves, so that, for example, Space on a
// button is not taken as a toggle; a label counts only if it is editable or has keyboard-reachable
// links.
bool takesKeys(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
        qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const ItemBar*>(w) || qobject_cast<const QMenu*>(w))
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->textInteractionFlags().testAnyFlags(Qt::TextEditable | Qt::LinksAccessibleByKeyboard);
    // A dialog or the unsaved-changes question.
    return qobject_cast<const shell::views::Overlay*>(w) != nullptr;
}

}  // namespace

// Walks from the focused widget up through its parents, so a key in any child of an editor counts
// as taken; with no focus widget, navigation may act.
bool focusTakesKeys(const QWidget* focus) {
    if (!focus) return false;
    // Text that takes input, whatever widget draws it.
    if (focus->testAttribute(Qt::WA_InputMethodEnabled)) return true;
    for (const QWidget* w = focus; w; w = w->parentWidget())
        if (takesKeys(w)) return true;
    return false;
}

// The rail, find bar and column are all built before the first showLook and showState below, which
// reach each of them.
DocumentLayout::DocumentLayout(shell::views::ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("documentLayout"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new OutlineRail(context_.documents, context_.ui, this);
    // The find bar stands above the document column, over its width alone.
    auto* columnSide = new QWidget(this);
    auto* stack = new QVBoxLayout(columnSide);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    find_ = new FindBar(context_.documents, columnSide);
    column_ = new DocumentColumn(PageServices{context_.documents, context_.ui, context_.native}, columnSide);
    stack->addWidget(find_);
    stack->addWidget(column_, 1);
    row->addWidget(rail_);
    row->addWidget(columnSide, 1);
    // The callbacks are set before any search can run; closing the bar clears the marks only in
    // the card that is open at that moment.
    find_->onGoTo = [this](const SearchHit& hit) { showHit(hit); };
    find_->onFocusFallback = [this] { column_->takeFocus(); };
    find_->onClosed = [this] {
        if (ItemCard* card = column_->openCard()) card->page()->clearFound();
    };
    using shell::views::addWindowShortcut;
    addWindowShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_F), [this] { find_->open(false); });
    addWindowShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_H), [this] { find_->open(true); });
    addWindowShortcut(this, QKeySequence(Qt::Key_F3), [this] {
        if (find_->isVisible()) find_->next();
    });
    addWindowShortcut(this, QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] {
        if (find_->isVisible()) find_->previous();
    });
    // The project search, over every document of a project.
    addWindowShortcut(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] {
        if (context_.documents.state().hasProject()) context_.ui.setSearchViewOpen(true);
    });
    menu_ = new ContextMenu(context_.documents, context_.ui, this);

    // The current look and state are applied once by hand, since the subscriptions only report
    // later changes and pass just the state after each one.
    showLook(context_.appearance.state());
    showState(context_.documents.state());
    documents_ =
        context_.documents.subscribe([this](const DocumentState&, const DocumentState& after) { showState(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

// The key listener is dropped before the subscriptions are reset.
DocumentLayout::~DocumentLayout() {
    setNavigating(false);
    documents_.reset();
    appearance_.reset();
}

void DocumentLayout::showState(const DocumentState& state) {
    rail_->showState(state);
    column_->showState(state);
}

void DocumentLayout::showLook(const appearance::AppearanceState& look) {
    setStyleSheet(layoutStyleSheet(look));
    rail_->setLook(viewLook(look));
    find_->setLook(viewLook(look));
    column_->setLook(look);
    menu_->setLook(look);
}

// Navigation keys are listened for only while the layout is visible; hideEvent stops listening
// before the base class runs.
void DocumentLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setNavigating(true);
}

void DocumentLayout::hideEvent(QHideEvent* event) {
    setNavigating(false);
    QWidget::hideEvent(event);
}

void DocumentLayout::showHit(const SearchHit& hit) {
    // The document information has no place in the column: the count alone moves on.
    if (hit.part == HitPart::Info) return;
    // Held as a QPointer because select can change the widgets and delete the focused one. If the
    // typing was in the find bar and selecting moved focus away, focus is handed back so typing
    // goes on.
    QPointer<QWidget> typing = window()->focusWidget();
    context_.documents.select(hit.at);
    if (typing && find_->isAncestorOf(typing) && window()->focusWidget() != typing) typing->setFocus(Qt::OtherFocusReason);
    // Only an item hit opens a card whose page can show the found text.
    ItemCard* card = hit.at.isItem() ? column_->openCard() : nullptr;
    if (!card) return;
    const ItemPage::Found found = card->page()->showFound(hit, hitText(context_.documents.state().document(), hit));
    if (!found.widget) return;
    // Once the column has laid the opened item out, the found text is brought into view.
    QTimer::singleShot(0, found.widget, [widget = found.widget, area = found.area] { requestReveal(widget, area); });
}

bool DocumentLayout::navigationInstalled() const { return keys_ && keys_->isListening(this); }

// The old listener is always removed first, so calling this twice never listens twice; keys_ stays
// null while off.
void DocumentLayout::setNavigating(bool on) {
    if (keys_) keys_->stopListening(this);
    keys_ = nullptr;
    if (!on) return;
    keys_ = &shell::views::OverlayStack::of(this);
    keys_->listen(this, [this](const QKeyEvent& key) { return navigate(key); });
}

bool DocumentLayout::navigate(const QKeyEvent& key) {
    const std::optional<NavKey> nav = navKey(key);
    if (!nav || !keys_) return false;
    // An open overlay or a focused control that takes keys tells navigateByKey to leave the key
    // alone or handle it differently.
    const NavFocus focus{
        .overlayOpen = !keys_->windowKeyMayAct(),
        .focusOnControl = focusTakesKeys(window()->focusWidget()),
    };
    const DocumentState& state = context_.documents.state();
    const NavOutcome outcome = navigateByKey(state.document(), state.templ(), state.selection, *nav, focus);
    // The selection changes only when the outcome carries one; the returned flag tells the overlay
    // stack whether the key was used.
    if (outcome.select) context_.documents.select(*outcome.select);
    return outcome.consumed;
}

}  // namespace quild::views
