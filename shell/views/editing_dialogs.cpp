#include "shell/views/editing_dialogs.h"

#include <QMetaObject>

#include "dialogs/group_dialog.h"
#include "dialogs/item_dialog.h"
#include "dialogs/move_item_dialog.h"
#include "shell/views/dialog_host.h"

namespace quild::shell::views {

namespace {

// A frame, or, when the request named nothing that exists, none: the request is then withdrawn
// once the store has finished telling of it, so that no invisible dialog keeps the shortcuts off.
dialogs::ModalFrame* shownOrWithdrawn(dialogs::ModalFrame* frame, const DialogRequest& request, UiStore& ui,
                                      QWidget* host) {
    if (frame) return frame;
    QMetaObject::invokeMethod(host, [&ui, request] {
        if (ui.state().dialog == request) ui.closeDialog();
    }, Qt::QueuedConnection);
    return nullptr;
}

}  // namespace

void registerEditingDialogs(DialogHost& host) {
    for (DialogKind kind : {DialogKind::GroupAdd, DialogKind::GroupEdit, DialogKind::ChildAdd, DialogKind::ChildEdit}) {
        host.registerDialog(kind, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) {
            return shownOrWithdrawn(dialogs::GroupDialog::create(over, ctx.documents, ctx.ui, request), request,
                                    ctx.ui, over);
        });
    }
    host.registerDialog(DialogKind::ItemEdit, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) {
        auto confirm = [&native = ctx.native](const QString& question) {
            return native.askYesNo(question.toStdString());
        };
        return shownOrWithdrawn(dialogs::ItemDialog::create(over, ctx.documents, ctx.ui, request, confirm), request,
                                ctx.ui, over);
    });
    host.registerDialog(DialogKind::ItemMove, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) {
        return shownOrWithdrawn(dialogs::MoveItemDialog::create(over, ctx.documents, ctx.ui, request), request,
                                ctx.ui, over);
    });
}

}  // namespace quild::shell::views
