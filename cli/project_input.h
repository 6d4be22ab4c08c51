#pragma once
// A project file as the project commands read it.
#include <optional>
#include <string>

#include "cli/commands.h"
#include "core/project/project.h"

namespace quild::cli {

// The project as `quild load` reads it, its slot warnings written to the error stream; none after
// the reason it cannot be read (not JSON, not a project, no table of documents) was written there.
std::optional<ReadProject> readProjectInput(const std::string& path, Streams io);

}  // namespace quild::cli
