#include "shell/views/dialog_host.h"

#include <QApplication>
#include <QMetaObject>

#include "dialogs/theme_settings_dialog.h"
#include "shell/views/help_dialog.h"

namespace quild::shell::views {

DialogHost::DialogHost(QWidget* host, ShellContext& context) : host_(host), context_(context) {
    registerDialog(DialogKind::Help, [](const DialogRequest&, ShellContext& ctx, QWidget* over) {
        dialogs::ModalFrame* frame = makeHelpDialog(over, ctx.appearance.state());
        QObject::connect(frame, &dialogs::ModalFrame::closeRequested, frame, [&ui = ctx.ui] { ui.closeDialog(); });
        return frame;
    });
    registerDialog(DialogKind::ThemeSettings, [](const DialogRequest&, ShellContext& ctx, QWidget* over) {
        return new dialogs::ThemeSettingsDialog(over, ctx.appearance, [&ui = ctx.ui] { ui.closeDialog(); });
    });
}

// The frame is a child of the host and goes with it.
DialogHost::~DialogHost() = default;

void DialogHost::registerDialog(DialogKind kind, Factory factory) { factories_[kind] = std::move(factory); }

void DialogHost::takeDown() {
    shownRequest_.reset();
    if (!current_) return;
    // The keyboard goes back where it was before the dialog, not to the next button in line.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == current_ || current_->isAncestorOf(focus)) {
        if (focusBefore_ && focusBefore_->isVisible())
            focusBefore_->setFocus(Qt::OtherFocusReason);
        else
            host_->setFocus(Qt::OtherFocusReason);
    }
    // The frame may be the one whose signal brought us here: let it finish first.
    current_->hide();
    current_->deleteLater();
    current_ = nullptr;
}

// A request that shows nothing must not stay in the store: the window's shortcuts stay off while
// a dialog is requested. It goes once the store has finished telling of it, and only if it is
// still the one in force.
void DialogHost::withdraw(const DialogRequest& request) {
    QMetaObject::invokeMethod(host_, [&ui = context_.ui, request] {
        if (ui.state().dialog == request) ui.closeDialog();
    }, Qt::QueuedConnection);
}

void DialogHost::showRequest(const std::optional<DialogRequest>& request) {
    if (request == shownRequest_ && (current_ || !request)) return;
    takeDown();
    if (!request) return;
    auto factory = factories_.find(request->kind);
    dialogs::ModalFrame* frame = factory == factories_.end() ? nullptr : factory->second(*request, context_, host_);
    if (!frame) {
        withdraw(*request);
        return;
    }
    shownRequest_ = request;
    current_ = frame;
    focusBefore_ = QApplication::focusWidget();
    frame->show();
}

}  // namespace quild::shell::views
