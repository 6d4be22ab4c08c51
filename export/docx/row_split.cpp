#include "export/docx/row_split.h"

#include <algorithm>
#include <string>

#include "export/docx/column_widths.h"
#include "export/docx/wordml.h"

namespace quild::docx {

namespace {

// The width for text in a column, in ems at `halfPoints`.
double textEm(long width, int halfPoints) {
    return static_cast<double>(width - 2 * kCellMarginSide) / (halfPoints * 10.0);
}

// One line of a cell's text and the lines it wraps to.
struct Line {
    std::size_t begin, end;  // bytes of the text, without the line break
    std::size_t wrapped;
};

// The lines of a cell's text. A line that alone wraps to more than `fit` lines is cut between
// characters into parts of `fit` lines, so that no piece of the row is taller than the body.
std::vector<Line> linesOf(std::string_view text, double widthEm, std::size_t fit) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        const std::string_view line = text.substr(start, i - start);
        const std::size_t wrapped = wrappedLineCount(line, widthEm);
        if (wrapped <= fit) {
            lines.push_back({start, i, wrapped});
        } else {
            for (std::size_t from = 0; from < line.size();) {
                const std::size_t cut =
                    from + prefixWithinEm(line.substr(from), static_cast<double>(fit) * widthEm);
                lines.push_back({start + from, start + cut,
                                 wrappedLineCount(line.substr(from, cut - from), widthEm)});
                from = cut;
            }
        }
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

// The most lines of text a row no taller than `height` holds.
std::size_t linesThatFit(long height, int halfPoints) {
    std::size_t lines = 1;
    while (rowHeightFor(lines + 1, halfPoints) <= height) ++lines;
    return lines;
}

}  // namespace

long estimatedRowHeight(std::span<const std::string_view> texts, std::span<const long> widths,
                        int halfPoints) {
    std::size_t lines = 1;
    for (std::size_t k = 0; k < texts.size() && k < widths.size(); ++k)
        lines = std::max(lines, wrappedLineCount(texts[k], textEm(widths[k], halfPoints)));
    return rowHeightFor(lines, halfPoints);
}

std::vector<RowPiece> splitRow(std::span<const std::string_view> texts,
                               std::span<const long> widths, int halfPoints, long bodyHeight) {
    const std::size_t n = std::min(texts.size(), widths.size());
    if (estimatedRowHeight(texts, widths, halfPoints) <= bodyHeight)
        return {RowPiece{std::vector<std::string_view>(
                             texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(n)),
                         true}};
    const std::size_t fit = linesThatFit(bodyHeight, halfPoints);
    std::vector<std::vector<Line>> lines(n);
    std::vector<std::size_t> next(n, 0);
    for (std::size_t k = 0; k < n; ++k)
        lines[k] = linesOf(texts[k], textEm(widths[k], halfPoints), fit);
    std::vector<RowPiece> pieces;
    for (;;) {
        RowPiece piece{std::vector<std::string_view>(n), true};
        bool any = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::vector<Line>& column = lines[k];
            std::size_t& at = next[k];
            if (at >= column.size()) continue;
            // At least one line a piece; further lines while the piece holds them.
            const std::size_t first = at;
            std::size_t used = column[at++].wrapped;
            while (at < column.size() && used + column[at].wrapped <= fit)
                used += column[at++].wrapped;
            if (used > fit) piece.keepTogether = false;
            piece.texts[k] =
                texts[k].substr(column[first].begin, column[at - 1].end - column[first].begin);
            any = true;
        }
        if (!any) break;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string continuedKey(std::string_view key, double widthEm) {
    constexpr std::string_view kContinued = "（続き）";
    if (key.empty()) return std::string(kContinued);
    const std::string whole = std::string(key) + std::string(kContinued);
    return widestLineEm(whole) <= widthEm ? whole
                                          : std::string(key) + "\n" + std::string(kContinued);
}

}  // namespace quild::docx
