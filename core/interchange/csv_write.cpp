/*
 * Escapes one field at a time in csvField, while appendCsvRow only joins the results.
 */
#include "core/interchange/csv_write.h"

namespace quild::interchange {

std::string csvField(std::string_view text) {
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quoted) return std::string(text);
    // The apostrophe goes inside the quotes: =1+2 is written "'=1+2".
    std::string out = formula ? "\"'" : "\"";
    for (char c : text) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

void appendCsvRow(std::string& out, std::span<const std::string> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

}  // namespace quild::interchange
