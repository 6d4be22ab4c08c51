#include "shell/views/dialog_host.h"

#include <QMetaObject>

namespace quild::shell::views {

DialogHost::DialogHost(QWidget* host, ShellContext& context, DialogTable dialogs)
    : host_(host), context_(context), factories_(std::move(dialogs)) {}

// The dialog is a child of the host and goes with it.
DialogHost::~DialogHost() = default;

void DialogHost::takeDown() {
    shownRequest_.reset();
    if (!current_) return;
    // Hidden first, so that the keyboard goes back where it was before the dialog; the dialog may
    // be the one whose signal brought us here: it goes once that has finished.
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
    Overlay* dialog = nullptr;
    if (factory != factories_.end() && factory->second) dialog = factory->second(*request, context_, host_);
    if (!dialog) {
        withdraw(*request);
        return;
    }
    shownRequest_ = request;
    current_ = dialog;
    dialog->show();
}

}  // namespace quild::shell::views
