/*
 * Shared output helpers: `line` writes text and a newline without checking errors; `usage` adds a
 * --help hint and returns 64.
 */
#include "cli/output.h"

namespace quild::cli {

void line(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

int usage(Streams io, std::string_view problem) {
    line(io.err, problem);
    line(io.err, "quild --help で使い方を表示します。");
    return kUsage;
}

}  // namespace quild::cli
