/*
 * Reorders the work_info object of a JSON document by a list of keys. A map from key to member
 * position picks the named members first, each at most once, and the members not named follow in
 * their stored order. For example, members a, b, c with the order [c, x, c, a] give c, a, b.
 */
#include "export/docx/work_info_order.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace quild::docx {

json::Value withWorkInfoOrder(const json::Value& document, const json::Value& order) {
    const json::Value& info = document["work_info"];
    if (!info.isObject() || !order.isArray() || info.size() < 2) return document;
    const auto members = info.members();
    std::vector<bool> taken(members.size(), false);
    std::vector<json::Member> ordered;
    ordered.reserve(members.size());
    std::unordered_map<std::string_view, std::size_t> index;
    // emplace keeps the first position when a key repeats.
    for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].key.str(), i);
    for (const json::Value& key : order.items()) {
        // Entries of the order that are not strings are treated as unknown names.
        const auto found = key.isString() ? index.find(key.str()) : index.end();
        if (found == index.end() || taken[found->second]) continue;
        taken[found->second] = true;
        ordered.push_back(members[found->second]);
    }
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!taken[i]) ordered.push_back(members[i]);
    return document.set("work_info", json::Value::object(std::move(ordered)));
}

}  // namespace quild::docx
