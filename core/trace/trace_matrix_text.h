#pragma once
// The trace matrix as text: the tab-separated rows of `quild matrix`, and the table that the CSV
// file and the workbook share (per document its number, label and review value, then the row's
// gaps and its suspect links).
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/trace/trace_matrix.h"

namespace quild {

// The shown rows as tab-separated lines of six fields (requirement number and label, basic design
// number and label, detail design number and label; empty for an empty cell, line breaks and tabs
// inside a text as spaces), then the coverage lines.
std::string matrixTabText(const TraceMatrix& matrix, std::span<const std::size_t> rows);

// "要件定義 番号", "要件定義 名称", "要件定義 レビュー", … "詳細設計 レビュー", "ギャップ", "要確認".
std::vector<std::string> matrixTableHeader();
inline constexpr std::size_t kMatrixTableColumns = 3 * kMatrixColumns + 2;
// The fields of one row under matrixTableHeader: texts as they stand, "—" for the number of an
// empty cell, the gaps in words, then the documents whose link in this row is suspect
// ("基本設計・詳細設計").
std::vector<std::string> matrixTableFields(const TraceMatrix& matrix, const MatrixRow& row);

// The shown rows as a CSV file (with its byte-order mark): the header, then one line per row.
std::string matrixCsv(const TraceMatrix& matrix, std::span<const std::size_t> rows);

}  // namespace quild
