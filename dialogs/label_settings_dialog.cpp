/*
 * Builds the label settings dialog. create requires an open document and template; the constructor
 * loads rows_ from initialLabelRows, and buildBody lays them out in a grid, pushing inputs_ and
 * resets_ in the same order, so index r means the same field in all three vectors. Typing writes
 * straight into rows_; the reset and clear buttons go through setRowText, which updates the row
 * and its box together. submit turns all rows into one document patch and closes in the same call.
 */
#include "dialogs/label_settings_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/field_widget.h"
#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// The body never gets narrower than this.
constexpr int kMinContentWidth = 420;

}  // namespace

LabelSettingsDialog* LabelSettingsDialog::create(QWidget* host, DocumentStore& documents, UiStore& ui) {
    const DocumentState& state = documents.state();
    if (!state.hasDocument() || !state.templ()) return nullptr;
    return new LabelSettingsDialog(host, documents, ui);
}

LabelSettingsDialog::LabelSettingsDialog(QWidget* host, DocumentStore& documents, UiStore& ui)
    : ModalFrame(host, {.title = QStringLiteral("ラベル設定（列見出しの上書き）"),
                        .hasSubmit = true,
                        .submitLabel = QStringLiteral("適用"),
                        .wide = true}),
      documents_(documents),
      ui_(ui),
      rows_(initialLabelRows(documents.state().document(), *documents.state().templ())) {
    setObjectName(QStringLiteral("labelSettingsDialog"));
    buildBody();
    // With no rows there is no box, and no initial focus is set.
    if (!inputs_.empty()) setInitialFocus(inputs_.front());
    connect(this, &ModalFrame::closeRequested, this, [this] { ui_.closeDialog(); });
    connect(this, &ModalFrame::submitRequested, this, &LabelSettingsDialog::submit);
}

void LabelSettingsDialog::buildBody() {
    QWidget* content = body();
    content->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Key, template caption, override box, reset button: one line per field.
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(ap::size::space3);
    grid->setVerticalSpacing(ap::size::space2);
    // Column 2, the override box, takes all spare width.
    grid->setColumnStretch(2, 1);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const LabelRow& row = rows_[r];
        auto* key = new QLabel(qs(row.key), content);
        key->setTextFormat(Qt::PlainText);
        key->setFont(ap::monospaceFont(ap::size::fsSm));
        key->setObjectName(QStringLiteral("labelKey"));
        QLabel* templateLabel = captionLabel(QStringLiteral("テンプレート: ") + qs(row.templateLabel), content);
        auto* input = new QLineEdit(qs(row.text), content);
        // An empty box shows the template's caption as its placeholder.
        input->setPlaceholderText(qs(row.templateLabel));
        input->setAccessibleName(qs(row.key));
        input->setMinimumWidth(160);
        // textEdited fires only on user typing, not on setText, so setRowText writes rows_ itself.
        // The index r stays valid because rows_ is never resized after this.
        connect(input, &QLineEdit::textEdited, this, [this, r](const QString& text) { rows_[r].text = text.toStdString(); });
        auto* reset = new QPushButton(QStringLiteral("既定に戻す"), content);
        reset->setAccessibleDescription(qs(row.key));
        // Resetting means empty text, which stores no override.
        connect(reset, &QPushButton::clicked, this, [this, r] { setRowText(r, QString()); });
        const int line = int(r);
        grid->addWidget(key, line, 0);
        grid->addWidget(templateLabel, line, 1);
        grid->addWidget(input, line, 2);
        grid->addWidget(reset, line, 3);
        // The same index r links each box and button to rows_[r].
        inputs_.push_back(input);
        resets_.push_back(reset);
    }
    column->addLayout(grid);
    column->addSpacing(ap::size::space3);
    column->addWidget(hintLabel(QStringLiteral("空欄またはテンプレート既定と同じ値は保存されません（上書きなし）。"), content));
    column->addSpacing(ap::size::space2);
    clearAll_ = new QPushButton(QStringLiteral("すべてクリア"), content);
    connect(clearAll_, &QPushButton::clicked, this, [this] {
        // Every row goes through setRowText, so rows_ and the boxes stay equal.
        for (std::size_t r = 0; r < rows_.size(); ++r) setRowText(r, QString());
    });
    column->addWidget(clearAll_, 0, Qt::AlignLeft);
}

void LabelSettingsDialog::setRowText(std::size_t row, const QString& text) {
    // Row and box are set together, because setText does not fire textEdited.
    rows_[row].text = text.toStdString();
    inputs_[row]->setText(text);
}

void LabelSettingsDialog::submit() {
    // The document's change and the dialog's closing are one step.
    documents_.patchDocument(labelSettingsPatch(rows_), std::nullopt, {.ui = {.closeDialog = true}});
}

}  // namespace quild::dialogs
