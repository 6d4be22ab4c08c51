#include "shell/views/window_shortcut.h"

#include <QShortcut>
#include <QWidget>

#include "shell/views/pending_edit.h"

namespace quild::shell::views {

void addWindowShortcut(QWidget* owner, const QKeySequence& keys, std::function<void()> run, OverlayStack::Reach reach) {
    auto* shortcut = new QShortcut(keys, owner);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, owner, [owner, reach, run = std::move(run)] {
        if (!OverlayStack::of(owner).windowKeyMayAct(reach)) return;
        // The field being typed into commits before the key acts (Ctrl+Tab leaves its document).
        commitPendingEdits(owner->window());
        run();
    });
}

}  // namespace quild::shell::views
