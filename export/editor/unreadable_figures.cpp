/*
 * Counts figures whose image data docx::figureImageReadable rejects. It walks each group's items
 * and the items of each group's direct children, and skips non-object entries at every level.
 */
#include "export/editor/unreadable_figures.h"

#include "core/model/document_model.h"
#include "export/docx/image_data.h"

namespace quild {

namespace {

std::size_t countIn(const json::Value& container) {
    std::size_t count = 0;
    for (const json::Value& item : groupItems(container)) {
        if (!item.isObject()) continue;
        // Only object entries of an item's figures list are tested.
        for (const json::Value& figure : item["figures"].items())
            if (figure.isObject() && !docx::figureImageReadable(figure)) ++count;
    }
    return count;
}

}  // namespace

std::size_t unreadableFigureCount(const json::Value& document) {
    std::size_t count = 0;
    for (const json::Value& group : documentGroups(document)) {
        if (!group.isObject()) continue;
        count += countIn(group);
        for (const json::Value& child : groupChildren(group))
            if (child.isObject()) count += countIn(child);
    }
    return count;
}

}  // namespace quild
