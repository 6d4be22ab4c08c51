/*
 * Turns the JSON document and template into the ExportSettings that the body and package writers
 * read: paper size and orientation, font sizes, a fill and accent colour per palette entry, the
 * item columns with their captions and minimum widths, the heading format and the title.
 * readExportSettings is the one entry point and fixes the order of the steps: type sizes come
 * before the columns because column minimums are measured at the table size, and the heading
 * format is made formal before deciding whether headings are numbered. Small helpers that turn
 * JSON field values into text are shared with the rest of the exporter.
 */
#include "export/docx/export_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "export/docx/column_widths.h"
#include "export/docx/formal_look.h"

namespace quild::docx {

namespace {

// Fill used when the template's palette holds no valid colour.
constexpr std::string_view kDefaultFill = "D6E4F0";

// ---- colours ----------------------------------------------------------------------------------

bool parseHexColour(std::string_view s, int rgb[3]) {
    // Accepts only "#RRGGBB" with hex digits in either case; on failure rgb may already be partly
    // written.
    if (s.size() != 7 || s[0] != '#') return false;
    for (int k = 0; k < 3; ++k) {
        int v = 0;
        for (int j = 0; j < 2; ++j) {
            const char c = s[1 + 2 * k + j];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            // Two digits per channel, high digit first: "3" then "F" gives 3*16+15 = 63.
            v = v * 16 + d;
        }
        rgb[k] = v;
    }
    return true;
}

std::string hexOf(const int rgb[3]) {
    char buf[7];
    // Masking keeps each channel to two hex digits, so six characters plus the terminator fit in
    // buf.
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
    return buf;
}

// The palette colours are pastel fills; lines drawn in them would vanish. The accent keeps the
// hue with moderate saturation at a lightness that reads as a rule on white.
std::string accentOf(const int rgb[3]) {
    // Converts to HSL, keeps the hue, caps saturation at 0.55 and sets lightness to 0.40, then
    // converts back. The default fill D6E4F0 gives h ≈ 0.577, s ≈ 0.464, l ≈ 0.89, and comes out
    // as 376A95.
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    // Grey input (all channels equal) keeps hue and saturation at 0, so its accent is grey at 40%
    // lightness: 102 per channel, 666666.
    if (mx > mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
    }
    s = std::min(s, 0.55);
    const double nl = 0.40;
    auto hue = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 1.0 / 2) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    // HSL back to RGB: each channel reads the hue a third of a turn apart, and the lambda wraps
    // that into 0..1.
    const double q = nl < 0.5 ? nl * (1 + s) : nl + s - nl * s;
    const double p = 2 * nl - q;
    int out[3] = {static_cast<int>(std::lround(hue(p, q, h + 1.0 / 3) * 255)),
                  static_cast<int>(std::lround(hue(p, q, h) * 255)),
                  static_cast<int>(std::lround(hue(p, q, h - 1.0 / 3) * 255))};
    return hexOf(out);
}

// Invalid palette entries are dropped silently; the default fill stands in only when none is
// valid, which keeps the palette non-empty.
std::vector<GroupColour> paletteOf(const Value& templ) {
    std::vector<GroupColour> out;
    for (const Value& c : templ["color_palette"].items()) {
        int rgb[3];
        if (parseHexColour(c.str(), rgb)) out.push_back({hexOf(rgb), accentOf(rgb)});
    }
    if (out.empty()) {
        int rgb[3];
        // The default parses as valid, so rgb is always filled here.
        parseHexColour(std::string("#") + std::string(kDefaultFill), rgb);
        out.push_back({std::string(kDefaultFill), accentOf(rgb)});
    }
    return out;
}

// ---- page and type ----------------------------------------------------------------------------

PageSetup pageSetupOf(const Value& document, const Value& templ) {
    // The template's paper name sets the start ("a3..." means A3, "portrait" anywhere means
    // portrait); the document's export_layout then overrides size and orientation separately, and
    // any other value keeps the template's choice.
    const Value& paper = json::at(templ, {"word_export", "paper"});
    const std::string fromTemplate = lower(paper.isString() ? paper.str() : "a4_landscape");
    bool a3 = fromTemplate.rfind("a3", 0) == 0;
    bool portrait = fromTemplate.find("portrait") != std::string::npos;
    const Value& layout = document["export_layout"];
    const std::string size = lower(layout["paper_size"].str());
    if (size == "a3") a3 = true;
    else if (size == "a4") a3 = false;
    const std::string orientation = lower(layout["orientation"].str());
    if (orientation == "portrait") portrait = true;
    else if (orientation == "landscape") portrait = false;

    PageSetup page;
    // Short and long edges in twips; the default a4_landscape gives width 16838 and height 11906.
    const long shortSide = a3 ? 16838 : 11906;
    const long longSide = a3 ? 23811 : 16838;
    page.landscape = !portrait;
    page.width = portrait ? shortSide : longSide;
    page.height = portrait ? longSide : shortSide;
    return page;
}

TypeSizes typeSizesOf(const Value& document) {
    const Value& sizes = json::at(document, {"export_layout", "font_sizes"});
    // A missing, non-numeric or non-finite size takes the fallback and does not count as given;
    // otherwise it is rounded half up and clamped to 6..72 pt, so 10.5 becomes 11 and 100 becomes
    // 72, both counting as given.
    auto points = [&](std::string_view key, int fallback, bool* given = nullptr) {
        const Value& v = sizes[key];
        if (!v.isNumber() || !std::isfinite(v.number())) return fallback;
        if (given) *given = true;
        const double rounded = std::floor(v.number() + 0.5);
        return static_cast<int>(std::clamp(rounded, 6.0, 72.0));
    };
    bool title1Given = false;
    // title1Given decides the title size below: with body 11 pt and no title1 the title is
    // (11+4)*2 = 30 half-points.
    const int title1 = points("title1", 14, &title1Given);
    const int title2 = points("title2", 12);
    const int body = points("body", 10);
    const int table = points("table", 9);
    TypeSizes t;
    t.title1 = title1 * 2;
    t.title2 = title2 * 2;
    // Child groups sit between the two heading levels; half-points allow the midpoint.
    t.subgroup = title1 + title2;
    t.body = body * 2;
    t.table = table * 2;
    // The document information dialog promises this rule to the user: the title takes the group
    // heading size when one is set, and otherwise the body size plus 4 pt.
    t.title = title1Given ? title1 * 2 : std::min(72, body + 4) * 2;
    // Header and footer type follows the table size but stays within 6..8 pt: a 9 pt table gives
    // 16 half-points, 7 pt gives 14, 6 pt gives 12.
    t.small = std::max(12, std::min(t.table, 16));
    return t;
}

// ---- columns ----------------------------------------------------------------------------------

std::vector<Column> columnsOf(const Value& document, const Value& templ, int tableHalfPoints) {
    std::vector<Column> out;
    // Width needed for the text's widest line, measured in em and passed through lineMinimum at
    // the table type size.
    auto lineWidth = [&](std::string_view text, bool bold) { return lineMinimum(widestLineEm(text, bold), tableHalfPoints); };
    auto add = [&](const Value& field, bool extra) {
        // Fields not marked word_show, and fields without a key, get no column.
        if (!field["word_show"].boolean()) return;
        const std::string_view key = field["key"].str();
        if (key.empty()) return;
        Column c;
        c.key = std::string(key);
        c.extra = extra;
        // A label the user set for this document wins; then the template's export caption.
        const Value& overridden = json::at(document, {"label_overrides", "item_fields"})[key];
        const Value& wordLabel = field["word_label"];
        // After the override and word_label, an extra field falls back to its own "label"; every
        // other case asks itemFieldLabel.
        if (overridden.isString() && !overridden.str().empty())
            c.caption = itemFieldLabel(document, templ, key);
        else if (wordLabel.isString() && !wordLabel.str().empty())
            c.caption = std::string(wordLabel.str());
        else if (extra && field["label"].isString() && !field["label"].str().empty())
            c.caption = std::string(field["label"].str());
        else
            c.caption = itemFieldLabel(document, templ, key);
        // Width weight in cm from the template: 3 when missing or not positive, at most 100.
        c.weight = std::min(positiveNumber(field["word_width_cm"], 3.0), 100.0);
        c.align = alignOf(field["word_align"]);
        c.prose = field["word_prose"].boolean();
        // Only fields with no widget or a "text" widget are widened to their longest value later.
        c.oneLine = field["widget"].isNull() || field["widget"].hasText("text");
        c.minimum = lineWidth(c.caption, true);  // headers are bold
        if (field["widget"].hasText("date"))
            c.minimum = std::max(c.minimum, columnWidthFor(textWidthEm(kSampleDate), tableHalfPoints));
        // Every choice must fit on one line, so the widest option raises the minimum.
        for (const Value& option : field["options"].items())
            c.minimum = std::max(c.minimum, lineWidth(option.str(), false));
        out.push_back(std::move(c));
    };
    // Ordinary fields come first, then extra fields, and the columns keep that order.
    for (const Value& f : templ["item_fields"].items()) add(f, false);
    for (const Value& f : templ["item_extra_fields"].items()) add(f, true);
    return out;
}

// One-line fields hold names, codes and short terms: keep them whole on one line as well.
void widenForValues(std::vector<Column>& columns, const Value& document, int tableHalfPoints) {
    // Per column, the widest single line seen so far, in em.
    std::vector<double> widest(columns.size(), 0);
    std::string scratch;
    auto visit = [&](const Value& container) {
        for (const Value& item : groupItems(container)) {
            if (!item.isObject()) continue;
            // A column measures no more values once its widest line has reached kLongestKeptLine.
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i].oneLine && widest[i] < kLongestKeptLine)
                    widest[i] = std::max(widest[i], widestLineEm(textOf(cellValue(item, columns[i]), scratch)));
        }
    };
    // Items of each group and of its direct child groups are measured; entries that are not
    // objects are skipped.
    for (const Value& group : documentGroups(document)) {
        if (!group.isObject()) continue;
        visit(group);
        for (const Value& child : groupChildren(group))
            if (child.isObject()) visit(child);
    }
    // A column whose values were all empty (widest 0) keeps its caption-based minimum.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (widest[i] > 0)
            columns[i].minimum = std::max(columns[i].minimum, lineMinimum(widest[i], tableHalfPoints));
}

}  // namespace

