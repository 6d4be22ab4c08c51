/*
 * Turns sheet rows into an xlsx file through libxlsxwriter. writeWorkbook checks the row limit and
 * makes the sheet names valid, then gives writeWorkbookFile a fill callback; that function builds
 * the workbook in a temporary file and moves its bytes into place. Inside the callback one Formats
 * set serves every sheet, and a SheetWriter per sheet writes the title, information block, header
 * and items top to bottom. Column widths and row heights come from the display width of the text.
 * Text too long for a cell is cut and reported in the shared warnings list.
 */
#include "export/xlsx/workbook_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/io/atomic_write.h"
#include "core/model/document_model.h"
#include "export/xlsx/sheet_names.h"
#include "export/xlsx/sheet_palette.h"

namespace quild::xlsx {

namespace {

using interchange::CellKind;
using interchange::SheetCell;
using interchange::SheetRows;

// Excel's limits: characters in a cell, rows in a sheet, points of a row.
constexpr std::size_t kMaxCellCharacters = 32767;
constexpr std::size_t kMaxRows = 1048576;
constexpr double kMaxRowPoints = 409;
// Points given to each line when a row's height is set: a 30-line cell asks for 450 and is held to
// kMaxRowPoints, 409.
constexpr double kLinePoints = 15;
// Column widths in character units: narrow enough that no column swallows the page, wide enough
// for a caption.
constexpr double kMinColumn = 6;
constexpr double kMaxColumn = 48;
// Least width of a column holding any date cell, so a yyyy-mm-dd value shows in full.
constexpr double kDateColumn = 12;

// Excel counts a cell's text in UTF-16 units: a character outside the basic plane takes two.
std::size_t unitsOf(std::uint8_t lead) { return lead >= 0xF0 ? 2 : 1; }

// The longest start of a UTF-8 text that fits in `limit` UTF-16 units.
std::string_view fittingStart(std::string_view s, std::size_t limit) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(s[i]);
        // Continuation bytes are skipped so each character is counted once, at its lead byte, and
        // the cut always falls before a lead byte. Example: limit 3 and "ab😀": a and b make 2, the
        // emoji makes 4 > 3, so "ab" is returned.
        if ((byte & 0xC0) == 0x80) continue;
        units += unitsOf(byte);
        if (units > limit) return s.substr(0, i);
    }
    return s;
}

// Display width of one line: full-width characters take two columns, ASCII and half-width kana one.
double lineWidth(std::string_view line) {
    double width = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<std::uint8_t>(line[i]);
        // The sequence length comes from the lead byte; a stray continuation byte counts as one
        // narrow character.
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        bool narrow = n == 1;
        // Only three-byte sequences are decoded, to find half-width kana in U+FF61–U+FF9F. Any
        // other multi-byte character, or a three-byte one cut short at the end, counts two.
        // Example: "ｱ" adds 1, "あ" adds 2.
        if (n == 3 && i + 2 < line.size()) {
            const unsigned cp = ((lead & 0x0Fu) << 12) | ((static_cast<std::uint8_t>(line[i + 1]) & 0x3Fu) << 6) |
                                (static_cast<std::uint8_t>(line[i + 2]) & 0x3Fu);
            narrow = cp >= 0xFF61 && cp <= 0xFF9F;
        }
        width += narrow ? 1 : 2;
        i += n;
    }
    return width;
}

