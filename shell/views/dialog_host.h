#pragma once
// Shows the one dialog the UiStore names, or none. Each dialog kind has a factory that builds its
// frame over the host widget and wires its own closing. A request that no factory shows (a kind
// without one, or a record that is not there) is withdrawn from the store at once.
// The editing dialogs register themselves here as they arrive.
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

#include "core/store/ui_store.h"
#include "dialogs/modal_frame.h"
#include "shell/views/shell_context.h"

namespace quild::shell::views {

class DialogHost {
public:
    using Factory = std::function<dialogs::ModalFrame*(const DialogRequest& request, ShellContext& context,
                                                       QWidget* host)>;

    // Knows "help" and "theme-settings" from the start.
    DialogHost(QWidget* host, ShellContext& context);
    ~DialogHost();
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

    // A factory may answer null: the request names nothing it can show.
    void registerDialog(DialogKind kind, Factory factory);

    // Brings the shown dialog in line with the request: the same request keeps its dialog, any
    // other replaces it.
    void showRequest(const std::optional<DialogRequest>& request);

    // The frame shown, or null.
    dialogs::ModalFrame* current() const { return current_; }

private:
    void takeDown();
    void withdraw(const DialogRequest& request);

    QWidget* host_;
    ShellContext& context_;
    std::map<DialogKind, Factory> factories_;
    std::optional<DialogRequest> shownRequest_;
    QPointer<dialogs::ModalFrame> current_;
    QPointer<QWidget> focusBefore_;
};

}  // namespace quild::shell::views
