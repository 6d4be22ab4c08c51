#pragma once
// The trace links of one downstream record as the link editor changes them: read from the stored
// item with entries that are not text left out, one upstream rid added at the end (never twice),
// or every entry naming one upstream rid taken out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild {

using json::Value;

// The item's `links` that are text, in stored order; empty when it has none.
std::vector<std::string> textLinks(const Value& item);

// The links with `upstreamRid` appended; none when the item already links to it.
std::optional<std::vector<std::string>> linksAdding(const Value& item, std::string_view upstreamRid);

// The links without any entry equal to `upstreamRid`; none when no entry names it.
std::optional<std::vector<std::string>> linksRemoving(const Value& item, std::string_view upstreamRid);

}  // namespace quild
