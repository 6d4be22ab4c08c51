/*
 * Switches output between the standard and the formal look: runFonts picks the run-font element,
 * formalHeadingFormat strips the "■" marker from a heading format, and useFormalFonts rewrites
 * already finished XML text.
 */
#include "export/docx/formal_look.h"

#include "export/docx/wordml.h"

namespace quild::docx {

std::string_view runFonts(bool formal) {
    return formal ? kFormalRunFonts : kRunFonts;
}

std::string formalHeadingFormat(std::string format) {
    // Each "■" goes with the ASCII spaces after it and at most one full-width space; the search
    // restarts at the same spot because erase moved the rest left.
    for (std::size_t at = format.find("■"); at != std::string::npos; at = format.find("■", at)) {
        std::size_t end = at + std::string_view("■").size();
        while (end < format.size() && format[end] == ' ') ++end;
        if (format.compare(end, 3, "\u3000") == 0) end += 3;
        format.erase(at, end - at);
    }
    return format;
}

void useFormalFonts(std::string& part) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = part.find(kRunFonts); at != std::string::npos;
         at = part.find(kRunFonts, from)) {
        if (out.empty()) out.reserve(part.size() + part.size() / 8);
        out.append(part, from, at - from);
        out += kFormalRunFonts;
        from = at + kRunFonts.size();
    }
    // With no match, part is left as it was and nothing is copied.
    if (from == 0) return;
    out.append(part, from, std::string::npos);
    part = std::move(out);
}

void useFormalFonts(std::vector<std::string>& pieces) {
    for (std::string& piece : pieces) useFormalFonts(piece);
}

}  // namespace quild::docx
