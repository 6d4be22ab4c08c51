#include "views/selection_actions.h"

namespace quild::views {

void selectSegment(DocumentStore& documents, std::size_t gi, ChildIdx ci) {
    if (ci)
        documents.selectChild(gi, *ci);
    else
        documents.selectGroup(gi);
}

void openItem(DocumentStore& documents, std::size_t gi, ChildIdx ci, std::size_t ii) {
    selectSegment(documents, gi, ci);
    documents.selectItem(ii);
}

bool isOpenItem(const Selection& selection, std::size_t gi, ChildIdx ci, std::size_t ii) {
    return selection.group == gi && selection.child == ci && selection.item == ii;
}

void toggleItem(DocumentStore& documents, std::size_t gi, ChildIdx ci, std::size_t ii) {
    if (isOpenItem(documents.state().selection, gi, ci, ii))
        documents.selectItem(std::nullopt);
    else
        openItem(documents, gi, ci, ii);
}

void addItemTo(DocumentStore& documents, std::size_t gi, ChildIdx ci) {
    selectSegment(documents, gi, ci);
    documents.addItem(gi);
}

}  // namespace quild::views
