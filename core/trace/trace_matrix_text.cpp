/*
 * Turns a built TraceMatrix into text output. matrixTabText writes the chosen rows as
 * tab-separated record numbers and labels, followed by the coverage lines. matrixTableHeader and
 * matrixTableFields give a fixed-width table of number, label and review value per column, plus
 * the gaps and the suspect documents. matrixCsv writes that table through the CSV writer.
 */
#include "core/trace/trace_matrix_text.h"

#include "core/interchange/csv_write.h"
#include "core/model/document_model.h"
#include "core/trace/project_documents.h"

namespace quild {

namespace {

// One field of a tab-separated line: line breaks and tabs inside become spaces.
std::string oneField(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

std::string matrixTabText(const TraceMatrix& matrix, std::span<const std::size_t> rows) {
    std::string text;
    for (std::size_t position : rows) {
        const MatrixRow& row = matrix.rows()[position];
        for (std::size_t column = 0; column < kMatrixColumns; ++column) {
            if (column > 0) text += '\t';
            const std::uint32_t k = row.cells[column];
            // An empty cell adds one tab, and the column's leading tab is already written, so (R,
            // —, D) reads "no\tlabel\t\t\tno\tlabel", still six fields.
            if (k == MatrixRow::kEmpty) {
                text += '\t';
                continue;
            }
            const RecordRef record = matrix.record(k);
            text += oneField(record.no) + '\t' + oneField(record.label);
        }
        text += '\n';
    }
    // The coverage lines follow the rows in the same text, one per line.
    for (const CoverageLine& line : coverageLines(matrix.coverage())) text += line.text() + '\n';
    return text;
}

std::vector<std::string> matrixTableHeader() {
    std::vector<std::string> header;
    for (SlotKey slot : designSlots())
        for (const char* caption : {" 番号", " 名称", " レビュー"}) header.push_back(std::string(slotLabel(slot)) + caption);
    header.push_back("ギャップ");
    header.push_back("要確認");
    return header;
}

std::vector<std::string> matrixTableFields(const TraceMatrix& matrix, const MatrixRow& row) {
    std::vector<std::string> fields;
    fields.reserve(kMatrixTableColumns);
    for (std::uint32_t k : row.cells) {
        if (k == MatrixRow::kEmpty) {
            fields.insert(fields.end(), {"—", "", ""});
            continue;
        }
        RecordRef record = matrix.record(k);
        fields.push_back(std::move(record.no));
        fields.push_back(std::move(record.label));
        fields.push_back(matrix.reviewText(k));
    }
    fields.push_back(gapText(row.gaps));
    std::string suspect;
    // Bit c names the downstream document of a suspect link, taken from designSlots()[c], the same
    // order the header uses.
    const std::uint8_t cells = matrix.suspectCells(row);
    for (std::size_t column = 0; column < kMatrixColumns; ++column) {
        if ((cells & (1u << column)) == 0) continue;
        if (!suspect.empty()) suspect += "・";
        suspect += slotLabel(designSlots()[column]);
    }
    fields.push_back(std::move(suspect));
    return fields;
}

std::string matrixCsv(const TraceMatrix& matrix, std::span<const std::size_t> rows) {
    // The byte-order mark comes before the header row.
    std::string text(interchange::kUtf8Bom);
    interchange::appendCsvRow(text, matrixTableHeader());
    for (std::size_t position : rows) interchange::appendCsvRow(text, matrixTableFields(matrix, matrix.rows()[position]));
    return text;
}

}  // namespace quild
