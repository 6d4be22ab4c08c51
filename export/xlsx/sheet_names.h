#pragma once
// Worksheet names a workbook accepts: at most 31 characters, none of []:*?/\, not starting or
// ending with an apostrophe, not "History", and no two alike (Excel compares them ignoring case).
#include <string>
#include <vector>

namespace quild::xlsx {

// The wanted names (UTF-8) made valid and unique, in the same order; an empty one becomes "Sheet".
std::vector<std::string> validSheetNames(const std::vector<std::string>& wanted);

}  // namespace quild::xlsx
