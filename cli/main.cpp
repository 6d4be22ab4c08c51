#include <cstdio>

#include "cli/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quild::cli::run(args, {stdout, stderr});
}
