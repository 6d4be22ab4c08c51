#include "shell/views/window_shortcut.h"

#include <QShortcut>
#include <QWidget>

#include "shell/views/pending_edit.h"

namespace quild::shell::views {

bool shortcutsBlocked(const ShellContext& context) {
    return context.ui.state().dialog.has_value() || context.decision.isOpen();
}

void addWindowShortcut(QWidget* owner, const QKeySequence& keys, ShellContext& context, std::function<void()> run) {
    auto* shortcut = new QShortcut(keys, owner);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, owner, [owner, &context, run = std::move(run)] {
        if (shortcutsBlocked(context)) return;
        // The field being typed into commits before the key acts (Ctrl+Tab leaves its document).
        commitPendingEdits(owner->window());
        run();
    });
}

}  // namespace quild::shell::views
