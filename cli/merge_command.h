#pragma once
// `quild merge3`: three versions of a document or project merged by record identity, the way git
// calls a merge driver (`quild merge3 %O %A %B`: the result replaces OURS).
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quild::cli {

// merge3 BASE OURS THEIRS [-o OUT] [--conflicts OUT.json]
int merge3Command(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
