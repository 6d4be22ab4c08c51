#pragma once
// The headless front end: each subcommand takes its arguments and the two output streams and
// answers the process exit status, so tests and build pipelines drive the core end to end.
#include <cstdio>
#include <string>
#include <vector>

namespace quild::cli {

struct Streams {
    std::FILE* out;
    std::FILE* err;
};

int run(const std::vector<std::string>& args, Streams io);

}  // namespace quild::cli
