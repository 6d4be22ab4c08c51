/*
 * Builds the project's document tab strip from the shell context's document, UI and appearance
 * stores, and keeps it current through subscriptions to all three. The constructor lays out one
 * ProjectTab per entry of kSlotOrder, the duplicate and add buttons, and the incomplete-list tab.
 * It then runs showLook, showDocuments and showUi once, so the first paint matches the stores.
 * showDocuments caches each slot's document and badge in shown_, so a badge is recounted only when
 * that slot's document changes, and it ends by calling showUi. showUi derives which tab is active
 * from the body the shell would choose. Every ProjectTab paints from a pointer to
 * DocumentTabs::colors_ and paints nothing until setColors has been called.
 */
#include "trace/document_tabs.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/catalogue/catalogue.h"
#include "core/review/review_rules.h"
#include "core/trace/project_documents.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "shell/views/shell_layout.h"
#include "trace/incomplete_list_view.h"
#include "trace/trace_actions.h"
#include "trace/trace_style.h"
#include "views/document_column.h"
#include "views/view_support.h"
#include "shell/views/window_shortcut.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// Padding on each side of a tab's content: sizeHint adds it twice and paintEvent takes it off
// again to find the content width.
constexpr int kTabPad = 14;
// Thickness of the accent bar painted along the bottom edge of the active tab.
constexpr int kUnderline = 2;
// Pixel size of the duplicate and add icons, used both for the buttons and for the icons showLook
// renders.
constexpr int kActionIcon = 15;

// Linear search for slot in kSlotOrder; the position found is also the slot's index into tabs_ and
// shown_, because both arrays are filled in kSlotOrder order.
std::size_t slotIndex(SlotKey slot) {
    return std::size_t(std::find(kSlotOrder.begin(), kSlotOrder.end(), slot) - kSlotOrder.begin());
}

// Builds one of the strip's icon buttons with a tooltip and a separate accessible name; no icon is
// set here, since showLook renders the icons so that they follow the theme.
QToolButton* actionButton(const QString& tip, const QString& name, QWidget* parent) {
    QToolButton* b = views::iconToolButton(tip, kActionIcon, parent);
    b->setProperty("role", QStringLiteral("tabAction"));
    b->setAccessibleName(name);
    return b;
}

}  // namespace


// reviewCounts runs against the document's own template, found by its template_id; for example ok
// = 3 and total = 5 give the badge {3, 5}, which the tab paints as " (3/5)".
std::optional<TabBadge> tabBadge(const json::Value& document) {
    const json::Value* templ = findTemplate(document["template_id"].str());
    if (!templ) return std::nullopt;
    const ReviewCounts counts = reviewCounts(document, *templ);
    if (!counts.key || counts.total == 0) return std::nullopt;
    return TabBadge{counts.ok, counts.total};
}

// ---- one tab -------------------------------------------------------------------------------------

ProjectTab::ProjectTab(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    // Starts as the bare caption; setBadge later replaces it with the caption followed by the
    // badge text.
    setAccessibleName(caption);
    // Reached by Tab; a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Expanding vertically so the tab fills the strip's height and the hover fill and underline
    // reach its edges.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

QFont ProjectTab::captionFont() const {
    // The weight changes with the active state, and so does the caption's width, which is why
    // setActive calls updateGeometry.
    return appearance::japaneseFont(size::fsSm, active_ ? QFont::DemiBold : QFont::Medium);
}

QFont ProjectTab::badgeFont() const {
    // A complete badge (ok equal to total) is drawn one size larger and in bold; a 0/0 badge never
    // reaches here, because tabBadge returns none for a total of zero.
    const bool complete = badge_ && badge_->complete();
    return appearance::japaneseFont(complete ? size::fsSm : size::fsXs, complete ? QFont::Bold : QFont::Normal);
}

QString ProjectTab::badgeText() const {
    if (!badge_) return {};
    // The leading space separates the badge from the caption; sizeHint measures this same string.
    return QStringLiteral(" (%1/%2)").arg(badge_->ok).arg(badge_->total);
}

void ProjectTab::setBadge(std::optional<TabBadge> badge) {
    // TabBadge has a defaulted ==, so an unchanged badge skips the tooltip, geometry and repaint
    // work; showDocuments calls this for every tab on each refresh.
    if (badge == badge_) return;
    badge_ = badge;
    setToolTip(badge_ ? QStringLiteral("レビューOK %1/%2").arg(badge_->ok).arg(badge_->total) : QString());
    // For example "caption (3/5)", or the caption alone once the badge is cleared.
    setAccessibleName(text() + badgeText());
    // The badge's width is part of sizeHint, so the layout must ask again.
    updateGeometry();
    update();
}

void ProjectTab::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // Marks the shown tab for assistive tools; an inactive tab carries no description.
    setAccessibleDescription(active_ ? QStringLiteral("表示中") : QString());
    updateGeometry();
    update();
}

