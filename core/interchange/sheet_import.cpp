/*
 * Turns a spreadsheet file's bytes into an imported document: isWorkbookFile picks the workbook
 * reader or the CSV reader, and the table either reader returns is handed to rowsToDocument.
 */
#include "core/interchange/sheet_import.h"

#include "core/interchange/csv_decode.h"
#include "core/interchange/xlsx_read.h"

namespace quild::interchange {

namespace {

std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lowerExtension(std::string_view path) {
    std::string_view name = baseName(path);
    const std::size_t dot = name.rfind('.');
    // The extension keeps its dot, and only ASCII letters are lowered, so "Book.XLSX" gives
    // ".xlsx" and a name with no dot gives "".
    std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// As spreadsheet programs name the one sheet of a CSV file they open.
std::string csvSheetName(std::string_view path) {
    std::string_view name = baseName(path);
    const std::size_t dot = name.rfind('.');
    // A leading dot is not taken as an extension: ".csv" stays ".csv", while "data/名簿.csv" gives
    // "名簿".
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

}  // namespace

bool isWorkbookFile(std::string_view fileName, std::string_view bytes) {
    if (workbookKind(bytes) != WorkbookKind::Other) return true;
    const std::string ext = lowerExtension(fileName);
    return ext == ".xlsx" || ext == ".xlsm" || ext == ".xls";
}

Result<ImportedDocument> importSheetFile(std::string bytes, std::string_view fileName, const json::Value& templ,
                                         const std::optional<std::string>& sheet) {
    Result<SheetTable> table = isWorkbookFile(fileName, bytes) ? readXlsx(bytes, sheet)
                                                               : readCsv(bytes, csvSheetName(fileName));
    // Swapping with an empty string releases the file's buffer, not just its contents, before the
    // document is built.
    std::string().swap(bytes);
    if (!table) return table.error();
    return rowsToDocument(std::move(table).value(), templ);
}

}  // namespace quild::interchange
