#pragma once
// The trace matrix written as an Excel workbook for a review meeting: a sheet "トレース表" with the
// three documents as number, label and review columns, the review values coloured as the editor
// colours them, the rows with a gap shaded, the documents whose link is suspect (要確認) named, a
// frozen header row and an autofilter; a sheet "カバレッジ" with the coverage figures, each with a
// bar, and the matrix's warnings.
#include <cstddef>
#include <span>
#include <string>

#include "core/result.h"
#include "core/trace/trace_matrix.h"
#include "export/xlsx/workbook_writer.h"

namespace quild::xlsx {

// Writes the rows of `matrix` at the given positions (every row, or the ones a filter kept) to
// `path` as writeWorkbook writes: a failure leaves a file already there as it was.
Result<WrittenWorkbook> writeMatrixWorkbook(const std::string& path, const TraceMatrix& matrix,
                                            std::span<const std::size_t> rows);

}  // namespace quild::xlsx