template <class F>
void forEachLine(std::string_view text, F&& f) {
    // Calls f once per line split at '\n' and drops a trailing '\r', so CRLF text measures the
    // same. An empty text still gives one empty line, and a text ending in '\n' gives a final
    // empty line.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

// Lines the text takes in a column of that width, its long lines wrapped.
double linesIn(std::string_view text, double columnWidth) {
    double lines = 0;
    // One unit of the column is kept as padding, but never less than 1 is left, so a narrow column
    // cannot divide by zero. Example: width 12 and a 30-unit line give ceil(30/11) = 3 lines; an
    // empty line counts 1.
    const double room = std::max(1.0, columnWidth - 1);
    forEachLine(text, [&](std::string_view line) { lines += std::max(1.0, std::ceil(lineWidth(line) / room)); });
    return lines;
}

// Date only, at midnight, since the date formats show no time.
lxw_datetime datetimeOf(const interchange::CalendarDate& d) { return {d.year, d.month, d.day, 0, 0, 0}; }

// Order of Formats::status: statusOf finds a mark's index here, so the two arrays must stay in
// step.
constexpr std::array<MarkClass, 5> kMarks = {MarkClass::Active, MarkClass::Hold, MarkClass::Success, MarkClass::Done,
                                             MarkClass::None};

// The cell formats of one workbook; libxlsxwriter owns them.
struct Formats {
    lxw_format* title;
    lxw_format* infoLabel;
    lxw_format* infoText;
    lxw_format* infoDate;
    lxw_format* header;
    lxw_format* text;
    lxw_format* date;
    std::array<lxw_format*, kMarks.size()> status;

    // Each format is made once per workbook. The cell lambda gives the shared thin border in the
    // rule colour and top alignment, and adds wrapping only for the text kinds, not for dates.
    explicit Formats(lxw_workbook* book) {
        const SheetPalette& palette = sheetPalette();
        const lxw_color_t shade = palette.headerFill;
        const lxw_color_t rule = palette.rule;
        auto cell = [&](bool wrap) {
            lxw_format* f = workbook_add_format(book);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, rule);
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            if (wrap) format_set_text_wrap(f);
            return f;
        };
        title = workbook_add_format(book);
        format_set_bold(title);
        format_set_font_size(title, 14);
        infoLabel = cell(true);
        format_set_bold(infoLabel);
        format_set_bg_color(infoLabel, shade);
        infoText = cell(true);
        infoDate = cell(false);
        format_set_num_format(infoDate, "yyyy-mm-dd");
        format_set_align(infoDate, LXW_ALIGN_LEFT);
        header = cell(true);
        format_set_bold(header);
        format_set_bg_color(header, shade);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
        text = cell(true);
        date = cell(false);
        format_set_num_format(date, "yyyy-mm-dd");
        format_set_align(date, LXW_ALIGN_LEFT);
        for (std::size_t i = 0; i < kMarks.size(); ++i) {
            const MarkColours& colours = palette.of(kMarks[i]);
            status[i] = cell(true);
            format_set_align(status[i], LXW_ALIGN_CENTER);
            // A mark with no fill leaves the background unset, so the cell keeps the sheet's
            // white.
            if (colours.fill) format_set_bg_color(status[i], *colours.fill);
            format_set_font_color(status[i], colours.text);
        }
    }

    lxw_format* statusOf(MarkClass mark) const {
        return status[static_cast<std::size_t>(std::find(kMarks.begin(), kMarks.end(), mark) - kMarks.begin())];
    }
};

// Writes one sheet into a worksheet and a Formats set it does not own, and appends to the caller's
// warnings list by reference. It must not outlive any of these.
class SheetWriter {
public:
    SheetWriter(lxw_worksheet* sheet, const Formats& formats, std::vector<std::string>& warnings, std::string name)
        : ws_(sheet), f_(formats), warnings_(warnings), name_(std::move(name)) {}

