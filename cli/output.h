#pragma once
// What every quild command shares: the exit statuses they have in common and how a line or a
// usage problem reaches the user. The rule across commands: 0 success, 1 a result the caller must
// look at, 2 an input that cannot be read (memory running out included), 64 a usage error, 74 an
// output that cannot be written.
#include <cstdio>
#include <string_view>

#include "cli/commands.h"

namespace quild::cli {

inline constexpr int kOk = 0;
inline constexpr int kUnreadable = 2;
inline constexpr int kUsage = 64;
inline constexpr int kWriteFailed = 74;

// The text and a line feed.
void line(std::FILE* stream, std::string_view text);
// Reports the problem with a pointer to --help; answers the usage status.
int usage(Streams io, std::string_view problem);

}  // namespace quild::cli