void ProjectTab::setColors(const appearance::ColorSet* colors) {
    // Only the pointer is kept; DocumentTabs passes its own colors_ member, which must outlive the
    // tab.
    colors_ = colors;
    update();
}

QSize ProjectTab::sizeHint() const {
    // Width is caption + badge + 2 + 2 × kTabPad; for example a 40 px caption and a 30 px badge
    // give 40 + 30 + 2 + 28 = 100. The height leaves the hairline that the strip's row keeps as
    // its bottom margin.
    const int caption = QFontMetrics(captionFont()).horizontalAdvance(text());
    const int badge = badge_ ? QFontMetrics(badgeFont()).horizontalAdvance(badgeText()) : 0;
    // A pixel each for the rounding of the two advances.
    return {caption + badge + 2 + 2 * kTabPad, DocumentTabs::kHeight - size::hairline};
}

// A narrow window may squeeze a tab down to its caption; the badge is then cut with an ellipsis.
QSize ProjectTab::minimumSizeHint() const {
    // Only the caption plus space2 on each side; the badge is left out so the tab can shrink until
    // the badge is elided away.
    return {QFontMetrics(captionFont()).horizontalAdvance(text()) + 2 * size::space2,
            DocumentTabs::kHeight - size::hairline};
}

void ProjectTab::paintEvent(QPaintEvent*) {
    // Without colours nothing is painted, not even the caption.
    if (!colors_) return;
    const appearance::ColorSet& c = *colors_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hover = underMouse();
    // Hover fill inset 4 px at top and bottom; the active tab shows its underline instead.
    if (hover && !active_) p.fillRect(rect().adjusted(0, 4, 0, -4), appearance::color(c, ColorToken::Hover));
    if (active_)
        p.fillRect(QRect(0, height() - kUnderline, width(), kUnderline), appearance::color(c, ColorToken::Accent));
    // The ring needs keyboard focus as well as focus, so focus that arrives by a click or a
    // program call draws none.
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(appearance::color(c, ColorToken::FocusRing), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), size::radiusSm, size::radiusSm);
    }

    // Centred; when the tab is squeezed the caption keeps its room and the badge is cut.
    const QFont caption = captionFont();
    // Content width without the padding, i.e. caption + badge + 2.
    const int wanted = sizeHint().width() - 2 * kTabPad;
    // Centres the content but keeps at least space2 from the edge; for example width 100 and
    // wanted 72 give left 14, while a tab squeezed to width 60 gives (60 − 72) / 2 = −6, so left
    // becomes space2.
    const int left = std::max(size::space2, (width() - wanted) / 2);
    // Space between the two side margins, never negative.
    const int room = std::max(0, width() - 2 * left);
    // The caption takes its full advance first and is clipped only when even that does not fit.
    const int captionWidth = std::min(room, QFontMetrics(caption).horizontalAdvance(text()));
    p.setFont(caption);
    // Ink priority: accent while active, full text colour on hover, muted otherwise.
    p.setPen(appearance::color(c, active_ ? ColorToken::AccentInk : hover ? ColorToken::Text : ColorToken::TextMuted));
    p.drawText(QRect(left, 0, captionWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!badge_) return;
    const QFont badge = badgeFont();
    p.setFont(badge);
    p.setPen(appearance::color(c, badge_->complete() ? ColorToken::Success : ColorToken::TextMuted));
    // Whatever the caption leaves, which is zero or below when the tab is squeezed to its minimum.
    const int badgeRoom = room - captionWidth;
    const QFontMetrics metrics(badge);
    // The full badge when it fits, otherwise the badge cut at the right with an ellipsis.
    const QString shown =
        metrics.horizontalAdvance(badgeText()) <= badgeRoom ? badgeText() : metrics.elidedText(badgeText(), Qt::ElideRight, badgeRoom);
    // The rect is widened by 2 px, matching the rounding slack in sizeHint, and its width never
    // goes negative.
    p.drawText(QRect(left + captionWidth, 0, std::max(badgeRoom, 0) + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void ProjectTab::focusInEvent(QFocusEvent* event) {
    // Only Tab and Shift+Tab count as keyboard focus; focus from a click or setFocus leaves this
    // false, so no ring is drawn.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ProjectTab::focusOutEvent(QFocusEvent* event) {
    // Cleared on leaving, so the next focus decides afresh whether the ring shows.
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

// ---- the strip -----------------------------------------------------------------------------------

DocumentTabs::DocumentTabs(shell::views::ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    // The outer widget has zero margins and holds only the strip, so hiding strip_ in
    // showDocuments collapses the whole area.
    setObjectName(QStringLiteral("documentTabsHolder"));
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("documentTabs"));
    strip_->setAttribute(Qt::WA_StyledBackground);
    // Fixed at kHeight; the tabs ask for kHeight minus a hairline, which is the row's bottom
    // margin below.
    strip_->setFixedHeight(kHeight);
    holder->addWidget(strip_);

    auto* row = new QHBoxLayout(strip_);
    // Left margin space2 before the first tab, and a hairline at the bottom under the tabs.
    row->setContentsMargins(size::space2, 0, 0, size::hairline);
    row->setSpacing(0);
    // Tabs are created in kSlotOrder order, so tabs_[i] belongs to kSlotOrder[i]; slotIndex,
    // showDocuments, showUi and step all rely on this.
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i) {
        const SlotKey slot = kSlotOrder[i];
        tabs_[i] = new ProjectTab(qs(slotLabel(slot)), strip_);
        tabs_[i]->setObjectName(QStringLiteral("documentTab"));
        // The slot is captured by value, so each tab's click selects its own slot.
        connect(tabs_[i], &QAbstractButton::clicked, this, [this, slot] {
            showSlot(context_.documents, slot);
            // The keyboard goes into the document just chosen, not back to the header.
            views::focusDocumentColumn(window());
        });
        row->addWidget(tabs_[i]);
    }
    row->addSpacing(size::space1);
    // Neither action button edits anything itself: each asks the UI store to open its dialog.
    duplicate_ = actionButton(QStringLiteral("この文書を複製して別種別を作成"), QStringLiteral("文書を複製"), strip_);
    connect(duplicate_, &QToolButton::clicked, this,
            [this] { context_.ui.openDialog({DialogKind::ProjectDupDoc}); });
    row->addWidget(duplicate_);
    row->addSpacing(size::space1);
    add_ = actionButton(QStringLiteral("文書を追加（タブ追加）"), QStringLiteral("文書を追加"), strip_);
    connect(add_, &QToolButton::clicked, this, [this] { context_.ui.openDialog({DialogKind::ProjectAddDoc}); });
    row->addWidget(add_);
    // The stretch pushes the separator and the incomplete-list tab to the far right.
    row->addStretch(1);
    auto* separator = new QFrame(strip_);
    separator->setObjectName(QStringLiteral("viewTabSeparator"));
    separator->setFixedWidth(size::hairline);
    row->addWidget(separator);
    incompleteTab_ = new ProjectTab(QStringLiteral("未完了一覧"), strip_);
    incompleteTab_->setObjectName(QStringLiteral("incompleteTab"));
    incompleteTab_->setToolTip(QStringLiteral("未完了一覧（レビュー／承諾が OK でない項目を集約）"));
    connect(incompleteTab_, &QAbstractButton::clicked, this, [this] {
        // Opening goes through the UI store, and the subscription below then runs showUi, which
        // recomputes the active tab from the new state.
        context_.ui.setIncompleteViewOpen(true);
        // The keyboard goes into the list just shown (a press on the strip would otherwise leave it
        // on the window, where the next Tab goes to the header).
        views::actOnShownView<IncompleteListView>(window(),
                                                  [](IncompleteListView& list) { list.setFocus(Qt::OtherFocusReason); });
    });
    row->addWidget(incompleteTab_);

    // Ctrl+Tab steps forward, Ctrl+Shift+Tab back, as in tabbed editors; not while a dialog, the
    // unsaved-changes question or the context menu owns the keyboard.
    auto stepKeys = [this](QKeySequence keys, int delta) {
        // Registered as window shortcuts, so they work wherever the focus is in the window.
        shell::views::addWindowShortcut(this, keys, [this, delta] { step(delta); });
    };
    stepKeys(QKeySequence(Qt::CTRL | Qt::Key_Tab), +1);
    // Ctrl+Shift+Tab is registered both with Key_Backtab and with Key_Tab, because Qt usually
    // reports Shift+Tab as Backtab.
    stepKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    stepKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);

    // The look comes first, so the tabs have a colour set before anything else can cause a paint;
    // showDocuments then calls showUi itself.
    showLook(context_.appearance.state());
    showDocuments(context_.documents.state());
    showUi(context_.ui.state());
    // Refreshes only when the project or the active slot differs, as judged by same() and !=.
    documents_ = context_.documents.subscribe([this](const DocumentState& before, const DocumentState& after) {
        if (!same(before.project(), after.project()) || before.activeSlot() != after.activeSlot())
            showDocuments(after);
    });
    // Every UI change re-derives the active tab, since any UI field may change the chosen body.
    ui_ = context_.ui.subscribe([this](const UiState&, const UiState& after) { showUi(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

DocumentTabs::~DocumentTabs() {
    // Resetting the subscriptions at the start of destruction keeps store callbacks from reaching
    // showDocuments, showUi or showLook while the widget is being torn down.
    documents_.reset();
    ui_.reset();
    appearance_.reset();
}

ProjectTab* DocumentTabs::tab(SlotKey slot) const {
    return tabs_[slotIndex(slot)];
}

void DocumentTabs::showDocuments(const DocumentState& state) {
    bool any = false;
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i) {
        // A slot without a document yields a null value, which hides its tab below.
        const json::Value& document = state.workspace.slotDocument(kSlotOrder[i]);
        ShownSlot& shown = shown_[i];
        // Counting walks every item: only a slot whose document changed is counted again.
        if (!same(document, shown.document)) {
            shown.document = document;
            // An empty slot gets no badge without running the count.
            shown.badge = document.isNull() ? std::nullopt : tabBadge(document);
        }
        // Only filled slots show a tab.
        tabs_[i]->setVisible(!document.isNull());
        tabs_[i]->setBadge(shown.badge);
        any = any || !document.isNull();
    }
    const std::optional<SlotKey> active = state.activeSlot();
    // The duplicate button shows only while a design slot is active, and is hidden when no slot is
    // active.
    duplicate_->setVisible(active && isDesignSlot(*active));
    // The strip hides when there is no project or when every slot is empty.
    strip_->setVisible(state.hasProject() && any);
    // The active slot may have changed, and showUi reads the document store directly, so it runs
    // again here.
    showUi(context_.ui.state());
}

void DocumentTabs::showUi(const UiState& ui) {
    const DocumentState& state = context_.documents.state();
    // While the incomplete list is the body, no document tab is active, even when a slot is; only
    // incompleteTab_ is.
    const bool listShown = shell::views::chooseBody(state, ui) == shell::views::BodyKind::IncompleteList;
    const std::optional<SlotKey> active = state.activeSlot();
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i) tabs_[i]->setActive(!listShown && active == kSlotOrder[i]);
    incompleteTab_->setActive(listShown);
}

void DocumentTabs::showLook(const appearance::AppearanceState& look) {
    // The tabs keep a pointer to this member, so assigning it changes what they draw; setColors
    // still runs to trigger a repaint.
    colors_ = appearance::viewColors(look);
    strip_->setStyleSheet(traceStyleSheet(look));
    for (ProjectTab* t : tabs_) t->setColors(&colors_);
    incompleteTab_->setColors(&colors_);
    const QColor icon = appearance::color(colors_, ColorToken::TextMuted);
    // Both icons are rendered again in the theme's muted ink.
    duplicate_->setIcon(shell::views::icon("copy", icon, kActionIcon));
    add_->setIcon(shell::views::icon("plus", icon, kActionIcon));
}

void DocumentTabs::step(int delta) {
    const DocumentState& state = context_.documents.state();
    // Does nothing while the strip is hidden or no slot is active.
    if (!strip_->isVisible() || !state.activeSlot()) return;
    const int n = int(kSlotOrder.size());
    const int from = int(slotIndex(*state.activeSlot()));
    // Tries up to n offsets; offset n lands back on the active slot, so when it is the only filled
    // slot it is selected again.
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index non-negative, since C++ % can give a negative result;
        // for example n = 3, from = 0, delta = −1 gives ((0 − 1) % 3 + 3) % 3 = 2.
        const SlotKey slot = kSlotOrder[std::size_t(((from + k * delta) % n + n) % n)];
        // Empty slots are skipped, so the step lands on the next slot that has a document.
        if (!state.workspace.slotDocument(slot).isNull()) {
            showSlot(context_.documents, slot);
            return;
        }
    }
}

}  // namespace quild::trace
