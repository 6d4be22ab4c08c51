#pragma once
// The selection steps the outline rail and the document column share. A segment is the group's
// own items or one child group's items; an item is selected together with its segment, in one step
// (selecting it opens its page).
#include "core/store/document_store.h"

namespace quild::views {

// Closes the item's page when it is the open one, else opens it.
void toggleItem(DocumentStore& documents, const Address& item);
bool isOpenItem(const Selection& selection, const Address& item);

}  // namespace quild::views
