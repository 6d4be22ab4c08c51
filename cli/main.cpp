#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// The arguments after the program's own name, as UTF-8, which every command takes its paths in.
std::vector<std::string> argumentsAfterProgram(int argc, char** argv) {
#ifdef _WIN32
    // The narrow argv of Windows is in the system code page, which cannot hold every Japanese
    // path: the wide command line is the real one. A character that cannot be converted (a lone
    // surrogate) becomes U+FFFD, so that every argument keeps its place.
    (void)argc;
    (void)argv;
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return out;
    for (int i = 1; i < count; ++i) {
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, '\0');
        if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        text.resize(text.size() - 1);  // the terminating NUL
        out.push_back(std::move(text));
    }
    ::LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // What the commands print is UTF-8 as well.
    ::SetConsoleOutputCP(CP_UTF8);
#endif
    return quild::cli::run(argumentsAfterProgram(argc, argv), {stdout, stderr});
}
