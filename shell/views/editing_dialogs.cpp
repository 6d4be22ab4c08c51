/*
 * Registers one factory per editing DialogKind with the dialog host. Each factory gets the
 * request, the shell context and the widget to open over, and hands the context's document store
 * and UI state to that dialog's create function. Only the item dialog gets more: a confirmation
 * callback.
 */
#include "shell/views/editing_dialogs.h"

#include "dialogs/document_info_dialog.h"
#include "dialogs/group_dialog.h"
#include "dialogs/item_dialog.h"
#include "dialogs/label_settings_dialog.h"
#include "dialogs/move_item_dialog.h"
#include "shell/views/dialog_host.h"

namespace quild::shell::views {

void registerEditingDialogs(DialogHost& host) {
    // All four group kinds share this one factory, and the lambda captures nothing, so
    // GroupDialog::create learns which kind it is serving only from the request.
    for (DialogKind kind : {DialogKind::GroupAdd, DialogKind::GroupEdit, DialogKind::ChildAdd, DialogKind::ChildEdit}) {
        host.registerDialog(kind, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) {
            return dialogs::GroupDialog::create(over, ctx.documents, ctx.ui, request);
        });
    }
    host.registerDialog(DialogKind::ItemEdit, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) {
        // Yes/no questions from the item dialog go to the native prompt as std::string; the lambda
        // holds a reference to ctx.native, not a copy.
        auto confirm = [&native = ctx.native](const QString& question) {
            return native.askYesNo(question.toStdString());
        };
        return dialogs::ItemDialog::create(over, ctx.documents, ctx.ui, request, confirm);
    });
    host.registerDialog(DialogKind::ItemMove, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) {
        return dialogs::MoveItemDialog::create(over, ctx.documents, ctx.ui, request);
    });
    // These two factories ignore the request and are built from the store and UI alone.
    host.registerDialog(DialogKind::DocInfo, [](const DialogRequest&, ShellContext& ctx, QWidget* over) {
        return dialogs::DocumentInfoDialog::create(over, ctx.documents, ctx.ui);
    });
    host.registerDialog(DialogKind::Labels, [](const DialogRequest&, ShellContext& ctx, QWidget* over) {
        return dialogs::LabelSettingsDialog::create(over, ctx.documents, ctx.ui);
    });
}

}  // namespace quild::shell::views