// A number is formatted into scratch and the view points into it, so the result is valid only
// until scratch changes; null, arrays and objects give empty text.
std::string_view textOf(const Value& v, std::string& scratch) {
    switch (v.kind()) {
        case json::Kind::String: return v.str();
        case json::Kind::Int:
        case json::Kind::UInt:
        case json::Kind::Double: scratch = json::numberText(v); return scratch;
        case json::Kind::Bool: return v.boolean() ? "true" : "false";
        default: return {};
    }
}

std::string textCopy(const Value& v) {
    std::string scratch;
    return std::string(textOf(v, scratch));
}

// ASCII only; the bytes of multi-byte UTF-8 characters stay as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// kFullWidthSpace is several UTF-8 bytes and is matched as a unit; an empty string counts as
// blank.
bool isBlank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') {
            ++i;
        } else if (s.substr(i, kFullWidthSpace.size()) == kFullWidthSpace) {
            i += kFullWidthSpace.size();
        } else {
            return false;
        }
    }
    return true;
}

std::string_view trimEnd(std::string_view s) {
    for (;;) {
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
            s.remove_suffix(1);
        } else if (s.size() >= kFullWidthSpace.size() &&
                   s.substr(s.size() - kFullWidthSpace.size()) == kFullWidthSpace) {
            s.remove_suffix(kFullWidthSpace.size());
        } else {
            return s;
        }
    }
}