    // Rows go out in ascending order, as the constant-memory workbook needs. The layout is the
    // title on row 0, info rows from row 1, one empty row, the header, then the items. Example:
    // two info rows use rows 1–2, so the header is row 4 (0-based).
    void write(const SheetRows& rows) {
        const std::size_t columns = rows.header.size();
        // With no header there is nothing to size or filter, so the sheet stays empty.
        if (columns == 0) return;
        const auto last = static_cast<lxw_col_t>(columns - 1);
        widths_ = columnWidths(rows);
        for (std::size_t c = 0; c < columns; ++c)
            worksheet_set_column(ws_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths_[c], nullptr);

        put(0, 0, rows.title, f_.title);
        lxw_row_t row = 1;
        for (const interchange::InfoRow& info : rows.info) infoRow(row++, info, last);
        const lxw_row_t headerRow = row + 1;
        double headerLines = 1;
        for (std::size_t c = 0; c < columns; ++c) {
            put(headerRow, static_cast<lxw_col_t>(c), rows.header[c], f_.header);
            headerLines = std::max(headerLines, linesIn(rows.header[c], widths_[c]));
        }
        height(headerRow, headerLines);
        lxw_row_t r = headerRow + 1;
        for (const auto& cells : rows.rows) itemRow(r++, cells);

        worksheet_freeze_panes(ws_, headerRow + 1, 0);
        // The filter runs from the header to the last item row; with no items, r − 1 is headerRow
        // and the filter covers the header alone.
        worksheet_autofilter(ws_, headerRow, 0, std::max(headerRow, r - 1), last);
        worksheet_set_paper(ws_, 9);  // A4
        worksheet_set_landscape(ws_);
        // One page wide and as many pages tall as needed (0 leaves the height free).
        worksheet_fit_to_pages(ws_, 1, 0);
        worksheet_repeat_rows(ws_, headerRow, headerRow);
        // The sheet's name is centred at the top of each printed page, and "page / pages" at the
        // bottom.
        worksheet_set_header(ws_, "&C&A");
        worksheet_set_footer(ws_, "&C&P / &N");
    }

private:
    // Label over the number and group columns, value over the rest, so the block needs no
    // columns of its own.
    void infoRow(lxw_row_t row, const interchange::InfoRow& info, lxw_col_t last) {
        // Example with five columns (last 4): the label is merged over columns 0–1 and the value
        // over columns 2–4. With two columns the label takes 0 and the value 1.
        const lxw_col_t split = last >= 2 ? 1 : 0;
        const lxw_col_t valueFrom = split + 1 <= last ? split + 1 : last;
        // Each merge is written with an empty string, and the label or value is then written into
        // its first cell.
        if (split > 0) worksheet_merge_range(ws_, row, 0, row, split, "", f_.infoLabel);
        put(row, 0, info.label, f_.infoLabel);
        const SheetCell& value = info.value;
        lxw_format* format = value.kind == CellKind::Date ? f_.infoDate : f_.infoText;
        if (last > valueFrom) worksheet_merge_range(ws_, row, valueFrom, row, last, "", format);
        if (value.kind == CellKind::Date && value.date) {
            lxw_datetime d = datetimeOf(*value.date);
            worksheet_write_datetime(ws_, row, valueFrom, &d, format);
        } else {
            put(row, valueFrom, value.text, format);
            double room = 0;
            for (lxw_col_t c = valueFrom; c <= last; ++c) room += widths_[c];
            // The value wraps across the whole merge, so its height uses the widths of all merged
            // columns added together; a date stays one line.
            height(row, linesIn(value.text, room));
        }
    }

    // Cells past the header's column count are dropped, because widths_ has one entry per header.
    // The row takes the height of its tallest wrapped cell, and a date counts one line.
    void itemRow(lxw_row_t row, const std::vector<SheetCell>& cells) {
        double lines = 1;
        for (std::size_t c = 0; c < cells.size() && c < widths_.size(); ++c) {
            const SheetCell& cell = cells[c];
            const auto col = static_cast<lxw_col_t>(c);
            if (cell.kind == CellKind::Date && cell.date) {
                lxw_datetime d = datetimeOf(*cell.date);
                worksheet_write_datetime(ws_, row, col, &d, f_.date);
                continue;
            }
            lxw_format* format = cell.kind == CellKind::Status ? f_.statusOf(cell.mark) : f_.text;
            // Empty text still gets a blank cell so its border and status colour show.
            if (cell.text.empty()) worksheet_write_blank(ws_, row, col, format);
            else put(row, col, cell.text, format);
            lines = std::max(lines, linesIn(cell.text, widths_[c]));
        }
        height(row, lines);
    }

    void put(lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format) {
        // Text is cut at a character boundary to Excel's limit in UTF-16 units; a cut adds a
        // warning naming the sheet and the 1-based row.
        const std::string_view fitting = fittingStart(text, kMaxCellCharacters);
        if (fitting.size() == text.size()) {
            worksheet_write_string(ws_, row, col, text.c_str(), format);
            return;
        }
        // The cut view is not NUL-terminated, so it is copied before c_str is taken.
        const std::string kept(fitting);
        worksheet_write_string(ws_, row, col, kept.c_str(), format);
        warnings_.push_back("シート「" + name_ + "」の " + std::to_string(row + 1) + " 行目: 1 つのセルに入る " +
                            std::to_string(kMaxCellCharacters) + " 文字を超えた部分は出力していません。");
    }

    // Rows of one line keep the default height; taller ones are set, as Excel does not measure
    // wrapped text when it opens a file.
    void height(lxw_row_t row, double lines) {
        // Example: 3 lines give 45 points, while one line or fewer leaves the default height.
        if (lines > 1) worksheet_set_row(ws_, row, std::min(kMaxRowPoints, lines * kLinePoints), nullptr);
    }

    // Each column is sized from its header and its non-date cells, and any date cell raises it to
    // at least kDateColumn. A row shorter than the header adds nothing to the columns it lacks.
    static std::vector<double> columnWidths(const SheetRows& rows) {
        std::vector<double> widths;
        for (std::size_t c = 0; c < rows.header.size(); ++c) {
            std::vector<std::string_view> texts{rows.header[c]};
            bool dates = false;
            for (const auto& cells : rows.rows) {
                if (c >= cells.size()) continue;
                if (cells[c].kind == CellKind::Date) dates = true;
                else texts.push_back(cells[c].text);
            }
            double width = fittedWidth(texts, kMinColumn, kMaxColumn);
            if (dates) width = std::max(width, kDateColumn);
            widths.push_back(width);
        }
        return widths;
    }

