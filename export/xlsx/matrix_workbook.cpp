#include "export/xlsx/matrix_workbook.h"

#include <xlsxwriter.h>

#include <array>
#include <string_view>
#include <vector>

#include "core/trace/trace_matrix_text.h"
#include "export/xlsx/sheet_palette.h"

namespace quild::xlsx {

namespace {

constexpr std::size_t kMaxRows = 1048576;  // rows of a sheet, the header included
constexpr double kMinColumn = 6;
constexpr double kMaxColumn = 48;
constexpr double kReviewColumn = 10;

constexpr std::array<MarkClass, 5> kMarks = {MarkClass::Active, MarkClass::Hold, MarkClass::Success, MarkClass::Done,
                                             MarkClass::None};

// The cell formats: the document export's header and cells, and per review mark its badge colours;
// a row with a gap has its texts on the tint of a problem.
struct MatrixFormats {
    lxw_format* header;
    std::array<lxw_format*, 2> text;  // [gap row]
    std::array<lxw_format*, 2> gaps;
    std::array<lxw_format*, 2> suspect;
    std::array<lxw_format*, kMarks.size()> review;
    lxw_format* percent;

    explicit MatrixFormats(lxw_workbook* book) {
        const SheetPalette& palette = sheetPalette();
        auto cell = [&] {
            lxw_format* f = workbook_add_format(book);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, palette.rule);
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            return f;
        };
        header = cell();
        format_set_bold(header);
        format_set_bg_color(header, palette.headerFill);
        format_set_text_wrap(header);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
        for (std::size_t gap = 0; gap < 2; ++gap) {
            text[gap] = cell();
            gaps[gap] = cell();
            format_set_font_color(gaps[gap], palette.active.text);
            suspect[gap] = cell();
            format_set_font_color(suspect[gap], palette.hold.text);
            format_set_bold(suspect[gap]);
            if (gap == 1)
                for (lxw_format* f : {text[gap], gaps[gap], suspect[gap]}) format_set_bg_color(f, *palette.active.fill);
        }
        for (std::size_t i = 0; i < kMarks.size(); ++i) {
            const MarkColours& colours = palette.of(kMarks[i]);
            review[i] = cell();
            format_set_align(review[i], LXW_ALIGN_CENTER);
            if (colours.fill) format_set_bg_color(review[i], *colours.fill);
            format_set_font_color(review[i], colours.text);
        }
        percent = cell();
        format_set_num_format(percent, "0%");
    }

    lxw_format* reviewOf(MarkClass mark) const {
        for (std::size_t i = 0; i < kMarks.size(); ++i)
            if (kMarks[i] == mark) return review[i];
        return review.back();
    }
};

void put(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format) {
    if (text.empty()) worksheet_write_blank(ws, row, col, format);
    else worksheet_write_string(ws, row, col, text.c_str(), format);
}

void pageSetup(lxw_worksheet* ws) {
    worksheet_set_paper(ws, 9);  // A4
    worksheet_set_landscape(ws);
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_set_header(ws, "&C&A");
    worksheet_set_footer(ws, "&C&P / &N");
}

// Column widths fitted to the texts as the rows go by; the review columns are wide enough for
// their caption.
class ColumnWidths {
public:
    explicit ColumnWidths(const std::vector<std::string>& header) {
        for (const std::string& caption : header) widths_.push_back(fittedWidth({caption}, kMinColumn, kMaxColumn));
        for (std::size_t c = 2; c < 3 * kMatrixColumns; c += 3) widths_[c] = std::max(widths_[c], kReviewColumn);
    }
    void take(const std::vector<std::string>& fields) {
        for (std::size_t c = 0; c < fields.size() && c < widths_.size(); ++c)
            if (widths_[c] < kMaxColumn && !fields[c].empty())
                widths_[c] = std::max(widths_[c], fittedWidth({fields[c]}, kMinColumn, kMaxColumn));
    }
    // The sheet's columns are written when the workbook closes: set after the rows, they still
    // come before them in the file.
    void apply(lxw_worksheet* ws) const {
        for (std::size_t c = 0; c < widths_.size(); ++c)
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths_[c], nullptr);
    }

private:
    std::vector<double> widths_;
};

