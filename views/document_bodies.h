#pragma once
// The bodies the root view shows while a document is open: the document layout, and for the
// project views (not built yet) a placeholder that closes again.
#include "shell/views/root_view.h"

namespace quild::views {

shell::views::RootView::BodyFactory documentBodies();

}  // namespace quild::views
