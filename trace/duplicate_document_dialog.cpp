/*
 * Dialog that copies the active design document's skeleton into another design slot. create
 * returns no dialog without a project. The constructor either shows only a hint, when the active
 * slot is not a filled design slot, or lists one button per other design slot, each wired to
 * copyTo. copyTo resolves the target's template, asks before replacing a taken slot, and hands the
 * copy to addSkeletonCopy on the document store.
 */
#include "trace/duplicate_document_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/trace/project_documents.h"
#include "core/trace/trace_edits.h"
#include "appearance/qt_text.h"
#include "dialogs/field_widget.h"
#include "trace/slot_choice.h"

namespace quild::trace {

DuplicateDocumentDialog* DuplicateDocumentDialog::create(QWidget* host, shell::views::ShellContext& context) {
    if (!context.documents.state().hasProject()) return nullptr;
    return new DuplicateDocumentDialog(host, context);
}

DuplicateDocumentDialog::DuplicateDocumentDialog(QWidget* host, shell::views::ShellContext& context)
    : ModalFrame(host, {.title = QStringLiteral("この文書を複製して別種別を作成"), .closeLabel = QStringLiteral("閉じる")}),
      context_(context) {
    setObjectName(QStringLiteral("duplicateDocumentDialog"));
    QWidget* content = body();
    QVBoxLayout* column = slotDialogColumn(content);
    // The close button asks the UI store to close the dialog instead of closing the frame
    // directly.
    connect(this, &ModalFrame::closeRequested, this, [this] { context_.ui.closeDialog(); });

    const DocumentState& state = context_.documents.state();
    const std::optional<SlotKey> active = state.activeSlot();
    // In this case source_ stays empty and no buttons are made, so copyTo does nothing and
    // targetButtons stays empty.
    if (!active || !isDesignSlot(*active) || state.workspace.slotDocument(*active).isNull()) {
        column->addWidget(dialogs::hintLabel(
            QStringLiteral("複製元が設計書系（要件/基本/詳細）ではないため複製できません。"), content));
        return;
    }
    source_ = active;

    std::vector<SlotChoice> targets;
    // The targets follow designSlots order, skipping the source itself.
    for (SlotKey target : designSlots()) {
        if (target == *source_) continue;
        QString text = qs(slotLabel(target));
        // Each label is annotated: a taken slot gets an overwrite mark, and a slot downstream of
        // the source gets a link mark.
        if (state.workspace.slotTaken(target)) text += QStringLiteral("（上書き）");
        if (isDownstreamSlot(*source_, target)) text += QStringLiteral("（リンク付与）");
        targets.push_back({target, text});
    }
    column->addWidget(dialogs::sectionSeparator(
        QStringLiteral("「") + qs(slotLabel(*source_)) + QStringLiteral("」の骨子を複製 → 作成先を選択"), content));
    // slotButtonGrid fills targetButtons_ with one button per target, each calling copyTo with its
    // slot.
    column->addWidget(
        slotButtonGrid(targets, 1, "arrow-right", [this](SlotKey target) { copyTo(target); }, targetButtons_, content));
    column->addWidget(dialogs::hintLabel(
        QStringLiteral("グループ・中項目・小項目の構成と各項目の見出し（タイトル）だけを複製します（本文・表・図は空）。 "
                       "下流方向（要件→基本→詳細）への複製では、各項目に複製元へのリンク（追跡性）を自動設定します。"),
        content));
    // Focus starts on the first target.
    setInitialFocus(targetButtons_.front());
}

void DuplicateDocumentDialog::copyTo(SlotKey target) {
    // Without a source there is nothing to copy.
    if (!source_) return;
    shell::NativeOps& native = context_.native;
    // Without a template for the target slot, the copy stops here.
    const json::Value* templ = slotTemplateOrTell(target, native);
    if (!templ) return;
    const DocumentState& state = context_.documents.state();
    // Declining leaves everything as it is, the dialog included.
    if (state.workspace.slotTaken(target) &&
        !native.askYesNo("「" + std::string(slotLabel(target)) + "」は既にあります。複製で上書きしますか？"))
        return;
    // One undo step; the store closes this dialog as the copy becomes the active document.
    const Result<SkeletonCopy> copy = addSkeletonCopy(context_.documents, *source_, *templ, target);
    // On failure the error is shown and the dialog stays open.
    if (!copy) native.showMessage(shell::MessageKind::Error, "複製できませんでした: " + copy.error().message);
}

}  // namespace quild::trace