    lxw_worksheet* ws_;
    const Formats& f_;
    std::vector<std::string>& warnings_;
    std::string name_;
    std::vector<double> widths_;
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file as bytes; a file that cannot be opened gives an empty string, which
    // writeWorkbookFile treats as a failure.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Deletes the temporary file when the scope ends, on every return path. Errors are ignored,
// including a file that was never created.
struct RemoveFile {
    std::filesystem::path path;
    ~RemoveFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

// The widest line over all texts plus 2 units of margin, clamped to the bounds. The scan stops
// once a line reaches the maximum, since the clamp caps it anyway. Example: a widest line of 10
// gives 12; no text gives 2, raised to the minimum.
double fittedWidth(const std::vector<std::string_view>& texts, double minimum, double maximum) {
    double widest = 0;
    for (std::string_view text : texts) {
        forEachLine(text, [&](std::string_view line) { widest = std::max(widest, lineWidth(line)); });
        if (widest >= maximum) break;
    }
    return std::clamp(widest + 2, minimum, maximum);
}

Result<WrittenWorkbook> writeWorkbookFile(const std::string& path, const FillWorkbook& fill) {
    // libxlsxwriter writes to a named file; made aside and moved into place, a failed export
    // leaves what stood at `path` untouched.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return Error{"一時フォルダーが見つかりません: " + ec.message()};
    const RemoveFile temporary{folder / ("quild-export-" + newRecordId() + ".xlsx")};
    const std::string temporaryName = temporary.path.string();

    WrittenWorkbook written;
    // Rows go to the file as they are written (the sheet is written top to bottom), so a
    // document of many thousands of items is never held twice over in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(temporaryName.c_str(), &options);
    if (!book) return Error{"一時ファイルを作れませんでした。"};
    // On a fill failure the workbook is still closed so libxlsxwriter frees it; RemoveFile then
    // deletes the partial file.
    if (auto filled = fill(book, written); !filled) {
        workbook_close(book);
        return filled.error();
    }
    // Closing is the step that writes the file, so its status is the real write result.
    if (const lxw_error status = workbook_close(book); status != LXW_NO_ERROR)
        return Error{std::string("Excel ファイルを作れませんでした: ") + lxw_strerror(status)};
    // The finished bytes are read back and handed to writeTextAtomically to put them at path; the
    // temporary file goes away on return either way.
    const std::string bytes = readAll(temporary.path);
    if (bytes.empty()) return Error{"Excel ファイルを作れませんでした: 一時ファイルを読めません。"};
    auto placed = writeTextAtomically(path, bytes);
    if (!placed) return Error{placed.error().message};
    return written;
}

Result<WrittenWorkbook> writeWorkbook(const std::string& path, const std::vector<WorkbookSheet>& sheets) {
    // The 3 counts the title, the empty row and the header. Example: 10 info rows and 1048570
    // items make 1048583 > 1048576, so this fails before any file is made.
    for (const WorkbookSheet& sheet : sheets)
        if (sheet.rows.info.size() + sheet.rows.rows.size() + 3 > kMaxRows)
            return Error{"項目が多すぎて 1 つのシートに入りません (最大 " + std::to_string(kMaxRows) + " 行)。"};
    std::vector<std::string> wanted;
    for (const WorkbookSheet& sheet : sheets) wanted.push_back(sheet.name);
    // Names are made for all sheets together, so a name repeated across sheets gets a " (2)"
    // suffix.
    const std::vector<std::string> names = validSheetNames(wanted);
    return writeWorkbookFile(path, [&](lxw_workbook* book, WrittenWorkbook& written) -> Result<Written> {
        // One set of formats for the whole workbook, shared by every sheet.
        const Formats formats(book);
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            lxw_worksheet* ws = workbook_add_worksheet(book, names[i].c_str());
            if (!ws) return Error{"シート「" + names[i] + "」を作れませんでした。"};
            // Every sheet's warnings go into the one list returned with the written workbook.
            SheetWriter(ws, formats, written.warnings, names[i]).write(sheets[i].rows);
        }
        return Written{};
    });
}

}  // namespace quild::xlsx
