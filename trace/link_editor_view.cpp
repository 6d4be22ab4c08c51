/*
 * Hosts the link editor: a head with one tab per entry of kLinkPairs and a stacked body that shows
 * either the canvas or a message naming the missing document. The canvas's callbacks become store
 * operations (link, unlink, or the suspect menu's confirm and remove), using the rows of the
 * columns the canvas is showing. A document subscription reruns showProject, which rebuilds the
 * columns and suspect flags only when the selected pair's upstream or downstream document differs
 * from those last shown. pair_ indexes kLinkPairs and decides both documents.
 */
#include "trace/link_editor_view.h"

#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "core/operations/operations.h"
#include "core/project/project.h"
#include "core/trace/current_fingerprints.h"
#include "trace/link_canvas.h"
#include "trace/trace_actions.h"
#include "trace/trace_view_parts.h"
#include "shell/views/overlay.h"
#include "shell/views/window_shortcut.h"
#include "views/context_menu.h"
#include "views/views_style.h"

namespace quild::trace {

namespace {

namespace size = appearance::size;

// Captions follow kLinkPairs order, so a tab index is the pair index selectPair receives.
QStringList pairCaptions() {
    QStringList captions;
    for (const LinkPair& pair : kLinkPairs) captions << qs(linkPairCaption(pair));
    return captions;
}

// Per link of the columns: whether its upstream changed since the downstream record stamped it.
std::vector<bool> suspectFlags(const LinkColumns& columns, const Value& project, const Value& downstreamDocument) {
    // Every link starts as not suspect.
    std::vector<bool> flags(columns.links.size(), false);
    const UpstreamFingerprints& current = openProjectFingerprints(project);
    for (std::size_t k = 0; k < columns.links.size(); ++k) {
        const RowLink& link = columns.links[k];
        const Value* item = itemAt(downstreamDocument, columns.downstream[link.downstream].at);
        // A downstream item that is not found, or has no stamps, leaves its link not suspect.
        if (!item || !item->has(kLinkStampsKey)) continue;
        const std::string& upstreamRid = columns.upstream[link.upstream].rid;
        const std::optional<std::uint64_t> stamp = linkStamp(*item, upstreamRid);
        // The current fingerprint is looked up only when a stamp exists. A link is suspect when
        // both values exist and differ; a missing current fingerprint counts as not suspect.
        const std::optional<std::uint64_t> now = stamp ? current.find(upstreamRid) : std::nullopt;
        flags[k] = now && *now != *stamp;
    }
    return flags;
}

}  // namespace

LinkEditorView::LinkEditorView(shell::views::ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("linkEditorView"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    head_ = new ViewHead(QStringLiteral("リンクするレベル"), pairCaptions(),
                         [this](int index) { selectPair(static_cast<std::size_t>(index)); },
                         [this] { context_.ui.setLinkEditorOpen(false); }, this);
    head_->setHint(QStringLiteral("上流の●から下流の●へドラッグでリンク／線クリックで削除"));
    column->addWidget(head_);

    body_ = new QStackedWidget(this);
    missing_ = new QLabel(body_);
    missing_->setObjectName(QStringLiteral("traceEmpty"));
    missing_->setTextFormat(Qt::PlainText);
    missing_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    missing_->setContentsMargins(size::space6, size::space6, size::space6, size::space6);
    body_->addWidget(missing_);
    LinkCanvas::Callbacks callbacks;
    // Row indexes from the canvas are turned into records and rids through the columns it is
    // showing now.
    callbacks.link = [this](std::size_t upstream, std::size_t downstream) {
        const LinkColumns& shown = canvas_->columns();
        linkRecords(context_.documents, shown.downstream[downstream], shown.upstream[upstream].rid);
    };
    callbacks.unlink = [this](const RowLink& link) {
        const LinkColumns& shown = canvas_->columns();
        unlinkRecords(context_.documents, shown.downstream[link.downstream], shown.upstream[link.upstream].rid);
    };
    callbacks.suspectClicked = [this](const RowLink& link, QPoint at) { offerSuspectChoices(link, at); };
    canvas_ = new LinkCanvas(std::move(callbacks), body_);
    body_->addWidget(canvas_);
    column->addWidget(body_, 1);

    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape),
                                    [this] { context_.ui.setLinkEditorOpen(false); });

