#pragma once
// The selection steps the outline rail and the document column share. A segment is the group's
// own items (ci none) or one child group's items; selecting it clears the item selection, so an
// item is always selected after its segment.
#include <cstddef>
#include <optional>

#include "core/store/document_store.h"

namespace quild::views {

using ChildIdx = std::optional<std::size_t>;

void selectSegment(DocumentStore& documents, std::size_t gi, ChildIdx ci);
// The segment, then the item: its page opens.
void openItem(DocumentStore& documents, std::size_t gi, ChildIdx ci, std::size_t ii);
// Closes the item's page when it is the open one, else opens it.
void toggleItem(DocumentStore& documents, std::size_t gi, ChildIdx ci, std::size_t ii);
// Appends a new item to the segment; the store selects it, so its page opens.
void addItemTo(DocumentStore& documents, std::size_t gi, ChildIdx ci);
bool isOpenItem(const Selection& selection, std::size_t gi, ChildIdx ci, std::size_t ii);

}  // namespace quild::views
