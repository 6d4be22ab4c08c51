#include "trace/link_editor_view.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "core/project/project.h"
#include "trace/link_canvas.h"
#include "trace/trace_actions.h"
#include "trace/trace_view_parts.h"
#include "shell/views/window_shortcut.h"

namespace quild::trace {

namespace {

namespace size = appearance::size;

QStringList pairCaptions() {
    QStringList captions;
    for (const LinkPair& pair : kLinkPairs) captions << qs(linkPairCaption(pair));
    return captions;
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
    callbacks.link = [this](std::size_t upstream, std::size_t downstream) {
        const LinkColumns& shown = canvas_->columns();
        linkRecords(context_.documents, shown.downstream[downstream], shown.upstream[upstream].rid);
    };
    callbacks.unlink = [this](const RowLink& link) {
        const LinkColumns& shown = canvas_->columns();
        unlinkRecords(context_.documents, shown.downstream[link.downstream], shown.upstream[link.upstream].rid);
    };
    canvas_ = new LinkCanvas(std::move(callbacks), body_);
    body_->addWidget(canvas_);
    column->addWidget(body_, 1);

    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape),
                                    [this] { context_.ui.setLinkEditorOpen(false); });

    showLook(context_.appearance.state());
    showProject(context_.documents.state(), true);
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showProject(after, false); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

LinkEditorView::~LinkEditorView() {
    documents_.reset();
    appearance_.reset();
}

void LinkEditorView::selectPair(std::size_t index) {
    if (index >= kLinkPairs.size()) return;
    head_->setCurrentTab(static_cast<int>(index));
    if (index == pair_) return;
    pair_ = index;
    showProject(context_.documents.state(), true);
    canvas_->verticalScrollBar()->setValue(0);
}

bool LinkEditorView::showsColumns() const { return body_->currentWidget() == canvas_; }

void LinkEditorView::showProject(const DocumentState& state, bool force) {
    const Value& project = state.project();
    const LinkPair& pair = kLinkPairs[pair_];
    const Value& upstream = state.workspace.slotDocument(pair.upstream);
    const Value& downstream = state.workspace.slotDocument(pair.downstream);
    if (!force && shown_ && same(upstream, shownUpstream_) && same(downstream, shownDownstream_)) return;
    shown_ = true;
    shownUpstream_ = upstream;
    shownDownstream_ = downstream;

    LinkColumns columns = linkColumns(project, pair);
    if (!columns.complete) {
        missing_->setText(QStringLiteral("このレベルには ") + qs(slotLabel(columns.missing)) +
                          QStringLiteral(" 文書がありません。"));
        body_->setCurrentWidget(missing_);
        canvas_->setColumns({});
        return;
    }
    canvas_->setColumns(std::move(columns));
    body_->setCurrentWidget(canvas_);
}

void LinkEditorView::showLook(const appearance::AppearanceState& look) {
    setStyleSheet(traceStyleSheet(look));
    head_->setLook(look);
    canvas_->setColors(appearance::viewColors(look));
}

}  // namespace quild::trace
