/*
 * Turns project items into record references and indexes them by rid. forEachProjectItem walks
 * every slot's document in slot order; indexProjectRecords uses it to keep the first record per
 * rid, while slotRecords walks a single slot directly. Both build their entries with recordRefAt,
 * which reads the number and label from the item itself.
 */
#include "core/trace/record_index.h"

#include "core/project/project.h"
#include "core/review/review_rules.h"

namespace quild {

RecordRef recordRefAt(const Value& item, SlotKey slot, const Address& at) {
    return {std::string(itemRid(item)), slot, fieldText(item, "no"), recordLabel(item), at};
}

std::string linkRowText(const RecordRef& record) {
    // For example, no "3.1" with label "Login" gives "3.1  Login", and an empty number with that
    // label gives "—  Login".
    if (!record.label.empty()) return (record.no.empty() ? std::string("—") : record.no) + "  " + record.label;
    return record.no.empty() ? std::string("（無題）") : record.no;
}

std::string recordLabel(const Value& item) {
    // A title that is not a string, or is empty, falls through to item_name.
    for (std::string_view key : {"title", "item_name"}) {
        const Value& text = item[key];
        if (text.isString() && !text.str().empty()) return std::string(text.str());
    }
    return {};
}

void forEachProjectItem(const Value& project, const ProjectItemVisitor& visit) {
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        if (document.isNull()) continue;
        walkDocumentItems(document, [&](const Value& item, const Address& at) { visit(item, slot, at); });
    }
}

const RecordRef* RecordIndex::find(std::string_view rid) const {
    auto it = byRid.find(std::string(rid));
    return it == byRid.end() ? nullptr : &it->second;
}

RecordIndex indexProjectRecords(const Value& project) {
    RecordIndex index;
    forEachProjectItem(project, [&](const Value& item, SlotKey slot, const Address& at) {
        const std::string_view rid = itemRid(item);
        // Items without a rid go neither into the map nor into duplicateRids.
        if (rid.empty()) return;
        // Because the first record keeps the entry, a rid seen three times is listed twice in
        // duplicateRids.
        if (index.byRid.contains(std::string(rid)))
            index.duplicateRids.emplace_back(rid);
        else
            index.byRid.emplace(std::string(rid), recordRefAt(item, slot, at));
    });
    return index;
}

std::vector<RecordRef> slotRecords(const Value& project, SlotKey slot) {
    std::vector<RecordRef> records;
    const Value& document = projectSlotDocument(project, slotKeyName(slot));
    if (document.isNull()) return records;
    walkDocumentItems(document, [&](const Value& item, const Address& at) {
        if (!itemRid(item).empty()) records.push_back(recordRefAt(item, slot, at));
    });
    return records;
}

}  // namespace quild
