/*
 * Measures UTF-8 text in ems, turns ems into twip column widths and row heights at a font size
 * given in half-points, and shares a twip total out among columns. Each measuring function decodes
 * with nextCodePoint and sizes each code point with charWidthEm: Arial widths for printable ASCII
 * and fixed fractions of an em for everything else. fitWidths and fitColumnWidths first work out
 * exact fractional widths and then pass them to roundToTotal, which turns them into whole twips.
 * KeptValues collects state across cells, so every add call for a column must come before its
 * minimum call.
 */
#include "export/docx/column_widths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <tuple>
#include <utility>

namespace quild::docx {

namespace {

// Advance widths of Arial (and its metric twins) for ' ' to '~', in thousandths of an em.
constexpr std::uint16_t kLatinWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  //  !"#$%&'()*+,-./
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0-9 :;<=>?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @A-O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P-Z [\]^_
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `a-o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // p-z {|}~
};
// Bold Latin letters run a little wider; Japanese characters keep their square.
constexpr double kBoldLatin = 1.08;

// Room beyond the measured text: faces differ slightly between Word and other readers.
constexpr double kSlackEm = 0.3;
// Line height as a multiple of the font size: the Japanese faces' own line gap times the 1.1
// line spacing of the document, rounded up.
constexpr double kLineHeight = 2.0;
// Left plus right cell margin in twips, added once to every column width.
constexpr long kCellMarginsSides = 2 * 85;
constexpr long kCellMarginsTopBottom = 2 * 28;

// The next code point of `s` from `i` (advanced past it); U+FFFD for a stray byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // Callers loop only while i < size, so s[i] exists; cont checks that each later byte lies
    // inside the string and has the form 10xxxxxx before bits reads it.
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Lead bytes 0xC0 and 0xC1 could only encode values under 0x80, so they fall through to
    // U+FFFD.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        const char32_t cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
        i += 2;
        return cp;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        i += 3;
        return cp;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t cp = (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        i += 4;
        return cp;
    }
    // Only one byte is consumed, so the next byte is decoded afresh. For example, a trailing
    // "\xE3\x81" gives two U+FFFD, each counted as 1.0 em.
    ++i;
    return 0xFFFD;
}

double charWidthEm(char32_t cp, bool bold) {
    // 'A' is index 0x41 - 0x20 = 33, which holds 667, giving 0.667 em, or 0.72036 em in bold.
    if (cp >= 0x20 && cp <= 0x7E) return kLatinWidths[cp - 0x20] / 1000.0 * (bold ? kBoldLatin : 1.0);
    if (cp < 0x20) return 0;                        // tabs and breaks are handled by the callers
    // This is tested before the catch-all 1.0 below, because this range lies above U+1100.
    if (cp >= 0xFF61 && cp <= 0xFF9F) return 0.5;  // half-width katakana
    // Every code point from U+007F to U+10FF lands here.
    if (cp < 0x1100) return 0.6;                    // accented Latin, Greek, Cyrillic
    return 1.0;                                     // Japanese, full-width forms, symbols
}

// Rounds exact widths to whole twips that add up to `total` (largest remainder first).
std::vector<long> roundToTotal(const std::vector<double>& exact, long total) {
    std::vector<long> out(exact.size(), 0);
    std::vector<std::pair<double, std::size_t>> remainders;
    long used = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        out[i] = static_cast<long>(std::floor(exact[i]));
        used += out[i];
        remainders.push_back({exact[i] - std::floor(exact[i]), i});
    }
    // A stable sort keeps tied fractions in column order.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // k wraps with the modulo when more twips are missing than there are columns.
    for (std::size_t k = 0; used < total && !remainders.empty(); ++k, ++used)
        ++out[remainders[k % remainders.size()].second];
    return out;
}

}  // namespace

double textWidthEm(std::string_view utf8, bool bold) {
    double em = 0;
    // Newlines and tabs are below 0x20 and add nothing here, so "Ab" gives 0.667 + 0.556 = 1.223
    // em.
    for (std::size_t i = 0; i < utf8.size();) em += charWidthEm(nextCodePoint(utf8, i), bold);
    return em;
}

double widestLineEm(std::string_view utf8, bool bold) {
    double widest = 0, line = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp == '\n' || cp == '\r') {
            line = 0;
            continue;
        }
        // Here a tab counts as 2 em, unlike in textWidthEm.
        line += cp == '\t' ? 2.0 : charWidthEm(cp, bold);
        widest = std::max(widest, line);
    }
    return widest;
}

std::size_t wrappedLineCount(std::string_view utf8, double widthEm) {
    // A width of zero or less is treated as 1 em, so the division in endLine always has a positive
    // divisor.
    if (widthEm <= 0) widthEm = 1;
    std::size_t lines = 0;
    double line = 0;
    // An empty line still counts as one line. A 5 em line in a 2 em column counts ceil(2.5) = 3.
    auto endLine = [&] { lines += line <= widthEm ? 1 : static_cast<std::size_t>(std::ceil(line / widthEm)); };
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp == '\n' || cp == '\r') {
            // "\r\n" ends one line, not two.
            if (cp == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            endLine();
            line = 0;
            continue;
        }
        line += cp == '\t' ? 2.0 : charWidthEm(cp, false);
    }
    // This counts the last line even when it is empty, so "" gives 1 and "a\n" gives 2.
    endLine();
    return lines;
}

std::size_t prefixWithinEm(std::string_view utf8, double em) {
    double used = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        used += cp == '\t' ? 2.0 : charWidthEm(cp, false);
        // Because end > 0 is required, the first character is always kept even when it is wider
        // than em. For "あい" at 1.5 em, the first character reaches 1.0 and sets end to 3, and the
        // second reaches 2.0 and stops the loop, so the result is 3 bytes.
        if (used > em && end > 0) break;
        end = i;
    }
    return end;
}

long columnWidthFor(double em, int halfPoints) {
    // One half-point is 10 twips, so halfPoints * 10 is twips per em. For 4 em at 20 half-points:
    // 4.3 * 200 = 860, plus 170 for margins, gives 1030.
    return static_cast<long>(std::ceil((em + kSlackEm) * halfPoints * 10)) + kCellMarginsSides;
}

long rowHeightFor(std::size_t lines, int halfPoints) {
    // For 2 lines at 20 half-points: 2 * 2.0 * 200 = 800, plus 56, gives 856.
    return static_cast<long>(std::ceil(static_cast<double>(lines) * kLineHeight * halfPoints * 10)) +
           kCellMarginsTopBottom;
}

long lineMinimum(double em, int halfPoints) {
    // Capping em lets longer text wrap. For 10 em at 20 half-points the width comes from 6 em:
    // 1260 + 170 = 1430.
    return std::max(kNarrowestColumn, columnWidthFor(std::min(em, kLongestKeptLine), halfPoints));
}

bool isDateText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Digits of each part and the separators after them: year, month, day.
    auto digits = [&](std::size_t& i, std::size_t least, std::size_t most) {
        std::size_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < most) ++i, ++n;
        // At most `most` digits are consumed, so a fifth year digit then fails the separator that
        // follows.
        return n >= least;
    };
    auto literal = [&](std::size_t& i, std::string_view s) {
        if (text.substr(i, s.size()) != s) return false;
        i += s.size();
        return true;
    };
    // The dash and slash forms end with an empty literal, which always matches, so i ==
    // text.size() decides.
    for (const auto& [first, second, last] : {std::tuple<std::string_view, std::string_view, std::string_view>{"-", "-", ""},
                                               {"/", "/", ""}, {"年", "月", "日"}}) {
        // Each pattern starts again from the first character.
        std::size_t i = 0;
        if (digits(i, 4, 4) && literal(i, first) && digits(i, 1, 2) && literal(i, second) && digits(i, 1, 2) &&
            literal(i, last) && i == text.size())
            return true;
    }
    return false;
}

void KeptValues::add(std::string_view cell) {
    bool blank = true;
    // Only ASCII white space counts as blank; a full-width space makes the cell count.
    for (char c : cell) blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (blank) return;
    any_ = true;
    const double em = widestLineEm(cell);
    widestEm_ = std::max(widestEm_, em);
    // Once one non-blank cell is not a date, allDates_ stays false.
    allDates_ = allDates_ && isDateText(cell);
    allShort_ = allShort_ && em <= kShortValueEm;
}

long KeptValues::minimum(int halfPoints) const {
    // The result is 0, meaning no floor, when every cell was blank or when a column holds values
    // that are neither all dates nor all short.
    if (!any_ || !(allDates_ || allShort_)) return 0;
    return std::max(kNarrowestColumn, columnWidthFor(widestEm_, halfPoints));
}

std::vector<long> fitWidths(const std::vector<double>& weights, long total, long minimum) {
    if (weights.empty() || total <= 0) return std::vector<long>(weights.size(), 0);
    // When the minimums cannot all fit, they are dropped. For example, 5 × 340 = 1700 is more than
    // a total of 1500, so the minimum becomes 0.
    if (minimum * static_cast<long>(weights.size()) > total) minimum = 0;
    // Columns below the minimum get it; the rest share what remains in proportion.
    std::vector<bool> pinned(weights.size(), false);
    auto share = [&](double& free, double& freeWeight) {
        free = static_cast<double>(total);
        freeWeight = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (pinned[i]) free -= static_cast<double>(minimum);
            else freeWeight += weights[i];
        }
    };
    double free = 0, freeWeight = 0;
    // Pinning a column shrinks what the others share, so more columns may fall below the minimum;
    // this takes at most four rounds. For weights {1, 1, 8}, total 1000 and minimum 150, the first
    // two columns are pinned and the third gets 700.
    for (int round = 0; round < 4; ++round) {
        share(free, freeWeight);
        bool changed = false;
        for (std::size_t i = 0; i < weights.size(); ++i)
            if (!pinned[i] && freeWeight > 0 && weights[i] / freeWeight * free < minimum)
                pinned[i] = changed = true;
        if (!changed) break;
    }
    share(free, freeWeight);
    std::vector<double> exact(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        exact[i] = pinned[i] ? minimum : (freeWeight > 0 ? weights[i] / freeWeight * free : 0);
    return roundToTotal(exact, total);
}

std::vector<long> fitColumnWidths(const std::vector<double>& weights, const std::vector<long>& minimums,
                                  long total) {
    const std::size_t n = weights.size();
    if (n == 0 || total <= 0) return std::vector<long>(n, 0);
    std::vector<double> least(n, 0);
    for (std::size_t i = 0; i < n && i < minimums.size(); ++i) least[i] = static_cast<double>(std::max(0L, minimums[i]));
    const double needed = std::accumulate(least.begin(), least.end(), 0.0);
    // When the minimums alone fill the total, they are scaled down in proportion to one another.
    if (needed >= static_cast<double>(total)) return fitWidths(least, total, 0);

    double weightSum = 0;
    for (double w : weights) weightSum += std::max(0.0, w);
    std::vector<double> exact(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Weights of zero or less get no share; if every weight is like that, the total is split
        // evenly.
        const double share = weightSum > 0 ? std::max(0.0, weights[i]) / weightSum * static_cast<double>(total)
                                           : static_cast<double>(total) / static_cast<double>(n);
        exact[i] = std::max(share, least[i]);
    }
    // Cut the widest columns down to one level L, none below its own minimum, so that the
    // widths add up to the total again. The sum is monotonic in L: bisect.
    auto sumAt = [&](double level) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += std::max(least[i], std::min(exact[i], level));
        return sum;
    };
    // This sum equals the sum of exact, so cutting happens only when raising columns to their
    // minimums overshot the total.
    if (sumAt(*std::max_element(exact.begin(), exact.end())) > static_cast<double>(total)) {
        double low = 0, high = *std::max_element(exact.begin(), exact.end());
        // Sixty halvings leave low as the highest level found whose sum does not exceed the total;
        // roundToTotal adds back the last twips. For weights {3, 1}, total 4000 and minimums {0,
        // 1500}, the level is 2500, giving {2500, 1500}.
        for (int k = 0; k < 60; ++k) {
            const double mid = (low + high) / 2;
            (sumAt(mid) > static_cast<double>(total) ? high : low) = mid;
        }
        for (std::size_t i = 0; i < n; ++i) exact[i] = std::max(least[i], std::min(exact[i], low));
    }
    return roundToTotal(exact, total);
}

std::vector<std::vector<std::size_t>> columnParts(std::size_t count, std::size_t maxColumns) {
    std::vector<std::vector<std::size_t>> parts;
    if (count == 0) return parts;
    // With fewer than 2 columns allowed per table, column 0 could not repeat alongside others, so
    // everything goes in one part.
    if (count <= maxColumns || maxColumns < 2) {
        parts.emplace_back(count);
        std::iota(parts.back().begin(), parts.back().end(), std::size_t{0});
        return parts;
    }
    const std::size_t rest = count - 1, perPart = maxColumns - 1;
    // For 100 columns with a maximum of 63, rest is 99 and perPart is 62, giving 2 parts: {0,
    // 1..50} and {0, 51..99}.
    const std::size_t partCount = (rest + perPart - 1) / perPart;
    std::size_t next = 1;
    for (std::size_t p = 0; p < partCount; ++p) {
        // Even shares, the first ones one larger where the columns do not divide evenly.
        const std::size_t size = rest / partCount + (p < rest % partCount ? 1 : 0);
        std::vector<std::size_t> part{0};
        for (std::size_t k = 0; k < size; ++k) part.push_back(next++);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace quild::docx
