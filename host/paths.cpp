/*
 * Checks host paths as plain strings, with no file system access: a file-type test that ignores
 * ASCII case, absolute-path rules for Windows and POSIX with one chosen at compile time, and the
 * choice of a startup document from the command-line arguments.
 */
#include "host/paths.h"

#include "core/json/text.h"

namespace quild::host {

namespace {

// Only A to Z are folded, so bytes of multi-byte UTF-8 characters are never changed.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithLower(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    // Only the tail is compared, and `ending` must already be lower case: for "Plan.JSON" the tail
    // ".JSON" folds to ".json".
    name = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (lowerAscii(name[i]) != ending[i]) return false;
    return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool isOpenableFileName(std::string_view name) {
    return endsWithLower(name, ".mld") || endsWithLower(name, ".mlproj") || endsWithLower(name, ".json");
}

bool isAbsoluteWindowsPath(std::string_view p) {
    // "C:\x" and "C:/x" pass, while "C:x" fails because p[2] is not a separator.
    if (p.size() >= 3 && isLetter(p[0]) && p[1] == ':' && isSeparator(p[2])) return true;
    if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) {
        // Device and extended-length prefixes: "\\?\" and "\\.\".
        if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && isSeparator(p[3])) return true;
        // UNC: two separators, a server name, a separator, a share name.
        std::string_view rest = p.substr(2);
        std::size_t cut = rest.find_first_of("\\/");
        // A cut of 0 means the server name is empty; npos means there is no share part, as in
        // "\\srv".
        if (cut == 0 || cut == std::string_view::npos) return false;
        std::string_view share = rest.substr(cut + 1);
        std::size_t shareEnd = share.find_first_of("\\/");
        // "\\srv\share" gives share "share" and is absolute; "\\srv\" leaves an empty share and is
        // not.
        return shareEnd != 0 && !share.empty();
    }
    return false;
}

bool isAbsolutePosixPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool isAbsolutePath(std::string_view path) {
#if defined(_WIN32)
    return isAbsoluteWindowsPath(path);
#else
    return isAbsolutePosixPath(path);
#endif
}

std::optional<std::string> startupOpenPathFrom(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!json::isValidUtf8(argument)) continue;
        // Arguments that look like options are skipped, so "-x.json" is never taken as a path.
        if (!argument.empty() && argument[0] == '-') continue;
        // Only the name is checked, so the file does not have to exist.
        if (isOpenableFileName(argument)) return argument;
    }
    return std::nullopt;
}

}  // namespace quild::host
