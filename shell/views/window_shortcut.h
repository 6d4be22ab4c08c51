#pragma once
// Window-wide keys of the views (Escape to close a view, Ctrl+Tab through the documents): they
// wait while a dialog or the unsaved-changes question holds the window.
#include <QKeySequence>
#include <functional>

#include "shell/views/shell_context.h"

class QWidget;

namespace quild::shell::views {

// A dialog or the unsaved-changes question holds the window.
bool shortcutsBlocked(const ShellContext& context);

// `run` on `keys` anywhere in `owner`'s window while the shortcuts are not blocked; the key goes
// with `owner`.
void addWindowShortcut(QWidget* owner, const QKeySequence& keys, ShellContext& context, std::function<void()> run);

}  // namespace quild::shell::views
