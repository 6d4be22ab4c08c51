/*
 * Splits two texts into words and marks which words changed between them. diffWords cuts a text
 * into ASCII letter-digit runs, white-space runs and single UTF-8 characters. wordDiff sets aside
 * the common leading and trailing words and runs a longest-common-subsequence table on the middle.
 * It then walks both word lists, using append to join neighbouring words of the same kind into
 * spans. Each span is either unchanged or changed.
 */
#include "core/compare/word_diff.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace quild {

namespace {

// The cap on middle pairs, 4 << 20 = 4,194,304. Above it the lengths table is not built, and the
// whole middle of both texts is marked changed.
constexpr std::size_t kMostPairs = std::size_t{4} << 20;

bool isWordByte(unsigned char c) { return c < 0x80 && (std::isalnum(c) || c == '_'); }
bool isSpaceByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of the UTF-8 sequence starting with `lead` (1 for a byte that starts none).
std::size_t sequenceLength(unsigned char lead) {
    // Lead bytes 0xf0..0xf7 start four-byte sequences. Bytes from 0xf8 up fall through to length
    // 1.
    if (lead >= 0xf0 && lead < 0xf8) return 4;
    if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
    if (lead >= 0xc0) return 2;
    return 1;
}

// Joins a word onto the last span when both have the same kind, so consecutive changed words
// become one span. Empty words add nothing.
void append(std::vector<TextSpan>& spans, std::string_view text, bool changed) {
    if (text.empty()) return;
    if (!spans.empty() && spans.back().changed == changed) spans.back().text.append(text);
    else spans.push_back({std::string(text), changed});
}

}  // namespace

std::vector<std::string_view> diffWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t end = i + 1;
        if (isWordByte(c)) {
            while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end]))) ++end;
        } else if (isSpaceByte(c)) {
            while (end < text.size() && isSpaceByte(static_cast<unsigned char>(text[end]))) ++end;
        } else {
            // A sequence cut short by the end of the text ends there rather than reading past it.
            end = std::min(text.size(), i + sequenceLength(c));
        }
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

WordDiff wordDiff(std::string_view before, std::string_view after) {
    const std::vector<std::string_view> a = diffWords(before);
    const std::vector<std::string_view> b = diffWords(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;

    // Which middle words are kept, by a longest common subsequence (lengths table of the suffixes).
    std::vector<bool> keptA(n, false), keptB(m, false);
    if (n > 0 && m > 0 && n * m <= kMostPairs) {
        std::vector<std::uint32_t> length((n + 1) * (m + 1), 0);
        const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return length[i * (m + 1) + j]; };
        // Fills from the bottom-right, so each cell holds the common-subsequence length of the
        // suffixes from i and j. Row n and column m stay 0.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        // On a tie, the traceback drops a word of the old text first. When several subsequences
        // are equally long, this decides which one is kept.
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            if (a[head + i] == b[head + j]) keptA[i++] = keptB[j++] = true;
            else if (at(i + 1, j) >= at(i, j + 1)) ++i;
            else ++j;
        }
    }
    WordDiff out;
    const auto spans = [&](const std::vector<std::string_view>& words, const std::vector<bool>& kept,
                           std::vector<TextSpan>& into) {
        for (std::size_t k = 0; k < words.size(); ++k) {
            // Words in the common head and tail are always unchanged. For example, "a b" against
            // "a c" gives head 2 and tail 0, so the old text becomes "a " unchanged followed by
            // "b" changed.
            const bool middle = k >= head && k < words.size() - tail;
            append(into, words[k], middle && !kept[k - head]);
        }
    };
    spans(a, keptA, out.before);
    spans(b, keptB, out.after);
    return out;
}

}  // namespace quild
