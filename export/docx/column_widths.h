#pragma once
// Column widths of the export's tables, in twips.
#include <vector>

namespace quild::docx {

// Splits `total` in proportion to `weights` so that the widths add up to it exactly (largest
// remainder), each at least `minimum` where the total allows it.
std::vector<long> fitWidths(const std::vector<double>& weights, long total, long minimum);

}  // namespace quild::docx
