#pragma once
// `quild diff`: what changed between two versions of a document or project, record by record;
// `quild show`: a document or project as stable text, git's text converter.
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quild::cli {

// diff OLD NEW [--json]: 0 nothing differs, 1 something does, 2 an input cannot be read, 64 usage,
// 74 standard output cannot be written.
int diffCommand(const std::vector<std::string>& args, Streams io);

// show FILE: 0, 2 the file cannot be read, 64 usage, 74 standard output cannot be written.
int showCommand(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
