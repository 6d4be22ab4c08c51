/*
 * A modal dialog that edits a document's output and meta settings: title, paper, orientation, font
 * sizes, the optional body style and numbering separator, doc_meta fields, issue options and
 * revision history. Each control writes only into draft_ when the user changes it, and nothing
 * reaches the document until submit. submit passes the draft, the settings and the separator seen
 * at opening to documentInfoApply, and applies the result through applyDocumentInfo together with
 * closing the dialog. create returns null when there is no document or template, because the
 * constructor dereferences the template.
 */
#include "dialogs/document_info_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "dialogs/field_widget.h"
#include "dialogs/revision_history_editor.h"
#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

constexpr int kMinContentWidth = 420;

// Qt's toStdString gives UTF-8.
std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

PointsBox::PointsBox(int defaultPoints, QWidget* parent) : QLineEdit(parent), defaultPoints_(defaultPoints) {
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void PointsBox::keyPressEvent(QKeyEvent* event) {
    // Up adds a point and Down takes one away; every other key goes to QLineEdit.
    const int step = event->key() == Qt::Key_Up ? 1 : event->key() == Qt::Key_Down ? -1 : 0;
    if (!step) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    const std::optional<int> points = fontSizeFromText(utf8(text()));
    // Text that does not parse as a size jumps to the row's default without a step; otherwise the
    // value is clamped, so Up at kMaxFontPoints stays there. For example, "11" with Up gives 12.
    const int next = std::clamp(points ? *points + step : defaultPoints_, kMinFontPoints, kMaxFontPoints);
    // Through the undo stack of the box, and told like typing.
    selectAll();
    // Replacing the selection with insert, not setText, keeps the change on the box's undo stack
    // and lets it reach the textEdited handler like typed text.
    insert(QString::number(next));
}

DocumentInfoDialog* DocumentInfoDialog::create(QWidget* host, DocumentStore& documents, UiStore& ui) {
    const DocumentState& state = documents.state();
    if (!state.hasDocument() || !state.templ()) return nullptr;
    return new DocumentInfoDialog(host, documents, ui);
}

DocumentInfoDialog::DocumentInfoDialog(QWidget* host, DocumentStore& documents, UiStore& ui)
    : ModalFrame(host, {.title = QStringLiteral("文書情報"),
                        .hasSubmit = true,
                        .submitLabel = QStringLiteral("適用"),
                        .wide = true}),
      documents_(documents),
      ui_(ui),
      settings_(documentInfoSettings(*documents.state().templ())),
      draft_(initialDocumentInfoDraft(documents.state().document(), *documents.state().templ())),
      openedSeparator_(draft_.separator) {
    setObjectName(QStringLiteral("documentInfoDialog"));
    buildBody();
    // titleBox reads title_, so buildBody must run before this call.
    setInitialFocus(titleBox());
    connect(this, &ModalFrame::closeRequested, this, [this] { ui_.closeDialog(); });
    connect(this, &ModalFrame::submitRequested, this, &DocumentInfoDialog::submit);
}

QLineEdit* DocumentInfoDialog::titleBox() const { return qobject_cast<QLineEdit*>(title_->control()); }

void DocumentInfoDialog::buildBody() {
    QWidget* content = body();
    content->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const Value& templ = *documents_.state().templ();

    title_ = new FieldWidget(plainField("report_title", QStringLiteral("レポートタイトル")), qs(draft_.reportTitle),
                             [this](const QString& text) { draft_.reportTitle = utf8(text); }, content);
    column->addWidget(title_);

    column->addWidget(sectionSeparator(QStringLiteral("出力レイアウト"), content));
    QLabel* paperCaption = captionLabel(QStringLiteral("用紙サイズ"), content);
    column->addWidget(paperCaption);
    column->addSpacing(ap::size::space1);
    paper_ = new SelectBox(content);
    paper_->addItem(QStringLiteral("A4"), QStringLiteral("a4"));
    paper_->addItem(QStringLiteral("A3"), QStringLiteral("a3"));
    // Any value other than "a3" shows as A4. The draft keeps its stored value until the user picks
    // an item.
    paper_->setCurrentIndex(draft_.paperSize == "a3" ? 1 : 0);
    paper_->setAccessibleName(paperCaption->text());
    paperCaption->setBuddy(paper_);
    // activated fires only on the user's choice, so setCurrentIndex above writes nothing to the
    // draft.
    connect(paper_, &QComboBox::activated, this,
            [this](int index) { draft_.paperSize = utf8(paper_->itemData(index).toString()); });
    column->addWidget(paper_, 0, Qt::AlignLeft);
    column->addSpacing(ap::size::space3);

    orientation_ = new ChoiceBlock(QStringLiteral("向き"),
                                   {{QStringLiteral("landscape"), QStringLiteral("横")},
                                    {QStringLiteral("portrait"), QStringLiteral("縦")}},
                                   qs(draft_.orientation),
                                   [this](const QString& value) { draft_.orientation = utf8(value); }, content);
    column->addWidget(orientation_);

    // The four sizes side by side in two columns of caption and box.
    column->addWidget(captionLabel(QStringLiteral("文字サイズ（pt）"), content));
    column->addSpacing(ap::size::space1);
    auto* sizes = new QGridLayout();
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setHorizontalSpacing(ap::size::space3);
    sizes->setVerticalSpacing(ap::size::space2);
    // The rows fill a two-column grid: r = 3 goes to grid row 1, with its label in column 2 and
    // its box in column 3. Stretch goes to the box columns 1 and 3.
    for (std::size_t r = 0; r < kFontSizeRows.size(); ++r) {
        const FontSizeRow& row = kFontSizeRows[r];
        auto* label = new QLabel(qs(row.caption), content);
        label->setTextFormat(Qt::PlainText);
        auto* box = new PointsBox(row.defaultPoints, content);
        box->setObjectName(QStringLiteral("fontSize_") + qs(row.key));
        box->setText(qs(draft_.fontSizes[r]));
        box->setPlaceholderText(qs(fontSizePlaceholder(row)));
        box->setAccessibleName(label->text());
        box->setToolTip(QStringLiteral("%1〜%2 pt").arg(kMinFontPoints).arg(kMaxFontPoints));
        box->setMaximumWidth(96);
        label->setBuddy(box);
        // textEdited, unlike textChanged, does not fire for setText above, so the draft changes
        // only on edits; fontSizes[r] matches kFontSizeRows[r].
        connect(box, &QLineEdit::textEdited, this, [this, r](const QString& text) { draft_.fontSizes[r] = utf8(text); });
        fontSizes_[r] = box;
        const int gridRow = int(r / 2), gridColumn = int(r % 2) * 2;
        sizes->addWidget(label, gridRow, gridColumn);
        sizes->addWidget(box, gridRow, gridColumn + 1);
    }
    sizes->setColumnStretch(1, 1);
    sizes->setColumnStretch(3, 1);
    column->addLayout(sizes);
    column->addSpacing(ap::size::space2);
    fontHint_ = hintLabel(qs(fontSizeHint()), content);
    fontHint_->setContentsMargins(0, 0, 0, ap::size::space3);
    column->addWidget(fontHint_);

    if (settings_.bodyStyleOffered) {
        bodyStyle_ = new ChoiceBlock(QStringLiteral("本文の出力方式"),
                                     {{QStringLiteral("table"), QStringLiteral("表形式（ラベル｜値の表）")},
                                      {QStringLiteral("prose"), QStringLiteral("文章段落（ラベルなしの本文）")}},
                                     qs(draft_.bodyStyle),
                                     [this](const QString& value) { draft_.bodyStyle = utf8(value); }, content);
        column->addWidget(bodyStyle_);
        bodyStyleHint_ = hintLabel(qs(settings_.bodyStyleHint), content);
        bodyStyleHint_->setContentsMargins(0, 0, 0, ap::size::space3);
        column->addWidget(bodyStyleHint_);
    }

    if (settings_.separatorOffered) {
        separator_ = new ChoiceBlock(QStringLiteral("採番区切り文字"),
                                     {{QStringLiteral("-"), QStringLiteral("ハイフン（3-1 / 3-2-1）")},
                                      {QStringLiteral("."), QStringLiteral("ピリオド（3.1 / 3.2.1）")}},
                                     qs(draft_.separator),
                                     [this](const QString& value) { draft_.separator = utf8(value); }, content);
        column->addWidget(separator_);
        QLabel* hint = hintLabel(QStringLiteral("変更すると全アイテム・表番号を振り直します（略式＋連番は対象外）。"),
                                 content);
        hint->setContentsMargins(0, 0, 0, ap::size::space3);
        column->addWidget(hint);
    }

    column->addWidget(sectionSeparator(QStringLiteral("文書メタ情報"), content));
    for (const Value& field : templ["doc_meta_fields"].items()) {
        // Fields without a string key get no widget.
        if (!field["key"].isString()) continue;
        const std::string key(field["key"].str());
        auto* widget = new FieldWidget(field, valueText(draft_.docMeta[key]),
                                       [this, key](const QString& text) {
                                           // set's result replaces docMeta, keyed by the field's
                                           // own key.
                                           draft_.docMeta = draft_.docMeta.set(key, Value(utf8(text)));
                                       },
                                       content);
        metaFields_.push_back(widget);
        column->addWidget(widget);
    }
    buildIssueSection(content, column);
}

// How the document is issued: its identification, the Word file's cover, list of figures and
// look, and the revision history. All of it lives in doc_meta but the history.
void DocumentInfoDialog::buildIssueSection(QWidget* content, QVBoxLayout* column) {
    const Value& templ = *documents_.state().templ();
    column->addWidget(sectionSeparator(QStringLiteral("発行情報"), content));
    for (const Value& field : issueTextFields(templ)) {
        const std::string key(field["key"].str());
        auto* widget = new FieldWidget(field, valueText(draft_.docMeta[key]),
                                       [this, key](const QString& text) {
                                           draft_.docMeta = draft_.docMeta.set(key, Value(utf8(text)));
                                       },
                                       content);
        issueFields_.push_back(widget);
        column->addWidget(widget);
    }
    // The checkboxes and look start from what the document and template give now, not from the
    // draft.
    const DocumentIssue issue = readDocumentIssue(documents_.state().document(), templ);
    cover_ = optionBox(QStringLiteral("表紙を付ける（承認欄つき）"), kCoverKey, issue.cover, content);
    column->addWidget(cover_);
    figureList_ = optionBox(QStringLiteral("図表目次を付ける"), kFigureListKey, issue.figureList, content);
    column->addWidget(figureList_);
    column->addSpacing(ap::size::space3);
    look_ = new ChoiceBlock(QStringLiteral("体裁"),
                            {{qs(kLookStandard), QStringLiteral("標準")},
                             {qs(kLookFormal), QStringLiteral("書式重視（色帯なし・灰色の見出し行・日付は 2026/12/01）")}},
                            qs(issue.formal ? kLookFormal : kLookStandard),
                            [this](const QString& value) {
                                // The look is written into doc_meta only when the user picks one,
                                // so an untouched dialog leaves kLookKey as it was.
                                draft_.docMeta = draft_.docMeta.set(kLookKey, Value(utf8(value)));
                            },
                            content, ChoiceBlock::Arrangement::Stacked);
    column->addWidget(look_);

    column->addWidget(sectionSeparator(QStringLiteral("改訂履歴"), content));
    // Each change replaces the whole revision list in the draft.
    revisions_ = new RevisionHistoryEditor(draft_.revisions,
                                           [this](const std::vector<RevisionEntry>& entries) { draft_.revisions = entries; },
                                           content);
    column->addWidget(revisions_);
}

// A Word option stored in doc_meta as 付ける / 付けない; nothing is written until it is toggled, so
// an untouched document keeps its template's default.
QCheckBox* DocumentInfoDialog::optionBox(const QString& caption, std::string_view key, bool checked, QWidget* content) {
    auto* box = new QCheckBox(caption, content);
    box->setChecked(checked);
    const std::string stored(key);
    connect(box, &QCheckBox::toggled, this, [this, stored](bool on) {
        draft_.docMeta = draft_.docMeta.set(stored, Value(on ? kWith : kWithout));
    });
    return box;
}

void DocumentInfoDialog::submit() {
    // The document's change and the dialog's closing are one step.
    applyDocumentInfo(documents_, documentInfoApply(settings_, draft_, openedSeparator_),
                      {.ui = {.closeDialog = true}});
}

}  // namespace quild::dialogs
