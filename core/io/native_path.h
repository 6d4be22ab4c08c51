#pragma once
// Paths travel through the program as UTF-8 text. On Windows a std::filesystem::path made from a
// narrow string is read in the system code page, which mangles Japanese folder and file names;
// made from char8_t text it is read as UTF-8 on every platform. Every file the program opens goes
// through these two.
#include <filesystem>
#include <string>
#include <string_view>

namespace quild {

inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace quild
