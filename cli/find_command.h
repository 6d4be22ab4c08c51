#pragma once
// `quild find`: the editor's find over a document or every document of a project.
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quild::cli {

// find FILE TEXT [--json] [--case]
int findCommand(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
