#pragma once
// The editor side of "Word出力": which figures the export cannot include.
#include <cstddef>

#include "core/json/value.h"

namespace quild {

// Figures of the document whose image data the exporter cannot read (not PNG or JPEG, not
// Base64, or not an image); the exporter shows a notice in their place. Entries of the tree that
// are not records are passed over, as the exporter passes them over.
std::size_t unreadableFigureCount(const json::Value& document);

}  // namespace quild
