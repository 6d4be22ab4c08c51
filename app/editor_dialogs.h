#pragma once
// The dialogs of the editor, registered with the shell's dialog host when the window is built:
// help, display settings, group and child group (add, edit), item details, item move, document
// information and label settings. The project's add and duplicate dialogs come with the project
// views (trace/project_views.h), which also need the window's file lifecycle.
namespace quild::shell::views {
class DialogHost;
}

namespace quild::app {

// A request that names a record that is not there shows nothing; the host withdraws it.
void registerDialogs(shell::views::DialogHost& host);

}  // namespace quild::app
