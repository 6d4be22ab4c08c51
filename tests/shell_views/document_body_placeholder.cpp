/*
 * Builds simple placeholder bodies that let shell tests show the root view: a document body with
 * the document's title, template name and a fixed note, and a project-view body with the view's
 * name, a note and a close button. The document body subscribes to the DocumentStore and relabels
 * itself when a different document arrives; the project body clears its view's open flag in the
 * shared ShellContext when closed by button or Escape. placeholderBodies gathers the factories
 * into a BodyTable keyed by body kind.
 */
#include "document_body_placeholder.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"
#include "core/text/white_space.h"
#include "shell/file_lifecycle.h"
#include "shell/views/window_shortcut.h"

namespace quild::shell::views::testing {

namespace {

namespace size = appearance::size;

// Any kind without its own case, IncompleteList included, gets the incomplete-list heading.
QString projectViewTitle(BodyKind kind) {
    switch (kind) {
    case BodyKind::LinkEditor: return QStringLiteral("リンク編集");
    case BodyKind::ImpactView: return QStringLiteral("影響一覧");
    case BodyKind::TraceMatrix: return QStringLiteral("トレース表");
    default: return QStringLiteral("未完了一覧");
    }
}

// Plain text format keeps characters in the text from being read as rich-text markup; word wrap
// lets long notes break across lines.
QLabel* placeholderLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Tries the trimmed report_title, then the trimmed title under doc_meta, then the template's
// untrimmed name, and falls back to a fixed untitled label. Example: a report_title of only spaces
// trims to empty, so a doc_meta title of "Plan" is used.
std::string documentDisplayTitle(const DocumentState& state) {
    for (std::string_view candidate : {trimWhiteSpace(state.document()["report_title"].str()),
                                       trimWhiteSpace(json::at(state.document(), {"doc_meta", "タイトル"}).str())})
        if (!candidate.empty()) return std::string(candidate);
    if (state.templ()) {
        std::string_view name = (*state.templ())["name"].str();
        if (!name.empty()) return std::string(name);
    }
    return "（無題）";
}

DocumentBodyPlaceholder::DocumentBodyPlaceholder(DocumentStore& documents, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentPlaceholder"));
    // Needed for a style sheet background to paint on a plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(size::space10, size::space10, size::space10, size::space10);
    column->setSpacing(size::space2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("placeholderTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    column->addWidget(title_);
    templateName_ = new QLabel(this);
    templateName_->setObjectName(QStringLiteral("placeholderNote"));
    templateName_->setTextFormat(Qt::PlainText);
    column->addWidget(templateName_);
    note_ = new QLabel(QStringLiteral("文書の編集画面はこの領域に表示されます。保存・Word 出力はヘッダーのツールバーから行えます。"), this);
    note_->setObjectName(QStringLiteral("placeholderNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    column->addWidget(note_);
    column->addStretch(1);

    // Only the after state matters; showState itself decides whether anything changed.
    subscription_ = documents.subscribe([this](const DocumentState&, const DocumentState& after) { showState(after); });
    // Fills the labels from the state already present at construction.
    showState(documents.state());
}

ProjectViewPlaceholder::ProjectViewPlaceholder(BodyKind kind, ShellContext& context, QWidget* parent)
    : QWidget(parent), kind_(kind), context_(context) {
    setObjectName(QStringLiteral("documentPlaceholder"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(size::space10, size::space10, size::space10, size::space10);
    column->setSpacing(size::space2);
    column->addWidget(placeholderLabel(projectViewTitle(kind), "placeholderTitle", this));
    column->addWidget(placeholderLabel(
        QStringLiteral("この画面はまだ用意されていません。「閉じる」または Esc キーで文書の編集画面に戻ります。"),
        "placeholderNote", this));
    column->addSpacing(size::space2);
    close_ = new QPushButton(QStringLiteral(" 閉じる"), this);
    close_->setAccessibleName(QStringLiteral("閉じる"));
    // Keeps the button from becoming the default button that Enter would press.
    close_->setAutoDefault(false);
    close_->setCursor(Qt::PointingHandCursor);
    // Button and Escape both go through closeView, so they act alike.
    connect(close_, &QPushButton::clicked, this, [this] { closeView(); });
    column->addWidget(close_, 0, Qt::AlignLeft);
    column->addStretch(1);

    addWindowShortcut(this, QKeySequence(Qt::Key_Escape), [this] { closeView(); });
}

// Clearing the open flag for this view's kind is what brings the document body back; kinds without
// a project view do nothing.
void ProjectViewPlaceholder::closeView() {
    switch (kind_) {
    case BodyKind::LinkEditor: context_.ui.setLinkEditorOpen(false); break;
    case BodyKind::ImpactView: context_.ui.setImpactViewOpen(false); break;
    case BodyKind::TraceMatrix: context_.ui.setMatrixViewOpen(false); break;
    case BodyKind::IncompleteList: context_.ui.setIncompleteViewOpen(false); break;
    default: break;
    }
}

BodyTable placeholderBodies() {
    BodyTable bodies;
    // The document body reads from the context's document store.
    bodies[BodyKind::Document] = [](ShellContext& context, QWidget* parent) -> QWidget* {
        return new DocumentBodyPlaceholder(context.documents, parent);
    };
    for (BodyKind kind : {BodyKind::LinkEditor, BodyKind::ImpactView, BodyKind::IncompleteList})
        bodies[kind] = [kind](ShellContext& context, QWidget* parent) -> QWidget* {
            return new ProjectViewPlaceholder(kind, context, parent);
        };
    return bodies;
}

QString DocumentBodyPlaceholder::titleText() const { return title_->text(); }

void DocumentBodyPlaceholder::showState(const DocumentState& state) {
    // Skips relabelling when same reports the document unchanged from the one last shown; the
    // template label is then left as it is too.
    if (same(state.document(), shownDocument_)) return;
    shownDocument_ = state.document();
    title_->setText(qs(documentDisplayTitle(state)));
    std::string_view templateName = state.templ() ? (*state.templ())["name"].str() : std::string_view();
    // Without a template name the label is emptied rather than showing the prefix alone.
    templateName_->setText(templateName.empty() ? QString() : QStringLiteral("テンプレート: ") + qs(templateName));
}

}  // namespace quild::shell::views::testing
