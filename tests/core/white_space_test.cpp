/*
 * Checks that trimWhiteSpace strips ASCII and Unicode white space from both ends of UTF-8 text,
 * leaving inner spaces, zero-width spaces and truncated multibyte sequences in place, and that the
 * prefix and suffix helpers count bytes rather than characters.
 */
#include "core/text/white_space.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quild {
namespace {

TEST(WhiteSpace, TrimsEveryKindAtBothEndsAndNothingInside) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"ASCII spacing", " \t\r\n\v\f計画\f \n", "計画"},
        {"ideographic space", "\u3000計画 A\u3000", "計画 A"},
        {"no-break, next-line and narrow no-break spaces", "\u00A0\u0085計画\u202F", "計画"},
        {"typographic spaces U+2000 to U+200A", "\u2000\u2005\u200A計画\u2003", "計画"},
        {"line and paragraph separators, medium space, ogham mark", "\u2028\u205F計画\u2029\u1680", "計画"},
        {"byte order mark", "\uFEFF計画\uFEFF", "計画"},
        {"spaces only", " \u3000\t", ""},
        {"inner spaces stay", "a\u3000 b", "a\u3000 b"},
        {"a zero-width space is not white space", "\u200B計画\u200B", "\u200B計画\u200B"},
        {"a cut-off ideographic space is not one", "\xE3\x80計画\xE3\x80", "\xE3\x80計画\xE3\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed) << c.name;
}

TEST(WhiteSpace, PrefixAndSuffixLengthsAreInBytes) {
    // U+3000 takes three bytes in UTF-8 and U+00A0 takes two, so the expected lengths are 3 and 2,
    // not 1.
    EXPECT_EQ(whiteSpacePrefixLength("\u3000a"), 3u);
    EXPECT_EQ(whiteSpaceSuffixLength("a\u00A0"), 2u);
    EXPECT_EQ(whiteSpacePrefixLength("a "), 0u);
    EXPECT_EQ(whiteSpaceSuffixLength(""), 0u);
}

}  // namespace
}  // namespace quild
