#pragma once
// The matching rule of find and replace: a text matches when it reads the same as what the user
// typed, ignoring letter case (unless asked not to) and the width of letters and digits, so that
// "ＡＢＣ１" finds "abc1" and "abc1" finds "ＡＢＣ１". Texts are read as UTF-8 where they stand, one
// code point at a time, with nothing allocated per character; a match is given as the byte offset
// and byte length of what it covers in the text searched, so that the views can highlight it and
// a replacement can take its place.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quild {

struct TextMatch {
    std::size_t offset = 0;  // bytes into the text
    std::size_t length = 0;  // bytes of the text the match covers
    bool operator==(const TextMatch&) const = default;
};

class TextMatcher {
public:
    // An empty needle matches nothing.
    explicit TextMatcher(std::string_view needle = {}, bool caseSensitive = false);

    bool empty() const { return folded_.empty(); }
    bool caseSensitive() const { return caseSensitive_; }
    const std::string& needle() const { return needle_; }

    // The first match starting at byte `from` or later.
    std::optional<TextMatch> find(std::string_view text, std::size_t from = 0) const;
    // The length of a match starting exactly at `offset`, or none.
    std::optional<std::size_t> matchAt(std::string_view text, std::size_t offset) const;
    // Every match, left to right, none overlapping the one before.
    template <class Visit>
    void forEach(std::string_view text, Visit&& visit) const {
        for (std::size_t from = 0; from <= text.size();) {
            const auto match = find(text, from);
            if (!match) return;
            visit(*match);
            from = match->offset + match->length;
        }
    }
    std::size_t count(std::string_view text) const;
    // `text` with every match replaced by `replacement`; `replaced` counts them.
    std::string replaceAll(std::string_view text, std::string_view replacement, std::size_t& replaced) const;

private:
    std::optional<std::size_t> candidate(std::string_view text, std::size_t from) const;

    std::string needle_;
    bool caseSensitive_ = false;
    std::vector<char32_t> folded_;  // the needle's code points as compared
    // The needle's leading code points that fold to nothing but themselves, as typed: where it
    // has one, candidates are found by a byte search for it; otherwise by the possible first bytes.
    std::string anchor_;
    bool firstBytes_[256] = {};
};

// A code point as the matching rule compares it (full-width letters and digits as their half-width
// forms, and without case sensitivity upper case as lower case).
char32_t foldCodePoint(char32_t c, bool caseSensitive);

}  // namespace quild
