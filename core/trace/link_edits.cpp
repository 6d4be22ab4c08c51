/*
 * Builds new link lists for the link editor from an item's stored links. The add and remove
 * helpers return none when the edit would change nothing, so a caller can skip rewriting the item.
 */
#include "core/trace/link_edits.h"

#include <algorithm>

namespace quild {

std::vector<std::string> textLinks(const Value& item) {
    std::vector<std::string> out;
    const Value& links = item["links"];
    if (!links.isArray()) return out;
    for (const Value& entry : links.items())
        if (entry.isString()) out.emplace_back(entry.str());
    return out;
}

std::optional<std::vector<std::string>> linksAdding(const Value& item, std::string_view upstreamRid) {
    std::vector<std::string> links = textLinks(item);
    // An empty rid is refused too, so adding "" never stores an empty link.
    if (upstreamRid.empty() || std::find(links.begin(), links.end(), upstreamRid) != links.end())
        return std::nullopt;
    links.emplace_back(upstreamRid);
    return links;
}

std::optional<std::vector<std::string>> linksRemoving(const Value& item, std::string_view upstreamRid) {
    std::vector<std::string> links = textLinks(item);
    // remove packs the kept entries forward in order; if the returned end equals the real end, no
    // entry matched.
    const auto kept = std::remove(links.begin(), links.end(), upstreamRid);
    if (kept == links.end()) return std::nullopt;
    links.erase(kept, links.end());
    return links;
}

}  // namespace quild
