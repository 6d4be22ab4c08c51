/*
 * Shows the open document's title and template name in labels that follow the DocumentStore.
 * showState skips the update while the document value is the same one it last showed.
 */
#include "shell/views/document_body_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/appearance/design_tokens.h"
#include "shell/appearance/qt_text.h"
#include "shell/file_lifecycle.h"

namespace quild::shell::views {

namespace {

namespace size = appearance::size;

}  // namespace

std::string documentDisplayTitle(const DocumentState& state) {
    // The report title is tried first, then the information field; each is trimmed, so a title of
    // only spaces falls through to the next.
    for (std::string_view candidate : {trimWhiteSpace(state.document["report_title"].str()),
                                       trimWhiteSpace(json::at(state.document, {"doc_meta", "タイトル"}).str())})
        if (!candidate.empty()) return std::string(candidate);
    if (state.templ) {
        // The template name is used untrimmed, and only when it is not empty.
        std::string_view name = (*state.templ)["name"].str();
        if (!name.empty()) return std::string(name);
    }
    return "（無題）";
}

DocumentBodyPlaceholder::DocumentBodyPlaceholder(DocumentStore& documents, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentPlaceholder"));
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

    subscription_ = documents.subscribe([this](const DocumentState&, const DocumentState& after) { showState(after); });
    // This fills the labels from the current state right away, without waiting for a change.
    showState(documents.state());
}

QString DocumentBodyPlaceholder::titleText() const { return title_->text(); }

void DocumentBodyPlaceholder::showState(const DocumentState& state) {
    if (same(state.document, shownDocument_)) return;
    shownDocument_ = state.document;
    title_->setText(qs(documentDisplayTitle(state)));
    std::string_view templateName = state.templ ? (*state.templ)["name"].str() : std::string_view();
    // With no template, or an empty name, the label is cleared rather than left showing a bare
    // "テンプレート: ".
    templateName_->setText(templateName.empty() ? QString() : QStringLiteral("テンプレート: ") + qs(templateName));
}

}  // namespace quild::shell::views
