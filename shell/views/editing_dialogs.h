#pragma once
// The editing dialogs of the document: group and child group (add, edit), item details, item
// move, document information and label settings. Registered with the dialog host once, when the window is built.
namespace quild::shell::views {

class DialogHost;

// A request that names a record that is not there shows nothing; the host withdraws it.
void registerEditingDialogs(DialogHost& host);

}  // namespace quild::shell::views
