#include "app/editor_dialogs.h"

#include "dialogs/document_info_dialog.h"
#include "dialogs/group_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/item_dialog.h"
#include "dialogs/label_settings_dialog.h"
#include "dialogs/move_item_dialog.h"
#include "dialogs/theme_settings_dialog.h"
#include "shell/views/dialog_host.h"

namespace quild::app {

using shell::views::DialogHost;
using shell::views::Overlay;
using shell::views::ShellContext;

void registerDialogs(DialogHost& host) {
    host.registerDialog(DialogKind::Help, [](const DialogRequest&, ShellContext& ctx, QWidget* over) -> Overlay* {
        dialogs::ModalFrame* frame = dialogs::makeHelpDialog(over, ctx.appearance.state());
        QObject::connect(frame, &dialogs::ModalFrame::closeRequested, frame, [&ui = ctx.ui] { ui.closeDialog(); });
        return frame;
    });
    host.registerDialog(DialogKind::ThemeSettings, [](const DialogRequest&, ShellContext& ctx, QWidget* over) -> Overlay* {
        return new dialogs::ThemeSettingsDialog(over, ctx.appearance, [&ui = ctx.ui] { ui.closeDialog(); });
    });
    for (DialogKind kind : {DialogKind::GroupAdd, DialogKind::GroupEdit, DialogKind::ChildAdd, DialogKind::ChildEdit}) {
        host.registerDialog(kind, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) -> Overlay* {
            return dialogs::GroupDialog::create(over, ctx.documents, ctx.ui, request);
        });
    }
    host.registerDialog(DialogKind::ItemEdit, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) -> Overlay* {
        auto confirm = [&native = ctx.native](const QString& question) {
            return native.askYesNo(question.toStdString());
        };
        return dialogs::ItemDialog::create(over, ctx.documents, ctx.ui, request, confirm);
    });
    host.registerDialog(DialogKind::ItemMove, [](const DialogRequest& request, ShellContext& ctx, QWidget* over) -> Overlay* {
        return dialogs::MoveItemDialog::create(over, ctx.documents, ctx.ui, request);
    });
    host.registerDialog(DialogKind::DocInfo, [](const DialogRequest&, ShellContext& ctx, QWidget* over) -> Overlay* {
        return dialogs::DocumentInfoDialog::create(over, ctx.documents, ctx.ui);
    });
    host.registerDialog(DialogKind::Labels, [](const DialogRequest&, ShellContext& ctx, QWidget* over) -> Overlay* {
        return dialogs::LabelSettingsDialog::create(over, ctx.documents, ctx.ui);
    });
}

}  // namespace quild::app
