#pragma once
// Names offered for new files (save as, Word export) are made from titles users type.
#include <string>
#include <string_view>

namespace quild {

// The text as one file name: folder separators, the characters Windows refuses in a name (the
// product's home platform) and control characters become "_".
std::string asFileName(std::string_view name);

}  // namespace quild
