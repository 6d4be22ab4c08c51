#pragma once
// Shows the one dialog the UiStore names, or none. Each dialog kind has a factory that builds its
// overlay over the host widget and wires its own closing. A request that no factory shows (a kind
// without one, or a record that is not there) is withdrawn from the store at once. The program
// registers the dialogs when it builds the window; the host knows none of its own.
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

#include "core/store/ui_store.h"
#include "shell/views/overlay.h"
#include "shell/views/shell_context.h"

namespace quild::shell::views {

class DialogHost {
public:
    using Factory = std::function<Overlay*(const DialogRequest& request, ShellContext& context, QWidget* host)>;

    DialogHost(QWidget* host, ShellContext& context);
    ~DialogHost();
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

    // A factory may answer null: the request names nothing it can show.
    void registerDialog(DialogKind kind, Factory factory);

    // Brings the shown dialog in line with the request: the same request keeps its dialog, any
    // other replaces it.
    void showRequest(const std::optional<DialogRequest>& request);

    // The dialog shown, or null.
    Overlay* current() const { return current_; }

private:
    void takeDown();
    void withdraw(const DialogRequest& request);

    QWidget* host_;
    ShellContext& context_;
    std::map<DialogKind, Factory> factories_;
    std::optional<DialogRequest> shownRequest_;
    QPointer<Overlay> current_;
};

}  // namespace quild::shell::views
