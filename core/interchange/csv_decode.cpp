/*
 * Turns CSV file bytes into a SheetTable. decodeCsvBytes drops a leading UTF-8 mark and keeps
 * valid UTF-8 as it is, converting anything else from CP932 through iconv. parseCsv then walks the
 * text once, appending characters to the current cell of a CsvRows, which ends cells and rows,
 * numbers them and stops at the row limit while parseCsv checks the column limit. readCsv chains
 * the two and passes on the first error.
 */
#include "core/interchange/csv_decode.h"

#include <iconv.h>

#include "core/json/text.h"

namespace quild::interchange {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// CP932 to UTF-8 through the C library's converter.
Result<std::string> fromCp932(std::string_view bytes) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Error{"Shift_JIS (CP932) の文字コード変換を使えません。UTF-8 で保存した CSV を使ってください。"};
    std::string out;
    // A half-width katakana is one CP932 byte and three UTF-8 bytes: the most any byte grows.
    out.resize(bytes.size() * 3 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    // One call converts the whole input. On any failure, including a sequence cut off at the end,
    // inLeft still counts the unread bytes, so the position below is the first byte not converted,
    // counted from 1: with 5 bytes read before the bad one, the message names byte 6.
    const std::size_t result = ::iconv(cd, &in, &inLeft, &to, &toLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) {
        const std::size_t at = bytes.size() - inLeft;
        return Error{"文字コードを判別できません: UTF-8 でも Shift_JIS (CP932) でもないバイトがあります（" +
                     std::to_string(at + 1) + " バイト目）。"};
    }
    out.resize(out.size() - toLeft);
    out.shrink_to_fit();
    return out;
}

// Line breaks inside a cell as the documents keep them.
void appendCellText(std::string& cell, std::string_view piece) {
    // Every CR becomes LF, and a CR LF pair becomes one LF: "a\r\nb\rc" appends "a\nb\nc".
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] != '\r') {
            cell += piece[i];
            continue;
        }
        cell += '\n';
        if (i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
    }
}

// Holds the row and cell being built. column_ counts every cell position and number_ every row,
// empty ones included, so stored cells and rows keep their place in the file even though empty
// ones are dropped: for "a,,b" the cells stored are column 0 and column 2.
class CsvRows {
public:
    explicit CsvRows(SheetTable& table) : table_(table) {}

    void endCell() {
        if (!cell_.empty()) row_.cells.push_back({column_, std::move(cell_)});
        cell_.clear();
        ++column_;
    }
    // False once the table holds more rows than an import takes.
    bool endRow() {
        endCell();
        ++number_;
        column_ = 0;
        if (row_.cells.empty()) return true;
        row_.number = number_;
        table_.rows.push_back(std::move(row_));
        row_ = ReadRow{};
        // The row that pushes the count past kMaxSheetRows is still stored; the caller then stops
        // with an error.
        return table_.rows.size() <= kMaxSheetRows;
    }
    std::string& cell() { return cell_; }
    bool columnsExhausted() const { return column_ >= kMaxSheetColumns; }

private:
    SheetTable& table_;
    ReadRow row_;
    std::string cell_;
    std::uint32_t column_ = 0;
    std::uint32_t number_ = 0;
};

std::string tooManyRows() {
    return "行が多すぎます: 取り込めるのは内容のある行 " + std::to_string(kMaxSheetRows) +
           " 行までです。ファイルを分けて取り込んでください。";
}

}  // namespace

// Letters in bijective base 26 from column 0: 0 → A, 25 → Z, 26 → AA (n = 27 gives "A", then n = 1
// gives another "A"). The 64-bit count keeps the +1 from overflowing.
std::string columnName(std::uint32_t column) {
    std::string name;
    std::uint64_t n = std::uint64_t{column} + 1;
    while (n > 0) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return name;
}

Result<DecodedText> decodeCsvBytes(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    if (json::isValidUtf8(bytes)) return DecodedText{std::string(bytes), TextEncoding::Utf8};
    auto converted = fromCp932(bytes);
    if (!converted) return converted.error();
    return DecodedText{std::move(converted).value(), TextEncoding::Cp932};
}

Result<SheetTable> parseCsv(std::string_view text, std::string sheetName) {
    SheetTable table;
    table.name = std::move(sheetName);
    CsvRows rows(table);
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (rows.columnsExhausted())
            return Error{"列が多すぎます: 1 行に取り込めるのは " + std::to_string(kMaxSheetColumns) + " 列までです。"};
        // Text after the closing quote joins the same cell: "ab"cd, gives abcd.
        if (text[i] == '"') {
            // A quoted cell: up to the quote that is not doubled.
            std::size_t j = i + 1;
            for (;;) {
                const std::size_t quote = text.find('"', j);
                if (quote == std::string_view::npos)
                    return Error{"CSV の形式が正しくありません: 閉じていない \" があります。"};
                appendCellText(rows.cell(), text.substr(j, quote - j));
                if (quote + 1 < n && text[quote + 1] == '"') {
                    rows.cell() += '"';
                    j = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
        }
        // An unquoted cell, or what follows a closing quote, up to the comma or row end.
        const std::size_t stop = text.find_first_of(",\r\n", i);
        const std::size_t end = stop == std::string_view::npos ? n : stop;
        rows.cell().append(text.substr(i, end - i));
        i = end;
        if (i == n) break;
        if (text[i] == ',') {
            rows.endCell();
            ++i;
            continue;
        }
        if (!rows.endRow()) return Error{tooManyRows()};
        // CR LF is one row end, and a lone CR or LF ends a row too. Text that ends in a row break
        // returns below without ending another, empty row.
        i += text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
        if (i == n) return table;
    }
    // The last row when no line break follows it; empty text ends here with no rows.
    if (!rows.endRow()) return Error{tooManyRows()};
    return table;
}

Result<SheetTable> readCsv(std::string_view bytes, std::string sheetName) {
    auto decoded = decodeCsvBytes(bytes);
    if (!decoded) return decoded.error();
    return parseCsv(decoded->text, std::move(sheetName));
}

}  // namespace quild::interchange
