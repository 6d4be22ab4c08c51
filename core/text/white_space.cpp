/*
 * Recognises one fixed table of white-space byte sequences at either end of UTF-8 text and strips
 * them. The results are views into the caller's text, not copies.
 */
#include "core/text/white_space.h"

#include <array>

namespace quild {

namespace {

// Each entry is one character's whole byte sequence. A match takes the first entry in table order
// that fits.
constexpr std::array<std::string_view, 26> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80", "\xEF\xBB\xBF",
};

}  // namespace

std::size_t whiteSpaceSuffixLength(std::string_view text) {
    for (std::string_view ws : kWhiteSpace)
        if (text.ends_with(ws)) return ws.size();
    return 0;
}

std::size_t whiteSpacePrefixLength(std::string_view text) {
    for (std::string_view ws : kWhiteSpace)
        if (text.starts_with(ws)) return ws.size();
    return 0;
}

// Strips one whole character at a time from the front until none matches, then does the same at
// the back. Text made only of white space comes back as an empty view into the same buffer.
std::string_view trimWhiteSpace(std::string_view text) {
    while (const std::size_t n = whiteSpacePrefixLength(text)) text.remove_prefix(n);
    while (const std::size_t n = whiteSpaceSuffixLength(text)) text.remove_suffix(n);
    return text;
}

}  // namespace quild
