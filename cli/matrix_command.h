#pragma once
// `quild matrix`: the traceability matrix of a project as text, JSON, CSV or an Excel workbook.
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quild::cli {

// matrix PROJECT [--json | --csv | --xlsx OUT.xlsx] [--gaps]
int matrixCommand(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
