#pragma once
// The dialogs of the editor, registered with the shell's dialog host when the window is built:
// help, display settings, group and child group (add, edit), item details, item move, document
// information and label settings.
namespace quild::shell::views {
class DialogHost;
}

namespace quild::app {

// A request that names a record that is not there shows nothing; the host withdraws it.
void registerDialogs(shell::views::DialogHost& host);

}  // namespace quild::app
