/*
 * Maps each dialog kind to a factory that builds its overlay over a given widget from the shell
 * context and the request. Most factories pass the document store and UI store to a dialog's
 * create function, while help and theme settings close themselves through the UI store's
 * closeDialog. The four group kinds share one factory and differ only in the request handed to
 * GroupDialog::create. Only the add-document factory needs the file lifecycle, so it is built
 * inside editorDialogs, where lifecycle is in scope.
 */
#include "app/editor_wiring.h"

#include "dialogs/document_info_dialog.h"
#include "dialogs/group_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/item_dialog.h"
#include "dialogs/label_settings_dialog.h"
#include "dialogs/move_item_dialog.h"
#include "dialogs/theme_settings_dialog.h"
#include "trace/add_document_dialog.h"
#include "trace/duplicate_document_dialog.h"

namespace quild::app {

using shell::views::DialogFactory;
using shell::views::Overlay;
using shell::views::ShellContext;

namespace {

Overlay* help(const DialogRequest&, ShellContext& ctx, QWidget* over) {
    dialogs::ModalFrame* frame = dialogs::makeHelpDialog(over, ctx.appearance.state());
    // The frame is the connection's context object, so the connection ends when the frame is
    // destroyed. The UI store is captured by reference and must outlive the frame.
    QObject::connect(frame, &dialogs::ModalFrame::closeRequested, frame, [&ui = ctx.ui] { ui.closeDialog(); });
    return frame;
}

Overlay* themeSettings(const DialogRequest&, ShellContext& ctx, QWidget* over) {
    return new dialogs::ThemeSettingsDialog(over, ctx.appearance, [&ui = ctx.ui] { ui.closeDialog(); });
}

Overlay* group(const DialogRequest& request, ShellContext& ctx, QWidget* over) {
    return dialogs::GroupDialog::create(over, ctx.documents, ctx.ui, request);
}

Overlay* item(const DialogRequest& request, ShellContext& ctx, QWidget* over) {
    // The item dialog's confirmation questions go to the native yes/no prompt after conversion
    // from QString to std::string, and the answer returns to the dialog.
    auto confirm = [&native = ctx.native](const QString& question) { return native.askYesNo(question.toStdString()); };
    return dialogs::ItemDialog::create(over, ctx.documents, ctx.ui, request, confirm);
}

Overlay* moveItem(const DialogRequest& request, ShellContext& ctx, QWidget* over) {
    return dialogs::MoveItemDialog::create(over, ctx.documents, ctx.ui, request);
}

Overlay* documentInfo(const DialogRequest&, ShellContext& ctx, QWidget* over) {
    return dialogs::DocumentInfoDialog::create(over, ctx.documents, ctx.ui);
}

Overlay* labels(const DialogRequest&, ShellContext& ctx, QWidget* over) {
    return dialogs::LabelSettingsDialog::create(over, ctx.documents, ctx.ui);
}

Overlay* duplicateDocument(const DialogRequest&, ShellContext& ctx, QWidget* over) {
    return trace::DuplicateDocumentDialog::create(over, ctx);
}

}  // namespace

shell::views::DialogTable editorDialogs(shell::FileLifecycle& lifecycle) {
    // Captures lifecycle by reference, so the returned table must not be used after lifecycle is
    // gone.
    DialogFactory addDocument = [&lifecycle](const DialogRequest&, ShellContext& ctx, QWidget* over) -> Overlay* {
        return trace::AddDocumentDialog::create(over, ctx, lifecycle);
    };
    return {
        {DialogKind::Help, help},
        {DialogKind::ThemeSettings, themeSettings},
        {DialogKind::GroupAdd, group},
        {DialogKind::GroupEdit, group},
        {DialogKind::ChildAdd, group},
        {DialogKind::ChildEdit, group},
        {DialogKind::ItemEdit, item},
        {DialogKind::ItemMove, moveItem},
        {DialogKind::DocInfo, documentInfo},
        {DialogKind::Labels, labels},
        {DialogKind::ProjectAddDoc, std::move(addDocument)},
        {DialogKind::ProjectDupDoc, duplicateDocument},
    };
}

}  // namespace quild::app
