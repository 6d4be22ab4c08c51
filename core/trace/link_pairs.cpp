/*
 * Reads one pair of adjacent slots from a project into the link editor's two columns. The upstream
 * records come from slotRecords and the downstream ones from a walk of the downstream document.
 * Each text link that names an upstream rid becomes a pair of rows, where a row is a position in
 * one of the two record vectors.
 */
#include "core/trace/link_pairs.h"

#include <algorithm>
#include <unordered_map>

#include "core/project/project.h"

namespace quild {

std::string linkPairCaption(const LinkPair& pair) {
    std::string caption(slotLabel(pair.upstream));
    caption += " → ";
    caption += slotLabel(pair.downstream);
    return caption;
}

LinkColumns linkColumns(const json::Value& project, const LinkPair& pair) {
    LinkColumns columns;
    const Value& upstreamDocument = projectSlotDocument(project, slotKeyName(pair.upstream));
    const Value& downstreamDocument = projectSlotDocument(project, slotKeyName(pair.downstream));
    if (upstreamDocument.isNull() || downstreamDocument.isNull()) {
        // The upstream slot is checked first, so when both documents are missing the upstream slot
        // is the one named.
        columns.missing = upstreamDocument.isNull() ? pair.upstream : pair.downstream;
        return columns;
    }
    columns.complete = true;
    columns.upstream = slotRecords(project, pair.upstream);

    // The keys are views of rids inside columns.upstream, so that vector must not change while
    // this map is in use.
    std::unordered_map<std::string_view, std::uint32_t> upstreamRow;
    upstreamRow.reserve(columns.upstream.size());
    for (std::size_t i = 0; i < columns.upstream.size(); ++i)
        upstreamRow.try_emplace(columns.upstream[i].rid, static_cast<std::uint32_t>(i));

    std::vector<std::uint32_t> seen;  // the upstream rows one record already links to
    walkDocumentItems(downstreamDocument, [&](const Value& item, const Address& at) {
        // Items without a rid get no row, so downstream rows count only records that have one.
        if (itemRid(item).empty()) return;
        const auto row = static_cast<std::uint32_t>(columns.downstream.size());
        columns.downstream.push_back(recordRefAt(item, pair.downstream, at));
        const Value& links = item["links"];
        if (!links.isArray()) return;
        // seen is reset for each record, so a repeated rid is dropped within one record's links
        // only; it is searched linearly.
        seen.clear();
        for (const Value& entry : links.items()) {
            if (!entry.isString()) continue;
            const auto found = upstreamRow.find(entry.str());
            if (found == upstreamRow.end() || std::find(seen.begin(), seen.end(), found->second) != seen.end()) continue;
            seen.push_back(found->second);
            columns.links.push_back({found->second, row});
        }
    });
    return columns;
}

}  // namespace quild
