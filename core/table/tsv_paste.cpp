/*
 * Turns pasted tab-separated text into table records in three stages: parseTsv splits the text
 * into rows of cell strings, rejoinMultilineCells optionally glues back cells split at unquoted
 * line breaks, and tableFromPaste drops blank rows, builds the column records and makes the body
 * cells views into one shared buffer.
 */
#include "core/table/tsv_paste.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/table/table_ops.h"

namespace quild {

namespace {

// Gives the column count of the pasted block; zero for no rows.
std::size_t widestRow(const TsvRows& rows) {
    std::size_t widest = 0;
    for (const TsvRow& row : rows) widest = std::max(widest, row.size());
    return widest;
}

bool allCellsEmpty(const TsvRow& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return cell.empty(); });
}

// Continues the row's last cell on a new line with `text`. A row without cells has nothing to
// continue and starts with `text` as its first cell.
void continueLastCell(TsvRow& row, std::string_view text) {
    if (row.empty()) {
        row.emplace_back(text);
        return;
    }
    row.back() += '\n';
    row.back() += text;
}

}  // namespace

TsvRows parseTsv(std::string_view text) {
    TsvRows rows;
    TsvRow row;
    std::string cell;
    bool inQuotes = false;
    // A double quote opens quoting only as a cell's first character, so in a"b the quote is kept
    // as text.
    bool atCellStart = true;
    bool rowEnded = false;
    auto endCell = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        atCellStart = true;
    };
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        char c = text[i];
        // CR LF and a lone CR are line feeds, inside quotes as well.
        if (c == '\r') {
            // For CR LF the CR is skipped and the LF ends the line, so "a\r\nb" parses exactly
            // like "a\nb".
            if (i + 1 < size && text[i + 1] == '\n') continue;
            c = '\n';
        }
        if (inQuotes) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < size && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                // atCellStart stays false, so any text after the closing quote up to the next TAB
                // or line break is appended to the same cell unquoted.
                inQuotes = false;
            }
        } else if (c == '"' && atCellStart) {
            inQuotes = true;
            atCellStart = false;
        } else if (c == '\t') {
            endCell();
        } else if (c == '\n') {
            endCell();
            const std::size_t width = row.size();
            rows.push_back(std::move(row));
            row = TsvRow();
            row.reserve(width);  // the next row is most likely as wide
            rowEnded = true;
        } else {
            cell += c;
            atCellStart = false;
        }
    }
    // A last line without a line break still becomes a row; after a trailing line break both cell
    // and row are empty, so nothing is added.
    if (!cell.empty() || !row.empty()) {
        endCell();
        rows.push_back(std::move(row));
        rowEnded = true;
    }
    if (!rowEnded) rows.clear();
    return rows;
}

TsvRows rejoinMultilineCells(TsvRows rows, std::size_t columns) {
    if (columns <= 1 || rows.empty()) return rows;
    TsvRows result;
    TsvRow current = std::move(rows.front());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        TsvRow& line = rows[i];
        const std::string_view first = line.empty() ? std::string_view() : std::string_view(line.front());
        // With columns 3, rows [a,b] then [c,d] give [a,"b\nc",d]; a following [e,f,g] then starts
        // a new row, since the joined row is complete.
        if (current.size() >= columns) {
            // A line of zero or one cell after a complete row continues its last cell: [x] after
            // [a,b,c] makes the last cell "c\nx".
            if (line.size() <= 1) {
                continueLastCell(current, first);
            } else {
                result.push_back(std::move(current));
                current = std::move(line);
            }
        } else {
            continueLastCell(current, first);
            // The remaining cells extend the row and may take it past `columns`; the surplus stays
            // in that row.
            for (std::size_t c = 1; c < line.size(); ++c) current.push_back(std::move(line[c]));
        }
    }
    result.push_back(std::move(current));
    return result;
}

std::optional<PastedTable> tableFromPaste(std::string_view text, bool header, bool multiline) {
    TsvRows rows = parseTsv(text);
    // Blank lines at the end of the block are no continuation of its last cell.
    while (!rows.empty() && rows.back().size() == 1 && rows.back().front().empty()) rows.pop_back();
    if (multiline && !rows.empty()) {
        const std::size_t columns = header ? rows.front().size() : widestRow(rows);
        rows = rejoinMultilineCells(std::move(rows), columns);
    }
    // Runs after rejoining; with header, an all-empty first row is removed here and the next row
    // supplies the labels.
    std::erase_if(rows, allCellsEmpty);
    if (rows.empty()) return std::nullopt;

    // Includes the header row, so a header wider than every body row still sets the column count.
    const std::size_t width = widestRow(rows);
    // The cell texts of the body share one buffer: a pasted sheet has hundreds of thousands of
    // cells, and one allocation each would cost more than reading the text.
    const std::size_t bodyStart = header ? 1 : 0;
    auto buffer = std::make_shared<std::string>();
    std::size_t total = 0;
    // Sizes are summed first so one reservation holds every body cell and the buffer never
    // reallocates while it is filled.
    for (std::size_t r = bodyStart; r < rows.size(); ++r)
        for (const std::string& cell : rows[r]) total += cell.size();
    buffer->reserve(total);
    for (std::size_t r = bodyStart; r < rows.size(); ++r)
        for (const std::string& cell : rows[r]) buffer->append(cell);
    const std::shared_ptr<const void> owner = buffer;
    std::size_t offset = 0;
    // offset walks the buffer in the order the cells were appended, so this must be called on the
    // body rows in that same order, as the loop at the end does.
    auto rowValue = [&](const TsvRow& row) {
        std::vector<Value> cells;
        cells.reserve(width);
        for (const std::string& cell : row) {
            cells.push_back(Value::borrowedString(std::string_view(*buffer).substr(offset, cell.size()), owner));
            offset += cell.size();
        }
        // Short rows are padded with empty cells: with width 3, the row [a] becomes [a,"",""].
        cells.resize(width, Value(""));
        return Value::array(std::move(cells));
    };

    std::vector<Value> columns;
    columns.reserve(width);
    for (std::size_t p = 0; p < width; ++p) {
        std::string label = header && p < rows.front().size() ? rows.front()[p] : std::string();
        // A missing or empty label takes its one-based position, so an unnamed third column is
        // "列3".
        if (label.empty()) label = "列" + std::to_string(p + 1);
        columns.push_back(tableColumn(label, p == 0 ? "w" : "center"));
    }
    std::vector<Value> body;
    body.reserve(rows.size());
    for (std::size_t r = bodyStart; r < rows.size(); ++r) body.push_back(rowValue(rows[r]));
    return PastedTable{Value::array(std::move(columns)), Value::array(std::move(body))};
}

Value pastedItemTable(const PastedTable& pasted) {
    return Value::object({
        {Value("table_no"), Value("")},
        {Value("table_name"), Value("貼り付け表")},
        {Value("columns"), pasted.columns},
        {Value("rows"), pasted.rows},
    });
}

}  // namespace quild
