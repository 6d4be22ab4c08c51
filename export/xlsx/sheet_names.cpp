#include "export/xlsx/sheet_names.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace quild::xlsx {

namespace {

// Excel counts the name in UTF-16 units.
constexpr std::size_t kMaxUnits = 31;

// The UTF-8 sequences of a text, one per character; a stray byte counts as a character of its own.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::size_t utf16Units(std::string_view character) { return character.size() == 4 ? 2 : 1; }

bool isForbidden(std::string_view c) { return c.size() == 1 && std::string_view("[]:*?/\\").find(c[0]) != std::string_view::npos; }

// The name's characters with the forbidden ones replaced, trimmed of apostrophes at either end,
// cut to `limit` UTF-16 units.
std::string cleaned(std::string_view wanted, std::size_t limit) {
    std::vector<std::string_view> chars = characters(wanted);
    while (!chars.empty() && chars.front() == "'") chars.erase(chars.begin());
    std::string out;
    std::size_t units = 0;
    for (std::string_view c : chars) {
        if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x20) c = " ";
        if (units + utf16Units(c) > limit) break;
        out += isForbidden(c) ? std::string_view("_") : c;
        units += utf16Units(c);
    }
    while (!out.empty() && out.back() == '\'') out.pop_back();
    return out;
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::vector<std::string> validSheetNames(const std::vector<std::string>& wanted) {
    std::vector<std::string> names;
    std::vector<std::string> taken{"history"};  // Excel keeps this name for itself
    for (const std::string& w : wanted) {
        std::string name = cleaned(w, kMaxUnits);
        if (name.empty()) name = "Sheet";
        for (int n = 2; std::find(taken.begin(), taken.end(), folded(name)) != taken.end(); ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            std::string base = cleaned(w, kMaxUnits - suffix.size());
            if (base.empty()) base = "Sheet";
            name = base + suffix;
        }
        taken.push_back(folded(name));
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace quild::xlsx
