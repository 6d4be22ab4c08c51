#pragma once
// Window-wide keys (save, open, undo and redo, Escape to close a view, Ctrl+Tab through the
// documents). Whether one may act is the overlay stack's call: they wait while a dialog, the
// unsaved-changes question or the context menu owns the keyboard.
#include <QKeySequence>
#include <functional>

#include "shell/views/overlay.h"

class QWidget;

namespace quild::shell::views {

// `run` on `keys` anywhere in `owner`'s window whenever the window's overlay stack lets a key of
// the window act (see OverlayStack::windowKeyMayAct); the field being typed into commits first.
// The key goes with `owner`.
void addWindowShortcut(QWidget* owner, const QKeySequence& keys, std::function<void()> run,
                       OverlayStack::Reach reach = OverlayStack::Reach::Anywhere);

}  // namespace quild::shell::views
