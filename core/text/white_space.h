#pragma once
// White space as users' names and inputs are trimmed: Unicode White_Space (the ideographic space
// U+3000 included) plus the byte order mark, which common regular-expression engines also count.
#include <cstddef>
#include <string_view>

namespace quild {

// Bytes of the white-space character the text ends (starts) with; 0 when it does not.
std::size_t whiteSpaceSuffixLength(std::string_view text);
std::size_t whiteSpacePrefixLength(std::string_view text);
// The text without white space at both ends.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace quild
