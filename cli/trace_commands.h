#pragma once
// The project commands over trace links: `impact` (what traces to a record) and `check` (link
// problems and review progress, for a build server to run on every commit of a project file) and
// `suspect` (links whose upstream record changed since they were made or confirmed).
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quild::cli {

// impact PROJECT RID [--json]
int impactCommand(const std::vector<std::string>& args, Streams io);
// check PROJECT [--json] [--strict]
int checkCommand(const std::vector<std::string>& args, Streams io);
// suspect PROJECT [--json] | suspect PROJECT --confirm RID | suspect PROJECT --confirm-all
int suspectCommand(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
