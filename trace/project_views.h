#pragma once
// The project views joined to the shell: the document tabs under the header, the incomplete list
// among the bodies, and the add and duplicate dialogs with the dialog host.
#include "shell/views/root_view.h"

namespace quild::trace {

// `bodies` makes every other body (the document layout and the views it knows).
void installProjectViews(shell::views::RootView& root, shell::views::RootView::BodyFactory bodies);

}  // namespace quild::trace
