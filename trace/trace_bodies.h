#pragma once
// The bodies the root view shows while a document is open: the document views' own bodies, with
// the link editor and the impact view in place of their placeholders.
#include "shell/views/root_view.h"

namespace quild::trace {

shell::views::RootView::BodyFactory traceBodies();

}  // namespace quild::trace
