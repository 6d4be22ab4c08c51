#pragma once
// Path rules of the host: which names the editor opens, what counts as an absolute path, and the
// document path named on the command line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/native_path.h"

namespace quild::host {

// True when the name ends in ".mld", ".mlproj" or ".json", ignoring the case of ASCII letters.
bool isOpenableFileName(std::string_view name);

// Windows rules: "C:\x" or "C:/x", a UNC path "\\server\share", or a device / extended-length
// path ("\\?\", "\\.\"). "C:x", "\x" and bare names are not absolute.
bool isAbsoluteWindowsPath(std::string_view path);
bool isAbsolutePosixPath(std::string_view path);
// The rule of the platform the program runs on.
bool isAbsolutePath(std::string_view path);

// UTF-8 text to a path and back (the platform's own encoding in between).
using quild::pathFromUtf8;
using quild::utf8FromPath;

// The first argument (after the program's own path) that is valid UTF-8, does not begin with "-"
// and names an openable file.
std::optional<std::string> startupOpenPathFrom(const std::vector<std::string>& argumentsAfterProgram);

}  // namespace quild::host
