#pragma once
// The rules of the project views (document tabs, slot dialogs, incomplete list) and of the trace
// views (link editor, impact view), in the view colours of the appearance, set on each view's own
// subtree.
#include <QString>

#include "appearance/appearance_store.h"

namespace quild::trace {

QString traceStyleSheet(const appearance::AppearanceState& state);

}  // namespace quild::trace
