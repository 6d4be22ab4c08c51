#pragma once
// Shows the one dialog the UiStore names, or none. Each dialog kind has a factory that builds its
// overlay over the host widget and wires its own closing. A request that no factory shows (a kind
// without one, or a record that is not there) is withdrawn from the store at once. The program
// hands the table of factories in when it builds the window; the host knows none of its own.
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

#include "core/store/ui_store.h"
#include "shell/views/overlay.h"
#include "shell/views/shell_context.h"

namespace quild::shell::views {

// Builds the overlay of one dialog kind. It may answer null: the request names nothing it can show.
using DialogFactory = std::function<Overlay*(const DialogRequest& request, ShellContext& context, QWidget* host)>;
using DialogTable = std::map<DialogKind, DialogFactory>;

class DialogHost {
public:
    DialogHost(QWidget* host, ShellContext& context, DialogTable dialogs);
    ~DialogHost();
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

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
    DialogTable factories_;
    std::optional<DialogRequest> shownRequest_;
    QPointer<Overlay> current_;
};

}  // namespace quild::shell::views
