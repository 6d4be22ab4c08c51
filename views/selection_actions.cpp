/*
 * Opens an item's page by selecting it, or closes it by selecting the item's container when the
 * item is already the selection.
 */
#include "views/selection_actions.h"

namespace quild::views {

bool isOpenItem(const Selection& selection, const Address& item) { return selection == item; }

void toggleItem(DocumentStore& documents, const Address& item) {
    documents.select(isOpenItem(documents.state().selection, item) ? item.container() : item);
}

}  // namespace quild::views