    showLook(context_.appearance.state());
    // The first showing is forced because nothing has been shown yet to compare with.
    showProject(context_.documents.state(), true);
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showProject(after, false); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

// Deletes any open suspect menu, then releases both subscriptions.
LinkEditorView::~LinkEditorView() {
    delete menu_.data();
    documents_.reset();
    appearance_.reset();
}

// An out-of-range index is ignored. The tab is set even for the current pair. A different pair
// forces a rebuild and scrolls to the top.
void LinkEditorView::selectPair(std::size_t index) {
    if (index >= kLinkPairs.size()) return;
    head_->setCurrentTab(static_cast<int>(index));
    if (index == pair_) return;
    pair_ = index;
    showProject(context_.documents.state(), true);
    canvas_->verticalScrollBar()->setValue(0);
}

bool LinkEditorView::showsColumns() const { return body_->currentWidget() == canvas_; }

// Answers the menu only while it is visible.
QMenu* LinkEditorView::suspectMenu() const { return menu_ && menu_->isVisible() ? menu_.data() : nullptr; }

// Any earlier menu is deleted first. The downstream record and the upstream rid are copied out of
// the columns, so the entries' lambdas don't depend on columns_ later.
void LinkEditorView::offerSuspectChoices(const RowLink& link, QPoint viewportPoint) {
    delete menu_.data();
    const LinkColumns& shown = canvas_->columns();
    const RecordRef downstream = shown.downstream[link.downstream];
    const std::string upstreamRid = shown.upstream[link.upstream].rid;
    const SlotKey slot = kLinkPairs[pair_].downstream;

    auto* menu = views::StyledMenu::make(this, context_.appearance.state());
    menu->setObjectName(QStringLiteral("suspectLinkMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The store has changed by the time an entry runs only if the menu outlived a change of the
    // project; the columns are rebuilt then and the menu is gone with them (see showProject).
    QAction* confirm = menu->addAction(QStringLiteral("確認済みにする"));
    QObject::connect(confirm, &QAction::triggered, this, [this, slot, downstream, upstreamRid] {
        context_.documents.confirmLink(slot, downstream.at, upstreamRid);
    });
    QAction* remove = menu->addAction(QStringLiteral("リンクを削除"));
    remove->setProperty("danger", true);
    QObject::connect(remove, &QAction::triggered, this, [this, downstream, upstreamRid] {
        unlinkRecords(context_.documents, downstream, upstreamRid);
    });
    menu_ = menu;
    shell::views::OverlayStack::of(this).track(menu);
    menu->popup(canvas_->viewport()->mapToGlobal(viewportPoint));
}

// Unless forced, it returns early when both of the pair's documents match those last shown. Any
// rebuild closes the suspect menu.
void LinkEditorView::showProject(const DocumentState& state, bool force) {
    const Value& project = state.project();
    const LinkPair& pair = kLinkPairs[pair_];
    const Value& upstream = state.workspace.slotDocument(pair.upstream);
    const Value& downstream = state.workspace.slotDocument(pair.downstream);
    if (!force && shown_ && same(upstream, shownUpstream_) && same(downstream, shownDownstream_)) return;
    shown_ = true;
    shownUpstream_ = upstream;
    shownDownstream_ = downstream;
    // A menu for a link of the columns shown names rows that may be gone now.
    if (menu_) menu_->close();

    LinkColumns columns = linkColumns(project, pair);
    if (!columns.complete) {
        missing_->setText(QStringLiteral("このレベルには ") + qs(slotLabel(columns.missing)) +
                          QStringLiteral(" 文書がありません。"));
        body_->setCurrentWidget(missing_);
        // Empty columns make the canvas drop the old links and any drag in progress.
        canvas_->setColumns({});
        return;
    }
    std::vector<bool> suspect = suspectFlags(columns, project, downstream);
    canvas_->setColumns(std::move(columns), std::move(suspect));
    body_->setCurrentWidget(canvas_);
}

// The style sheet, the head and the canvas colours all follow the same appearance state.
void LinkEditorView::showLook(const appearance::AppearanceState& look) {
    setStyleSheet(traceStyleSheet(look));
    head_->setLook(look);
    canvas_->setColors(appearance::viewColors(look));
}

}  // namespace quild::trace
