/*
 * Writes Excel workbooks for the export commands. exportWorkbook builds the sheets first and
 * writes the file only if they all built. It prints writer warnings to standard error and the
 * absolute output path to standard output. exportProjectWorkbook refuses a project with no
 * exportable documents before calling it.
 */
#include "cli/workbook_export.h"

#include <filesystem>

#include "cli/output.h"
#include "export/xlsx/workbook_writer.h"
#include "host/paths.h"

namespace quild::cli {

bool isWorkbookPath(const std::string& out) {
    // A path of exactly ".xlsx" is long enough and is accepted.
    if (out.size() < 5) return false;
    std::string ext = out.substr(out.size() - 5);
    // Only ASCII letters are lowercased, so ".XLSX" and ".XlSx" both match.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".xlsx";
}

int exportWorkbook(const std::vector<xlsx::SheetDocument>& documents, const std::string& out, Streams io) {
    auto sheets = xlsx::workbookSheets(documents);
    if (!sheets) {
        line(io.err, "ファイルを開けませんでした: " + sheets.error().message);
        return kUnreadable;
    }
    auto written = xlsx::writeWorkbook(out, sheets.value());
    if (!written) {
        line(io.err, "Excel 出力先を書き込めませんでした: " + written.error().message);
        return kWriteFailed;
    }
    for (const std::string& warning : written->warnings) line(io.err, "警告: " + warning);
    std::error_code ec;
    const std::filesystem::path shown = std::filesystem::absolute(host::pathFromUtf8(out), ec);
    // If the absolute path cannot be formed, the path is printed as given.
    line(io.out, ec ? out : host::utf8FromPath(shown));
    return kOk;
}

int exportProjectWorkbook(const json::Value& project, const std::string& out, Streams io) {
    const std::vector<xlsx::SheetDocument> documents = xlsx::projectSheetDocuments(project);
    if (documents.empty()) {
        line(io.err, "ファイルを開けませんでした: 出力できる文書がプロジェクトにありません。");
        return kUnreadable;
    }
    return exportWorkbook(documents, out, io);
}

}  // namespace quild::cli
