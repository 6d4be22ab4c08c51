#pragma once
// What the export reads from the document and its template before writing anything: paper, type
// sizes, group colours, the item columns, the heading format and the title. A key that is missing
// or of another type than expected counts as empty or takes its default.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/document_info/document_issue.h"
#include "core/json/value.h"
#include "export/docx/wordml.h"

namespace quild::docx {

using json::Value;

// ---- field values as text -------------------------------------------------------------------

inline constexpr std::string_view kFullWidthSpace = "\u3000";

// The text a field value is shown as: strings as they are, numbers and booleans as JSON writes
// them, anything else as nothing. `scratch` holds the text of a number.
std::string_view textOf(const Value& v, std::string& scratch);
std::string textCopy(const Value& v);
std::string lower(std::string_view s);
// Only spaces, tabs, line breaks and full-width spaces (or nothing).
bool isBlank(std::string_view s);
// Without trailing spaces, tabs and full-width spaces.
std::string_view trimEnd(std::string_view s);
// A positive finite number, or `fallback`.
double positiveNumber(const Value& v, double fallback);
std::string replaceAll(std::string text, std::string_view what, std::string_view with);

// ---- page and type ----------------------------------------------------------------------------

struct PageSetup {
    long width = 0, height = 0;  // twips
    bool landscape = true;
    // 15 mm at the sides gives a landscape A4 text width of 26.7 cm, the width the built-in
    // templates' column widths add up to; 20 mm top and bottom leave room for header and footer.
    long top = 1134, bottom = 1134, left = 850, right = 850, header = 567, footer = 567;
    long textWidth() const { return width - left - right; }
    long textHeight() const { return height - top - bottom; }
};

// Font sizes in half-points, as Word stores them.
struct TypeSizes {
    int title = 28, title1 = 28, subgroup = 26, title2 = 24, body = 20, table = 18;
    int small = 16;  // header, footer, figure notices
};

struct GroupColour {
    std::string fill;    // the palette colour, pale, behind headings and header rows
    std::string accent;  // a deep tone of the same hue for rules and bars
};

// ---- item columns -----------------------------------------------------------------------------

struct Column {
    std::string key;
    bool extra = false;  // value lives in the item's "extra" object
    std::string caption;
    double weight = 3.0;  // centimetres as the template gives them
    Align align = Align::Left;
    bool prose = false;
    bool oneLine = false;  // a "text" field: short values such as names and codes
    // Twips the column never gets less of where the page allows: room for its caption, a date in
    // date fields, the longest choice, the longest value of a one-line field (each up to a
    // few characters, see kLongestKeptLine).
    long minimum = 0;
};

const Value& cellValue(const Value& item, const Column& c);

// ---- everything together ----------------------------------------------------------------------

struct ExportSettings {
    const Value* document = nullptr;
    const Value* templ = nullptr;
    bool toc = false;      // a table of contents, and bookmarks on the headings
    bool outline = false;  // headings with outline levels
    bool prose = false;    // items as running text rather than table rows
    bool numberedHeadings = false;  // the heading format has a place for the group number
    PageSetup page;
    TypeSizes sizes;
    std::vector<GroupColour> palette;  // never empty
    std::vector<Column> columns;
    // In prose layout, the column that names an item in its heading; npos when none.
    std::size_t nameColumn = static_cast<std::size_t>(-1);
    std::string separator;      // between numbers of child-group headings
    std::string nameKey;        // the key groups keep their name under
    std::string headingFormat;  // with "{cat_prefix}" and "{name}"
    std::string title;
    long metaLabelWidth = 0;  // twips, the label column of label | value tables
    // Number, edition, cover, revision history, list of figures and the look the document asks for.
    DocumentIssue issue;
};

// `document` and `templ` must outlive the settings.
ExportSettings readExportSettings(const Value& document, const Value& templ);

}  // namespace quild::docx
