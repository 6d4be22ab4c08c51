#include "core/search/text_match.h"

#include <cstring>

namespace quild {

namespace {

// A byte that starts no valid UTF-8 sequence reads as a value beyond Unicode, so that it matches
// only the same byte.
constexpr char32_t kStrayByte = 0x110000;

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool asciiLetterOrDigit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point at `i` and how many bytes it takes; a malformed sequence reads as its first byte.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char b0 = at(0);
    const std::size_t left = text.size() - i;
    length = 1;
    if (b0 < 0x80) return b0;
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && continuation(at(1))) {
        length = 2;
        return (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && continuation(at(1)) && continuation(at(2)) &&
        !(b0 == 0xE0 && at(1) < 0xA0) && !(b0 == 0xED && at(1) >= 0xA0)) {
        length = 3;
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && continuation(at(1)) && continuation(at(2)) && continuation(at(3)) &&
        !(b0 == 0xF0 && at(1) < 0x90) && !(b0 == 0xF4 && at(1) >= 0x90)) {
        length = 4;
        return (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) |
               (at(3) & 0x3F);
    }
    return kStrayByte + b0;
}

// The first bytes of every code point that folds to `folded`.
void markFirstBytes(char32_t folded, bool caseSensitive, bool (&firstBytes)[256]) {
    const auto mark = [&](char32_t c) {
        if (foldCodePoint(c, caseSensitive) != folded) return;
        firstBytes[c < 0x80 ? c : 0xEF] = true;  // U+FF10 .. U+FF5A all start with EF
    };
    if (folded < 0x80) {
        mark(folded);
        if (folded >= 'a' && folded <= 'z') mark(folded - 'a' + 'A');
        if (folded >= 'A' && folded <= 'Z') mark(folded - 'A' + 'a');
        mark(folded - 0x20 + 0xFF00);
        if (folded >= 'a' && folded <= 'z') mark(folded - 'a' + 0xFF21);
    }
}

}  // namespace

char32_t foldCodePoint(char32_t c, bool caseSensitive) {
    if (c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10 + '0';
    if (c >= 0xFF21 && c <= 0xFF3A) c = c - 0xFF21 + 'A';
    else if (c >= 0xFF41 && c <= 0xFF5A) c = c - 0xFF41 + 'a';
    if (!caseSensitive && c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    return c;
}

TextMatcher::TextMatcher(std::string_view needle, bool caseSensitive)
    : needle_(needle), caseSensitive_(caseSensitive) {
    bool anchoring = true;
    for (std::size_t i = 0, length = 0; i < needle.size(); i += length) {
        const char32_t c = decodeAt(needle, i, length);
        const char32_t folded = foldCodePoint(c, caseSensitive);
        folded_.push_back(folded);
        // A code point that some other one folds to (a letter or digit) cannot anchor a byte search.
        const bool foldsAlone = c >= 0x80 ? folded == c : !asciiLetterOrDigit(c);
        if (anchoring && foldsAlone && c < kStrayByte) anchor_.append(needle.substr(i, length));
        else anchoring = false;
    }
    if (folded_.empty() || !anchor_.empty()) return;
    markFirstBytes(folded_.front(), caseSensitive, firstBytes_);
    if (folded_.front() >= kStrayByte) firstBytes_[folded_.front() - kStrayByte] = true;
}

// Where a match may start at `from` or later: the next place holding the anchor, or one of the
// first bytes of the needle's first code point.
std::optional<std::size_t> TextMatcher::candidate(std::string_view text, std::size_t from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (anchor_.empty()) {
        for (std::size_t i = from; i < n; ++i)
            if (firstBytes_[bytes[i]]) return i;
        return std::nullopt;
    }
    // The anchor's last byte is looked for with memchr, which skips many bytes at a time: in
    // Japanese text a lead byte such as that of a kanji stands every third byte, the last byte of
    // one given character far more rarely, while a shift table moves by a character at a time
    // when the anchor is one character, as it is on the first keystroke of a term.
    const std::size_t m = anchor_.size();
    const char last = anchor_.back();
    for (std::size_t end = from + m - 1; end < n;) {
        const void* found = std::memchr(bytes + end, last, n - end);
        if (!found) return std::nullopt;
        end = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        const std::size_t i = end + 1 - m;
        if (std::memcmp(bytes + i, anchor_.data(), m - 1) == 0) return i;
        ++end;
    }
    return std::nullopt;
}

std::optional<std::size_t> TextMatcher::matchAt(std::string_view text, std::size_t offset) const {
    if (folded_.empty() || offset >= text.size()) return std::nullopt;
    std::size_t i = offset;
    for (char32_t wanted : folded_) {
        if (i >= text.size()) return std::nullopt;
        std::size_t length = 0;
        if (foldCodePoint(decodeAt(text, i, length), caseSensitive_) != wanted) return std::nullopt;
        i += length;
    }
    return i - offset;
}

std::optional<TextMatch> TextMatcher::find(std::string_view text, std::size_t from) const {
    if (folded_.empty()) return std::nullopt;
    for (auto at = candidate(text, from); at; at = candidate(text, *at + 1))
        if (const auto length = matchAt(text, *at)) return TextMatch{*at, *length};
    return std::nullopt;
}

std::size_t TextMatcher::count(std::string_view text) const {
    std::size_t n = 0;
    forEach(text, [&n](const TextMatch&) { ++n; });
    return n;
}

std::string TextMatcher::replaceAll(std::string_view text, std::string_view replacement, std::size_t& replaced) const {
    std::string out;
    std::size_t copied = 0;
    forEach(text, [&](const TextMatch& match) {
        out.append(text.substr(copied, match.offset - copied)).append(replacement);
        copied = match.offset + match.length;
        ++replaced;
    });
    out.append(text.substr(copied));
    return out;
}

}  // namespace quild