void writeMatrixSheet(lxw_worksheet* ws, const MatrixFormats& f, const TraceMatrix& matrix,
                      std::span<const std::size_t> rows) {
    const std::vector<std::string> header = matrixTableHeader();
    const auto last = static_cast<lxw_col_t>(header.size() - 1);
    ColumnWidths widths(header);
    for (std::size_t c = 0; c < header.size(); ++c) put(ws, 0, static_cast<lxw_col_t>(c), header[c], f.header);

    lxw_row_t r = 1;
    for (std::size_t position : rows) {
        const MatrixRow& row = matrix.rows()[position];
        const std::vector<std::string> fields = matrixTableFields(matrix, row);
        widths.take(fields);
        const std::size_t gap = row.gaps != 0 ? 1 : 0;
        for (std::size_t column = 0; column < kMatrixColumns; ++column) {
            const auto first = static_cast<lxw_col_t>(3 * column);
            const std::uint32_t k = row.cells[column];
            put(ws, r, first, fields[3 * column], f.text[gap]);
            put(ws, r, first + 1, fields[3 * column + 1], f.text[gap]);
            put(ws, r, first + 2, fields[3 * column + 2],
                k == MatrixRow::kEmpty ? f.text[gap] : f.reviewOf(matrix.reviewMark(k)));
        }
        put(ws, r, last - 1, fields[last - 1], f.gaps[gap]);
        put(ws, r, last, fields[last], f.suspect[gap]);
        ++r;
    }
    widths.apply(ws);
    worksheet_freeze_panes(ws, 1, 0);
    worksheet_autofilter(ws, 0, 0, std::max<lxw_row_t>(0, r - 1), last);
    worksheet_repeat_rows(ws, 0, 0);
    pageSetup(ws);
}

void writeCoverageSheet(lxw_worksheet* ws, const MatrixFormats& f, const TraceMatrix& matrix) {
    const std::vector<CoverageLine> lines = coverageLines(matrix.coverage());
    const std::array<std::string, 5> header{"文書", "指標", "件数", "全体", "割合"};
    const std::array<double, 5> widths{12, 16, 10, 10, 24};
    for (std::size_t c = 0; c < header.size(); ++c) {
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
        put(ws, 0, static_cast<lxw_col_t>(c), header[c], f.header);
    }
    lxw_row_t r = 1;
    for (const CoverageLine& line : lines) {
        put(ws, r, 0, line.document, f.text[0]);
        put(ws, r, 1, line.measure, f.text[0]);
        worksheet_write_number(ws, r, 2, static_cast<double>(line.figure.covered), f.text[0]);
        worksheet_write_number(ws, r, 3, static_cast<double>(line.figure.total), f.text[0]);
        // The percentage the editor shows (rounded down), with its bar.
        worksheet_write_number(ws, r, 4, line.figure.percent() / 100.0, f.percent);
        ++r;
    }
    lxw_conditional_format bar{};
    bar.type = LXW_CONDITIONAL_DATA_BAR;
    bar.min_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
    bar.min_value = 0;
    bar.max_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
    bar.max_value = 1;
    bar.bar_color = sheetPalette().success.text;
    bar.bar_solid = LXW_TRUE;
    worksheet_conditional_format_range(ws, 1, 4, r - 1, 4, &bar);
    if (!matrix.warnings().empty()) {
        put(ws, ++r, 0, "警告", f.header);
        for (const std::string& warning : matrix.warnings()) worksheet_write_string(ws, ++r, 0, warning.c_str(), nullptr);
    }
    pageSetup(ws);
}

}  // namespace

Result<WrittenWorkbook> writeMatrixWorkbook(const std::string& path, const TraceMatrix& matrix,
                                            std::span<const std::size_t> rows) {
    if (rows.size() + 1 > kMaxRows)
        return Error{"行が多すぎて 1 つのシートに入りません (最大 " + std::to_string(kMaxRows) + " 行)。"};
    return writeWorkbookFile(path, [&](lxw_workbook* book, WrittenWorkbook&) -> Result<Written> {
        const MatrixFormats formats(book);
        lxw_worksheet* table = workbook_add_worksheet(book, "トレース表");
        lxw_worksheet* coverage = workbook_add_worksheet(book, "カバレッジ");
        if (!table || !coverage) return Error{"シートを作れませんでした。"};
        writeMatrixSheet(table, formats, matrix, rows);
        writeCoverageSheet(coverage, formats, matrix);
        return Written{};
    });
}

}  // namespace quild::xlsx
