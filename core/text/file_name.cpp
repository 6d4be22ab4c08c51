/*
 * Copies the text and replaces each control byte (below 0x20, or 0x7F) and each listed reserved
 * character with '_', one byte at a time.
 */
#include "core/text/file_name.h"

namespace quild {

std::string asFileName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (control || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

}  // namespace quild
