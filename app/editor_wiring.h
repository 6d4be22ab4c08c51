#pragma once
// The composition root's two tables: which view fills the window's body for each body kind, and
// which dialog shows for each dialog kind; with the project's document tabs, what the root view is
// built with. The program and every test that builds the whole window take them from here.
#include "shell/file_lifecycle.h"
#include "shell/views/root_view.h"

namespace quild::app {

// The document layout, the link editor, the impact view and the incomplete list.
shell::views::BodyTable editorBodies();

// Help, display settings, group and child group (add, edit), item details, item move, document
// information, label settings, and the project's add and duplicate dialogs; the add dialog opens
// and imports files through `lifecycle`. A request that names a record that is not there shows
// nothing; the host withdraws it.
shell::views::DialogTable editorDialogs(shell::FileLifecycle& lifecycle);

// The bodies, the dialogs and the document tabs.
shell::views::RootWiring editorWiring(shell::FileLifecycle& lifecycle);

}  // namespace quild::app
