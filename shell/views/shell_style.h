#pragma once
// The rules of the shell's own views (header, toolbar, welcome screen, help, the unsaved-changes
// box), generated from the token set like the application's style sheet. Set on the root view,
// so they apply to its subtree only; every rule names the shell's own objects.
#include <QString>

#include "appearance/appearance_store.h"

namespace quild::shell::views {

QString shellStyleSheet(const appearance::AppearanceState& state);

// CSS-like size: whole pixels as px, fractional ones as exact points.
QString cssSize(double px);

}  // namespace quild::shell::views