// Zero, negative values, NaN and infinity all give the fallback.
double positiveNumber(const Value& v, double fallback) {
    if (!v.isNumber()) return fallback;
    const double d = v.number();
    return std::isfinite(d) && d > 0 ? d : fallback;
}

// The search resumes after the inserted text, so the replacement is never searched again:
// replacing "a" with "aa" in "aa" gives "aaaa".
std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Extra fields are read from the item's "extra" object, the others from the item itself.
const Value& cellValue(const Value& item, const Column& c) {
    return c.extra ? item["extra"][c.key] : item[c.key];
}

ExportSettings readExportSettings(const Value& document, const Value& templ) {
    ExportSettings s;
    // The settings keep pointers to both inputs, not copies.
    s.document = &document;
    s.templ = &templ;
    const Value& we = templ["word_export"];
    s.toc = we["toc"].boolean();
    // A table of contents needs headings with outline levels, so toc turns outline on.
    s.outline = we["headings"].boolean() || s.toc;
    s.page = pageSetupOf(document, templ);
    s.sizes = typeSizesOf(document);
    s.palette = paletteOf(templ);
    // Built after the sizes because the column minimums depend on the table type size.
    s.columns = columnsOf(document, templ, s.sizes.table);
    s.separator = std::string(effectiveSeparator(document, &templ));
    s.nameKey = std::string(groupLabelField(templ));
    const Value& format = we["section_header_format"];
    // The default format carries the "■" marker, which the formal look strips right after.
    s.headingFormat = format.isString() ? std::string(format.str()) : "■  {cat_prefix}{name}";
    s.issue = readDocumentIssue(document, templ);
    if (s.issue.formal) s.headingFormat = formalHeadingFormat(s.headingFormat);
    // Checked after the formal rewrite, so it describes the format actually used.
    s.numberedHeadings = s.headingFormat.find("{cat_prefix}") != std::string::npos;
    // Label column: 3.5 cm by default, clamped to 1..20 cm, then to at most half the text width,
    // which is 7569 twips on landscape A4 with the default margins.
    s.metaLabelWidth = static_cast<long>(
        std::lround(std::clamp(positiveNumber(we["meta_label_width_cm"], 3.5), 1.0, 20.0) * kTwipsPerCm));
    s.metaLabelWidth = std::min(s.metaLabelWidth, s.page.textWidth() / 2);

    bool anyProse = false;
    for (const Column& c : s.columns) anyProse = anyProse || c.prose;
    // Prose layout needs both a column marked word_prose and a document asking for "prose"; either
    // alone gives table rows.
    s.prose = anyProse && json::at(document, {"export_layout", "item_body_style"}).str() == "prose";
    // In prose layout an item is introduced by a heading made of its number and its name: the
    // first field shown in the table that is neither the number nor running text.
    if (s.prose)
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            if (s.columns[i].key != "no" && !s.columns[i].prose) {
                // nameColumn stays npos when every column is "no" or prose.
                s.nameColumn = i;
                break;
            }
    // In prose layout the columns are not widened to their values.
    if (!s.prose) widenForValues(s.columns, document, s.sizes.table);
    s.title = documentTitle(document, templ);
    return s;
}

}  // namespace quild::docx
