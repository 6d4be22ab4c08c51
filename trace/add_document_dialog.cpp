/*
 * A modal dialog that fills the project's empty document slots. A slot can be filled from a blank
 * template, from an imported Excel book or CSV sheet, or by importing an existing JSON file. The
 * constructor offers only slots whose document is null; if none are, it shows a single hint
 * instead of the button grids. Both slot handlers ask before replacing a slot whose entry is taken
 * but unloaded. The sheet and JSON handlers close the dialog once they finish, fail or report;
 * addEmpty does not.
 */
#include "trace/add_document_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/interchange/sheet_import.h"
#include "core/model/document_model.h"
#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "dialogs/field_widget.h"
#include "shell/views/icons.h"
#include "trace/slot_choice.h"

namespace quild::trace {

namespace {

// The slot's label, marked when the project file holds an unreadable entry there.
QString missingSlotText(const DocumentState& state, SlotKey slot) {
    const QString label = qs(slotLabel(slot));
    return state.workspace.slotTaken(slot) ? label + QStringLiteral("（上書き）") : label;
}

}  // namespace

AddDocumentDialog* AddDocumentDialog::create(QWidget* host, shell::views::ShellContext& context,
                                             shell::FileLifecycle& lifecycle) {
    // Without a project no dialog is built, so callers must handle the nullptr.
    if (!context.documents.state().hasProject()) return nullptr;
    return new AddDocumentDialog(host, context, lifecycle);
}

AddDocumentDialog::AddDocumentDialog(QWidget* host, shell::views::ShellContext& context,
                                     shell::FileLifecycle& lifecycle)
    : ModalFrame(host, {.title = QStringLiteral("文書を追加（タブ追加）"), .closeLabel = QStringLiteral("閉じる")}),
      context_(context),
      lifecycle_(lifecycle) {
    setObjectName(QStringLiteral("addDocumentDialog"));
    QWidget* content = body();
    QVBoxLayout* column = slotDialogColumn(content);

    const DocumentState& state = context_.documents.state();
    std::vector<SlotChoice> missing;
    // Choices follow kSlotOrder. A slot the project file names but could not load still has a null
    // document, so it is offered here, with the suffix from missingSlotText.
    for (SlotKey slot : kSlotOrder)
        if (state.workspace.slotDocument(slot).isNull()) missing.push_back({slot, missingSlotText(state, slot)});
    if (missing.empty()) {
        column->addWidget(dialogs::hintLabel(
            QStringLiteral("要件定義・基本設計・詳細設計・課題管理表のすべてが揃っています。"), content));
    } else {
        column->addWidget(dialogs::sectionSeparator(QStringLiteral("空のテンプレートから追加"), content));
        // Both grids take the same missing list, two buttons per row. Only slotButtons_ is used
        // again, to pick the initial focus.
        column->addWidget(slotButtonGrid(missing, 2, "file-plus", [this](SlotKey slot) { addEmpty(slot); }, slotButtons_,
                                         content));
        column->addWidget(dialogs::sectionSeparator(QStringLiteral("Excelから取り込み…"), content));
        column->addWidget(slotButtonGrid(missing, 2, "file-spreadsheet", [this](SlotKey slot) { importSheet(slot); },
                                         sheetButtons_, content));
        column->addWidget(dialogs::hintLabel(
            QStringLiteral("Excel ブック (.xlsx) か CSV の表を、そのタブのテンプレートの文書にします。項目名の並ぶ行が"
                           "見出し、以降の 1 行が 1 項目です。元ファイルはそのまま残ります。"),
            content));
    }

    column->addWidget(dialogs::sectionSeparator(QStringLiteral("既存ファイルから追加"), content));
    import_ = new QPushButton(QStringLiteral("既存JSONを取り込んで追加…"), content);
    import_->setProperty("variant", "accent");
    import_->setCursor(Qt::PointingHandCursor);
    import_->setIcon(shell::views::icon(
        "file-input", appearance::color(appearance::activeColors(), appearance::ColorToken::OnAccent), 16));
    connect(import_, &QPushButton::clicked, this, &AddDocumentDialog::importFile);
    column->addWidget(import_, 0, Qt::AlignLeft);
    column->addWidget(dialogs::hintLabel(
        QStringLiteral("取り込んだ .json はテンプレート種別から該当タブへ追加されます（既存タブは上書き確認）。"
                       "元ファイルはそのまま残ります。"),
        content));

    // When every slot is filled, no grid exists and slotButtons_ stays empty, so focus falls to
    // the JSON import button.
    setInitialFocus(slotButtons_.empty() ? import_ : slotButtons_.front());
    // The frame's own close button ends the dialog through the UI store, the same way the handlers
    // close it.
    connect(this, &ModalFrame::closeRequested, this, [this] { context_.ui.closeDialog(); });
}

void AddDocumentDialog::addEmpty(SlotKey slot) {
    shell::NativeOps& native = context_.native;
    // A null template ends the call with nothing added.
    const json::Value* templ = slotTemplateOrTell(slot, native);
    if (!templ) return;
    const DocumentState& state = context_.documents.state();
    // The question is asked only when the slot is taken; declining leaves the document and the
    // dialog unchanged.
    if (state.workspace.slotTaken(slot) &&
        !native.askYesNo("「" + std::string(slotLabel(slot)) +
                         "」はプロジェクトファイルにありますが読み込めませんでした。空の文書で置き換えますか？"))
        return;
    context_.documents.addSlotDocument(slot, blankDocument(*templ));
}

void AddDocumentDialog::importSheet(SlotKey slot) {
    // Putting the document may replace this dialog's request in the store; only what outlives it is
    // used after.
    shell::NativeOps& native = context_.native;
    UiStore& ui = context_.ui;
    DocumentStore& documents = context_.documents;
    const json::Value* templ = slotTemplateOrTell(slot, native);
    if (!templ) return;
    if (documents.state().workspace.slotTaken(slot) &&
        !native.askYesNo("「" + std::string(slotLabel(slot)) +
                         "」はプロジェクトファイルにありますが読み込めませんでした。取り込む文書で置き換えますか？"))
        return;
    // Cancelling the file picker returns with the dialog still open. The read and import failures
    // below close it after their message.
    const auto path = native.openFileDialog({{"Excel ブック / CSV", {"xlsx", "csv"}}});
    if (!path) return;
    auto bytes = native.readFileBytes(*path);
    if (!bytes) {
        native.showMessage(shell::MessageKind::Error, "取り込みに失敗しました: " + bytes.error().message);
        ui.closeDialog();
        return;
    }
    // The bytes are moved into the importer. It also takes the path and the slot's template, and
    // returns the document with any warnings.
    auto imported = interchange::importSheetFile(std::move(bytes).value(), *path, *templ);
    if (!imported) {
        native.showMessage(shell::MessageKind::Error, "取り込みに失敗しました: " + imported.error().message);
        ui.closeDialog();
        return;
    }
    // The document is stored before the warnings are shown, so the warning message never blocks
    // the add.
    documents.addSlotDocument(slot, imported->document);
    if (!imported->warnings.empty())
        native.showMessage(shell::MessageKind::Warning, shell::joinLines(imported->warnings));
    ui.closeDialog();
}

void AddDocumentDialog::importFile() {
    // The import may replace this dialog's request in the store; only what outlives it is used after.
    shell::NativeOps& native = context_.native;
    UiStore& ui = context_.ui;
    // The lifecycle runs the whole JSON import, including any overwrite question; this handler
    // only reports the outcome.
    const shell::FileLifecycle::Opened outcome = lifecycle_.importDocumentIntoProject();
    if (!outcome)
        native.showMessage(shell::MessageKind::Error, "取り込みに失敗しました: " + outcome.error().message);
    else if (!outcome.value().warnings.empty())
        native.showMessage(shell::MessageKind::Warning, shell::joinLines(outcome.value().warnings));
    // The dialog closes on every outcome, through the UI store reference taken before the import.
    ui.closeDialog();
}

}  // namespace quild::trace
