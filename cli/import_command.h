#pragma once
// `import`: a workbook (.xlsx) or CSV file as a new document of a chosen template.
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quild::cli {

// import IN.xlsx|IN.csv OUT.mld --template TEMPLATE [--sheet NAME]
int importCommand(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
