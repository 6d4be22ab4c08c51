#include "export/docx/docx_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "export/docx/image_data.h"
#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

using json::Value;

// ---- units and fixed choices ------------------------------------------------------------------

constexpr double kTwipsPerCm = 1440.0 / 2.54;
constexpr long kEmuPerTwip = 635;
constexpr long kEmuPerPixel = 9525;  // at 96 dpi

// Japanese text in a Japanese family, Latin text in Arial: every Windows machine has both, and
// Arial's metric twin lets other office suites lay out the same line breaks.
constexpr std::string_view kJapaneseFont = "Yu Gothic";
constexpr std::string_view kJapaneseFontLocalName = "游ゴシック";
constexpr std::string_view kLatinFont = "Arial";

// Set on every run as well as in the defaults: some readers ignore the defaults, and the hint makes
// ambiguous characters (quotes, dashes, middle dots) take the Japanese glyphs.
constexpr std::string_view kRunFonts =
    "<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Arial\" w:cs=\"Arial\" "
    "w:hint=\"eastAsia\"/>";

constexpr std::string_view kFullWidthSpace = "\u3000";

constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kXmlDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

constexpr std::string_view kBorderColour = "8C8C8C";
constexpr std::string_view kLabelFill = "F2F2F2";
constexpr std::string_view kDefaultFill = "D6E4F0";

// ---- small value helpers ----------------------------------------------------------------------

// The text a field value is shown as: strings as they are, numbers and booleans as JSON writes them,
// anything else as nothing.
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

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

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

// A positive finite number, or `fallback`.
double positiveNumber(const Value& v, double fallback) {
    if (!v.isNumber()) return fallback;
    const double d = v.number();
    return std::isfinite(d) && d > 0 ? d : fallback;
}

// Positive integers as the numbering stores them ("category_no", "sub_no"); a numeric string is
// taken as well, since a hand-edited file may hold one.
std::string positiveIntegerText(const Value& v) {
    if (v.isNumber()) {
        const double d = v.number();
        if (std::isfinite(d) && d >= 1 && d < 1e15) return std::to_string(static_cast<long long>(d));
        return {};
    }
    if (v.isString() && !v.str().empty() && !isBlank(v.str())) return std::string(v.str());
    return {};
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void appendNumber(std::string& out, long long n) { out += std::to_string(n); }

// Splits widths proportionally so that they add up to `total` exactly (largest remainder), each
// at least `minimum` where the total allows it.
std::vector<long> fitWidths(const std::vector<double>& weights, long total, long minimum) {
    std::vector<long> out(weights.size(), 0);
    if (weights.empty() || total <= 0) return out;
    double sum = 0;
    for (double w : weights) sum += w;
    if (sum <= 0) sum = 1;
    if (minimum * static_cast<long>(weights.size()) > total) minimum = 0;
    // Columns below the minimum get it; the rest share what remains in proportion.
    std::vector<bool> pinned(weights.size(), false);
    for (int round = 0; round < 4; ++round) {
        double free = static_cast<double>(total);
        double freeWeight = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (pinned[i]) free -= static_cast<double>(minimum);
            else freeWeight += weights[i];
        }
        bool changed = false;
        for (std::size_t i = 0; i < weights.size(); ++i)
            if (!pinned[i] && freeWeight > 0 && weights[i] / freeWeight * free < minimum)
                pinned[i] = changed = true;
        if (!changed) break;
    }
    double free = static_cast<double>(total);
    double freeWeight = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (pinned[i]) free -= static_cast<double>(minimum);
        else freeWeight += weights[i];
    }
    std::vector<std::pair<double, std::size_t>> remainders;
    long used = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        double exact = pinned[i] ? minimum : (freeWeight > 0 ? weights[i] / freeWeight * free : 0);
        out[i] = static_cast<long>(std::floor(exact));
        used += out[i];
        remainders.push_back({exact - std::floor(exact), i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; used < total && k < remainders.size(); ++k, ++used)
        ++out[remainders[k].second];
    return out;
}

// ---- colours ----------------------------------------------------------------------------------

struct GroupColour {
    std::string fill;    // the palette colour, pale, behind headings and header rows
    std::string accent;  // a deep tone of the same hue for rules and bars
};

bool parseHexColour(std::string_view s, int rgb[3]) {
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
            v = v * 16 + d;
        }
        rgb[k] = v;
    }
    return true;
}

std::string hexOf(const int rgb[3]) {
    char buf[7];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
    return buf;
}

// The palette colours are pastel fills; lines drawn in them would vanish. The accent keeps the
// hue with moderate saturation at a lightness that reads as a rule on white.
std::string accentOf(const int rgb[3]) {
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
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
    const double q = nl < 0.5 ? nl * (1 + s) : nl + s - nl * s;
    const double p = 2 * nl - q;
    int out[3] = {static_cast<int>(std::lround(hue(p, q, h + 1.0 / 3) * 255)),
                  static_cast<int>(std::lround(hue(p, q, h) * 255)),
                  static_cast<int>(std::lround(hue(p, q, h - 1.0 / 3) * 255))};
    return hexOf(out);
}

std::vector<GroupColour> paletteOf(const Value& templ) {
    std::vector<GroupColour> out;
    for (const Value& c : templ["color_palette"].items()) {
        int rgb[3];
        if (parseHexColour(c.str(), rgb)) out.push_back({hexOf(rgb), accentOf(rgb)});
    }
    if (out.empty()) {
        int rgb[3];
        parseHexColour(std::string("#") + std::string(kDefaultFill), rgb);
        out.push_back({std::string(kDefaultFill), accentOf(rgb)});
    }
    return out;
}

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

PageSetup pageSetupOf(const Value& document, const Value& templ) {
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
    const long shortSide = a3 ? 16838 : 11906;
    const long longSide = a3 ? 23811 : 16838;
    page.landscape = !portrait;
    page.width = portrait ? shortSide : longSide;
    page.height = portrait ? longSide : shortSide;
    return page;
}

// Font sizes in half-points, as Word stores them.
struct TypeSizes {
    int title = 28, title1 = 28, subgroup = 26, title2 = 24, body = 20, table = 18;
    int small = 16;  // header, footer, figure notices
};

TypeSizes typeSizesOf(const Value& document) {
    const Value& sizes = json::at(document, {"export_layout", "font_sizes"});
    auto points = [&](std::string_view key, int fallback, bool* given = nullptr) {
        const Value& v = sizes[key];
        if (!v.isNumber() || !std::isfinite(v.number())) return fallback;
        if (given) *given = true;
        const double rounded = std::floor(v.number() + 0.5);
        return static_cast<int>(std::clamp(rounded, 6.0, 72.0));
    };
    bool title1Given = false;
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
    t.small = std::max(12, std::min(t.table, 16));
    return t;
}

// ---- columns ----------------------------------------------------------------------------------

enum class Align { Left, Center, Right };

std::string_view alignName(Align a) {
    switch (a) {
        case Align::Center: return "center";
        case Align::Right: return "right";
        default: return "left";
    }
}

Align alignOf(const Value& v) {
    const std::string_view s = v.str();
    if (s == "center") return Align::Center;
    if (s == "e") return Align::Right;
    return Align::Left;
}

struct Column {
    std::string key;
    bool extra = false;  // value lives in the item's "extra" object
    std::string caption;
    double weight = 3.0;  // centimetres as the template gives them
    Align align = Align::Left;
    bool prose = false;
};

std::vector<Column> columnsOf(const Value& document, const Value& templ) {
    std::vector<Column> out;
    auto add = [&](const Value& field, bool extra) {
        if (!field["word_show"].boolean()) return;
        const std::string_view key = field["key"].str();
        if (key.empty()) return;
        Column c;
        c.key = std::string(key);
        c.extra = extra;
        // A label the user set for this document wins; then the template's export caption.
        const Value& overridden = json::at(document, {"label_overrides", "item_fields"})[key];
        const Value& wordLabel = field["word_label"];
        if (overridden.isString() && !overridden.str().empty())
            c.caption = itemFieldLabel(document, templ, key);
        else if (wordLabel.isString() && !wordLabel.str().empty())
            c.caption = std::string(wordLabel.str());
        else if (extra && field["label"].isString() && !field["label"].str().empty())
            c.caption = std::string(field["label"].str());
        else
            c.caption = itemFieldLabel(document, templ, key);
        c.weight = std::min(positiveNumber(field["word_width_cm"], 3.0), 100.0);
        c.align = alignOf(field["word_align"]);
        c.prose = field["word_prose"].boolean();
        out.push_back(std::move(c));
    };
    for (const Value& f : templ["item_fields"].items()) add(f, false);
    for (const Value& f : templ["item_extra_fields"].items()) add(f, true);
    return out;
}

const Value& cellValue(const Value& item, const Column& c) {
    return c.extra ? item["extra"][c.key] : item[c.key];
}

// ---- the package ------------------------------------------------------------------------------

struct Heading {
    int level;  // 1 group, 2 child group
    std::string text;
    std::string bookmark;
};

struct Media {
    std::string part;  // "word/media/image1.png"
    std::string relId;
    std::string bytes;
};

struct Placed {
    std::size_t media;
    long cx, cy;  // EMU
};

class Builder {
public:
    Builder(const Value& document, const Value& templ, const DocxOptions& options)
        : doc_(document), templ_(templ), options_(options) {
        const Value& we = templ["word_export"];
        toc_ = we["toc"].boolean();
        outline_ = we["headings"].boolean() || toc_;
        page_ = pageSetupOf(document, templ);
        sizes_ = typeSizesOf(document);
        palette_ = paletteOf(templ);
        columns_ = columnsOf(document, templ);
        separator_ = std::string(effectiveSeparator(document, &templ));
        nameKey_ = std::string(groupLabelField(templ));
        const Value& format = we["section_header_format"];
        headingFormat_ = format.isString() ? std::string(format.str()) : "■  {cat_prefix}{name}";
        numberedHeadings_ = headingFormat_.find("{cat_prefix}") != std::string::npos;
        metaLabelWidth_ = static_cast<long>(
            std::lround(std::clamp(positiveNumber(we["meta_label_width_cm"], 3.5), 1.0, 20.0) *
                        kTwipsPerCm));
        metaLabelWidth_ = std::min(metaLabelWidth_, page_.textWidth() / 2);

        bool anyProse = false;
        for (const Column& c : columns_) anyProse = anyProse || c.prose;
        prose_ = anyProse && json::at(document, {"export_layout", "item_body_style"}).str() == "prose";
        // In prose layout an item is introduced by a heading made of its number and its name:
        // the first field shown in the table that is neither the number nor running text.
        if (prose_)
            for (std::size_t i = 0; i < columns_.size(); ++i)
                if (columns_[i].key != "no" && !columns_[i].prose) {
                    nameColumn_ = i;
                    break;
                }
        title_ = titleOf();
    }

    std::vector<PackagePart> build() {
        collectHeadings();
        writeBody();
        chunks_.push_back(std::move(out_));
        std::vector<PackagePart> parts;
        auto add = [&](std::string name, std::string bytes) {
            PackagePart part{std::move(name), {}, true};
            part.pieces.push_back(std::move(bytes));
            parts.push_back(std::move(part));
        };
        add("[Content_Types].xml", contentTypes());
        add("_rels/.rels", packageRels());
        add("docProps/core.xml", coreProperties());
        add("docProps/app.xml", appProperties());
        parts.push_back({"word/document.xml", std::move(chunks_), true});
        add("word/_rels/document.xml.rels", documentRels());
        add("word/styles.xml", styles());
        add("word/settings.xml", settings());
        add("word/fontTable.xml", fontTable());
        add("word/header1.xml", header(true));
        add("word/header2.xml", header(false));
        add("word/footer1.xml", footer());
        add("word/footer2.xml", footer());
        for (Media& m : media_) {
            add(m.part, std::move(m.bytes));
            parts.back().compress = false;
        }
        return parts;
    }

private:
    // ---- title and headings ----

    std::string titleOf() const {
        const Value& report = doc_["report_title"];
        if (report.isString() && !isBlank(report.str())) return std::string(report.str());
        const Value& field = json::at(templ_, {"word_export", "title_field"});
        if (field.isString() && !field.str().empty()) {
            const std::string t = textCopy(doc_["doc_meta"][field.str()]);
            if (!isBlank(t)) return t;
        }
        const Value& name = templ_["name"];
        if (name.isString() && !isBlank(name.str())) return std::string(name.str());
        return "文書";
    }

    std::string groupNumber(const Value& group) const {
        return numberedHeadings_ ? positiveIntegerText(group["category_no"]) : std::string();
    }

    // "{cat_prefix}" becomes the category number and a full-width space, the usual spacing between
    // a heading number and its words in Japanese documents ("■  1　機能要件"). The separator
    // belongs between numbers only, so it never ends the prefix.
    std::string groupHeadingText(const Value& group) const {
        const std::string number = groupNumber(group);
        std::string name(trimEnd(textCopy(group[nameKey_])));
        if (isBlank(name)) name = "（名称未設定）";
        std::string text = headingFormat_;
        text = replaceAll(std::move(text), "{cat_prefix}",
                          number.empty() ? std::string() : number + std::string(kFullWidthSpace));
        text = replaceAll(std::move(text), "{name}", name);
        return std::string(trimEnd(text));
    }

    // Child groups carry the group number, the separator and their own number ("1-2　帳票") when
    // the group headings are numbered.
    std::string childHeadingText(const Value& group, const Value& child, std::size_t index) const {
        std::string number = groupNumber(group);
        if (!number.empty()) {
            std::string sub = positiveIntegerText(child["sub_no"]);
            if (sub.empty()) sub = std::to_string(index + 1);
            number += separator_ + sub;
        }
        const std::string name = std::string(trimEnd(textCopy(child[nameKey_])));
        if (number.empty()) return name.empty() ? "（名称未設定）" : name;
        return name.empty() ? number : number + std::string(kFullWidthSpace) + name;
    }

    // Entries of the tree that are not records (a hand-edited file may hold anything) are left out,
    // the same way in every pass.
    static std::vector<const Value*> records(std::span<const Value> values) {
        std::vector<const Value*> out;
        out.reserve(values.size());
        for (const Value& v : values)
            if (v.isObject()) out.push_back(&v);
        return out;
    }

    void collectHeadings() {
        for (const Value* group : records(documentGroups(doc_))) {
            addHeading(1, groupHeadingText(*group));
            const auto children = records(groupChildren(*group));
            for (std::size_t ci = 0; ci < children.size(); ++ci)
                addHeading(2, childHeadingText(*group, *children[ci], ci));
        }
    }

    void addHeading(int level, std::string text) {
        char name[24];
        std::snprintf(name, sizeof name, "_Toc%08zu", headings_.size() + 1);
        headings_.push_back({level, std::move(text), name});
    }

    // ---- document.xml ----

    // document.xml is written in pieces of a few megabytes: a large document never sits in one
    // buffer that has to be copied each time it grows.
    static constexpr std::size_t kChunk = 4u << 20;

    void flushIfLarge() {
        if (out_.size() < kChunk) return;
        chunks_.push_back(std::move(out_));
        out_ = std::string();
        out_.reserve(kChunk + kChunk / 4);
    }

    void writeBody() {
        out_.reserve(kChunk + kChunk / 4);
        out_ += kXmlDecl;
        out_ +=
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
        writeTitleBlock();
        if (toc_) writeTableOfContents();
        writeGroups();
        spacer();
        writeSectionProperties();
        out_ += "</w:body></w:document>";
    }

    void writeTitleBlock() {
        paragraph("Title", title_);
        const auto fields = templ_["doc_meta_fields"].items();
        if (fields.empty()) return;
        const long width = page_.textWidth();
        const std::vector<long> widths = {metaLabelWidth_, width - metaLabelWidth_};
        tableOpen(widths, "left");
        std::string scratch;
        for (const Value& f : fields) {
            const std::string_view key = f["key"].str();
            std::string label = textCopy(f["label"]);
            if (label.empty()) label = std::string(key);
            out_ += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
            cell(widths[0], label, Align::Left, "TableLabel", kLabelFill, true);
            cell(widths[1], key.empty() ? std::string_view() : textOf(doc_["doc_meta"][key], scratch),
                 Align::Left, "TableText", {}, false);
            out_ += "</w:tr>";
        }
        tableClose();
    }

    // The field result holds the entries, linked to their headings, because not every reader
    // updates fields when it opens a file. Page numbers are left to the refresh that the settings
    // ask Word for: the exporter cannot know where pages break, and a guessed number that is wrong
    // misleads more than none.
    void writeTableOfContents() {
        paragraph("ContentsTitle", "目次");
        const std::string rPr = "<w:rPr>" + std::string(kRunFonts) + "</w:rPr>";
        const std::string begin =
            "<w:r>" + rPr + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + rPr +
            "<w:instrText xml:space=\"preserve\"> TOC \\o \"1-2\" \\h \\z \\u </w:instrText></w:r><w:r>" +
            rPr + "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
        const std::string end = "<w:r>" + rPr + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
        if (headings_.empty()) {
            out_ += "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr>";
            out_ += begin;
            out_ += end;
            out_ += "</w:p>";
            return;
        }
        for (std::size_t i = 0; i < headings_.size(); ++i) {
            const Heading& h = headings_[i];
            out_ += "<w:p><w:pPr><w:pStyle w:val=\"TOC";
            appendNumber(out_, h.level);
            out_ += "\"/></w:pPr>";
            if (i == 0) out_ += begin;
            out_ += "<w:hyperlink w:anchor=\"";
            out_ += h.bookmark;
            out_ += "\" w:history=\"1\">";
            run(h.text);
            out_ += "</w:hyperlink>";
            if (i + 1 == headings_.size()) out_ += end;
            out_ += "</w:p>";
        }
    }

    void writeGroups() {
        const auto groups = records(documentGroups(doc_));
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            const Value& group = *groups[gi];
            const GroupColour& colour = palette_[gi % palette_.size()];
            // With a table of contents the body starts on a page of its own.
            headingParagraph(1, colour, gi == 0 && toc_);
            writeGroupInfo(group);
            writeItems(group, colour);
            for (const Value* child : records(groupChildren(group))) {
                headingParagraph(2, colour, false);
                writeGroupInfo(*child);
                writeItems(*child, colour);
            }
        }
    }

    void headingParagraph(int level, const GroupColour& colour, bool newPage) {
        const Heading& h = headings_[nextHeading_];
        const int id = static_cast<int>(++nextHeading_);
        out_ += "<w:p><w:pPr><w:pStyle w:val=\"";
        out_ += level == 1 ? (outline_ ? "Heading1" : "GroupHeading")
                           : (outline_ ? "Heading2" : "SubgroupHeading");
        out_ += "\"/>";
        if (newPage) out_ += "<w:pageBreakBefore/>";
        if (level == 1) {
            // A bar in the accent tone at the left, the palette colour behind the words.
            out_ += "<w:pBdr><w:left w:val=\"single\" w:sz=\"36\" w:space=\"6\" w:color=\"";
            out_ += colour.accent;
            out_ += "\"/></w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
            out_ += colour.fill;
            // Indented by the bar and its gap, so the bar lines up with the tables' left edge.
            out_ += "\"/><w:ind w:left=\"250\"/>";
        } else {
            out_ += "<w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"6\" w:color=\"";
            out_ += colour.accent;
            out_ += "\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"2\" w:color=\"";
            out_ += colour.accent;
            out_ += "\"/></w:pBdr><w:ind w:left=\"200\"/>";
        }
        out_ += "</w:pPr>";
        if (toc_) {
            out_ += "<w:bookmarkStart w:id=\"";
            appendNumber(out_, id);
            out_ += "\" w:name=\"";
            out_ += h.bookmark;
            out_ += "\"/>";
        }
        run(h.text);
        if (toc_) {
            out_ += "<w:bookmarkEnd w:id=\"";
            appendNumber(out_, id);
            out_ += "\"/>";
        }
        out_ += "</w:p>";
    }

    // The group's information fields ("概要") as short paragraphs under its heading. With a single
    // field its label adds nothing; with several each value is led by its label.
    void writeGroupInfo(const Value& group) {
        const auto fields = templ_["group_meta_fields"].items();
        std::string scratch;
        for (const Value& f : fields) {
            const std::string_view key = f["key"].str();
            if (key.empty()) continue;
            const std::string_view value = textOf(group["group_meta"][key], scratch);
            if (isBlank(value)) continue;
            out_ += "<w:p><w:pPr><w:pStyle w:val=\"GroupInfo\"/></w:pPr>";
            if (fields.size() > 1) {
                std::string label = textCopy(f["label"]);
                if (label.empty()) label = std::string(key);
                run(label + "：", true);
            }
            run(value);
            out_ += "</w:p>";
        }
    }

    static bool hasAttachments(const Value& item) {
        for (std::string_view key : {"tables", "figures"})
            for (const Value& v : item[key].items())
                if (v.isObject()) return true;
        return false;
    }

    void writeItems(const Value& container, const GroupColour& colour) {
        const auto items = records(groupItems(container));
        if (items.empty()) return;
        if (prose_) {
            for (const Value* item : items) writeProseItem(*item);
            return;
        }
        // One table per group, a header row repeated on every page and one row per item. An item
        // with tables or figures closes the table; they follow right under its row and the table
        // then resumes with its header.
        std::vector<long> widths;
        std::vector<std::string> prefixes;
        if (!columns_.empty()) {
            std::vector<double> weights;
            for (const Column& c : columns_) weights.push_back(c.weight);
            widths = fitWidths(weights, page_.textWidth(), 340);
            for (std::size_t i = 0; i < columns_.size(); ++i)
                prefixes.push_back(cellPrefix(widths[i], columns_[i].align, "TableText", {}, false));
        }
        bool open = false;
        std::string scratch;
        for (const Value* record : items) {
            const Value& item = *record;
            if (!columns_.empty()) {
                if (!open) {
                    tableOpen(widths, "left");
                    headerRow(widths, colour.fill);
                    open = true;
                }
                out_ += "<w:tr>";
                for (std::size_t i = 0; i < columns_.size(); ++i) {
                    out_ += prefixes[i];
                    run(textOf(cellValue(item, columns_[i]), scratch));
                    out_ += "</w:p></w:tc>";
                }
                out_ += "</w:tr>";
                flushIfLarge();
            }
            if (hasAttachments(item)) {
                if (open) tableClose();
                open = false;
                writeAttachments(item);
            }
        }
        if (open) {
            tableClose();
            spacer();
        }
    }

    void headerRow(const std::vector<long>& widths, std::string_view fill) {
        out_ += "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>";
        for (std::size_t i = 0; i < columns_.size(); ++i)
            cell(widths[i], columns_[i].caption, Align::Center, "TableHeader", fill, true);
        out_ += "</w:tr>";
    }

    // Prose layout: a heading of number and name, the remaining short fields as a label | value
    // table, then the running-text fields as paragraphs. The first of those is the item's body
    // and stands without a label, as the layout choice promises; any further one (a rationale, a
    // note) is led by its label so the reader can tell them apart.
    void writeProseItem(const Value& item) {
        std::string scratch;
        std::string heading(trimEnd(textOf(item["no"], scratch)));
        if (nameColumn_ < columns_.size()) {
            const std::string name(trimEnd(textOf(cellValue(item, columns_[nameColumn_]), scratch)));
            if (!name.empty()) heading += (heading.empty() ? "" : std::string(kFullWidthSpace)) + name;
        }
        if (isBlank(heading)) heading = "（名称未設定）";
        paragraph(outline_ ? "Heading3" : "ItemHeading", heading);

        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (!columns_[i].prose && i != nameColumn_ && columns_[i].key != "no") rows.push_back(i);
        if (!rows.empty()) {
            const std::vector<long> widths = {metaLabelWidth_, page_.textWidth() - metaLabelWidth_};
            tableOpen(widths, "left");
            for (std::size_t i : rows) {
                out_ += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
                cell(widths[0], columns_[i].caption, Align::Left, "TableLabel", kLabelFill, true);
                cell(widths[1], textOf(cellValue(item, columns_[i]), scratch), Align::Left,
                     "TableText", {}, false);
                out_ += "</w:tr>";
            }
            tableClose();
            spacer();
        }

        bool firstProse = true;
        for (const Column& c : columns_) {
            if (!c.prose) continue;
            const bool lead = !firstProse;
            firstProse = false;
            const std::string_view text = textOf(cellValue(item, c), scratch);
            if (isBlank(text)) continue;
            if (lead) paragraph("ProseLead", c.caption);
            proseParagraphs(text);
        }
        if (hasAttachments(item)) writeAttachments(item);
    }

    // One paragraph per line, so that Japanese justification works line by line; blank lines at
    // either end are dropped, blank lines inside are kept.
    void proseParagraphs(std::string_view text) {
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
            lines.push_back(text.substr(start, i - start));
            if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        std::size_t first = 0, last = lines.size();
        while (first < last && isBlank(lines[first])) ++first;
        while (last > first && isBlank(lines[last - 1])) --last;
        for (std::size_t i = first; i < last; ++i) paragraph("ItemBody", lines[i]);
    }

    void writeAttachments(const Value& item) {
        for (const Value* table : records(item["tables"].items())) writeItemTable(*table);
        for (const Value* figure : records(item["figures"].items())) writeFigure(*figure);
    }

    static std::string captionText(std::string_view kind, const Value& number, const Value& name) {
        std::string scratch;
        std::string text(kind);
        const std::string_view no = trimEnd(textOf(number, scratch));
        if (!isBlank(no)) text += " " + std::string(no);
        const std::string nm(trimEnd(textOf(name, scratch)));
        if (!isBlank(nm)) text += " " + nm;
        return text;
    }

    // Captions above tables and below figures, centred, as Japanese reports set them.
    void writeItemTable(const Value& table) {
        const auto columns = table["columns"].items();
        const auto rows = table["rows"].items();
        std::size_t count = columns.size();
        for (const Value& row : rows) count = std::max(count, row.size());
        paragraph("Caption", captionText("表", table["table_no"], table["table_name"]), true);
        if (count == 0) {
            paragraph("Notice", "（表の内容がありません）");
            return;
        }
        // Cells beyond the declared columns are kept in columns of their own rather than lost.
        std::vector<double> weights;
        std::vector<Align> aligns;
        double total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Value& c = i < columns.size() ? columns[i] : Value();
            weights.push_back(std::min(positiveNumber(c["width_cm"], 3.0), 100.0));
            aligns.push_back(alignOf(c["align"]));
            total += weights.back() * kTwipsPerCm;
        }
        // Tables keep the widths the user gave; only a table wider than the page is narrowed.
        const long width = std::min(page_.textWidth(), static_cast<long>(std::lround(total)));
        const std::vector<long> widths = fitWidths(weights, width, std::min(340L, width / static_cast<long>(count)));
        tableOpen(widths, "center");
        out_ += "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>";
        std::string scratch;
        for (std::size_t i = 0; i < count; ++i)
            cell(widths[i], i < columns.size() ? textOf(columns[i]["label"], scratch) : "",
                 Align::Center, "TableHeader", kLabelFill, true);
        out_ += "</w:tr>";
        std::vector<std::string> prefixes;
        for (std::size_t i = 0; i < count; ++i)
            prefixes.push_back(cellPrefix(widths[i], aligns[i], "TableText", {}, false));
        for (const Value& row : rows) {
            out_ += "<w:tr>";
            const auto cells = row.items();
            for (std::size_t i = 0; i < count; ++i) {
                out_ += prefixes[i];
                if (i < cells.size()) run(textOf(cells[i], scratch));
                out_ += "</w:p></w:tc>";
            }
            out_ += "</w:tr>";
            flushIfLarge();
        }
        tableClose();
        spacer();
    }

    void writeFigure(const Value& figure) {
        const std::string caption = captionText("図", figure["figure_no"], figure["caption"]);
        const std::optional<Placed> placed = placeImage(figure);
        if (!placed) {
            paragraph("Notice", "［図を表示できません（画像データが読み取れません）］", true);
            paragraph("Caption", caption);
            return;
        }
        std::string alt = textCopy(figure["alt"]);
        if (isBlank(alt)) alt = textCopy(figure["caption"]);
        const int id = nextDrawingId_++;
        const Media& m = media_[placed->media];
        out_ += "<w:p><w:pPr><w:pStyle w:val=\"Figure\"/></w:pPr><w:r><w:rPr>";
        out_ += kRunFonts;
        out_ += "<w:noProof/></w:rPr><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" "
                "distR=\"0\"><wp:extent cx=\"";
        appendNumber(out_, placed->cx);
        out_ += "\" cy=\"";
        appendNumber(out_, placed->cy);
        out_ += "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"";
        appendNumber(out_, id);
        out_ += "\" name=\"図 ";
        appendNumber(out_, id);
        out_ += "\" descr=\"";
        appendXmlAttribute(out_, alt);
        out_ += "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/>"
                "</wp:cNvGraphicFramePr><a:graphic><a:graphicData "
                "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
                "<pic:nvPicPr><pic:cNvPr id=\"";
        appendNumber(out_, id);
        out_ += "\" name=\"";
        out_ += m.part.substr(m.part.rfind('/') + 1);
        out_ += "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"";
        out_ += m.relId;
        out_ += "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
                "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"";
        appendNumber(out_, placed->cx);
        out_ += "\" cy=\"";
        appendNumber(out_, placed->cy);
        out_ += "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
                "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
        paragraph("Caption", caption);
    }

    // Decodes the figure once per distinct image (documents often repeat a picture) and sizes it:
    // the stored pixel size at 96 dpi, or the size in the image header when the stored one is
    // missing, shrunk to fit the text area with room left for the caption.
    std::optional<Placed> placeImage(const Value& figure) {
        const std::string mime = lower(figure["mime"].str());
        if (mime != "image/png" && mime != "image/jpeg" && mime != "image/jpg" &&
            mime != "image/pjpeg")
            return std::nullopt;
        std::string_view data = figure["data"].str();
        if (data.rfind("data:", 0) == 0) {
            const std::size_t comma = data.find(',');
            data = comma == std::string_view::npos ? std::string_view() : data.substr(comma + 1);
        }
        if (data.empty()) return std::nullopt;
        std::size_t index;
        std::uint32_t probedW = 0, probedH = 0;
        if (auto found = mediaByData_.find(data); found != mediaByData_.end()) {
            index = found->second.index;
            probedW = found->second.width;
            probedH = found->second.height;
        } else {
            std::optional<std::string> bytes = decodeBase64(data);
            if (!bytes) return std::nullopt;
            const std::optional<ImageInfo> info = probeImage(*bytes);
            if (!info) return std::nullopt;
            index = media_.size();
            const std::string n = std::to_string(index + 1);
            const char* ext = info->format == ImageFormat::Png ? ".png" : ".jpeg";
            media_.push_back({"word/media/image" + n + ext, "rIdImg" + n, std::move(*bytes)});
            probedW = info->width;
            probedH = info->height;
            mediaByData_.emplace(data, Known{index, probedW, probedH});
        }
        double w = positiveNumber(figure["intrinsic_w"], 0), h = positiveNumber(figure["intrinsic_h"], 0);
        if (w <= 0 || h <= 0) {
            w = probedW, h = probedH;
        }
        if (w <= 0 || h <= 0) w = 400, h = 300;
        double cx = std::round(w) * kEmuPerPixel, cy = std::round(h) * kEmuPerPixel;
        const double maxW = static_cast<double>(page_.textWidth()) * kEmuPerTwip;
        const double maxH = static_cast<double>(page_.textHeight() - 1134) * kEmuPerTwip;
        const double scale = std::min({1.0, maxW / cx, maxH / cy});
        return Placed{index, std::max(1L, std::lround(cx * scale)), std::max(1L, std::lround(cy * scale))};
    }

    void writeSectionProperties() {
        out_ += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId4\"/>"
                "<w:headerReference w:type=\"first\" r:id=\"rId5\"/>"
                "<w:footerReference w:type=\"default\" r:id=\"rId6\"/>"
                "<w:footerReference w:type=\"first\" r:id=\"rId7\"/><w:pgSz w:w=\"";
        appendNumber(out_, page_.width);
        out_ += "\" w:h=\"";
        appendNumber(out_, page_.height);
        out_ += page_.landscape ? "\" w:orient=\"landscape\"/>" : "\"/>";
        out_ += "<w:pgMar w:top=\"";
        appendNumber(out_, page_.top);
        out_ += "\" w:right=\"";
        appendNumber(out_, page_.right);
        out_ += "\" w:bottom=\"";
        appendNumber(out_, page_.bottom);
        out_ += "\" w:left=\"";
        appendNumber(out_, page_.left);
        out_ += "\" w:header=\"";
        appendNumber(out_, page_.header);
        out_ += "\" w:footer=\"";
        appendNumber(out_, page_.footer);
        out_ += "\" w:gutter=\"0\"/><w:cols w:space=\"425\"/><w:titlePg/></w:sectPr>";
    }

    // ---- paragraph, run and table pieces ----

    void run(std::string_view text, bool bold = false) {
        if (text.empty()) return;
        out_ += "<w:r><w:rPr>";
        out_ += kRunFonts;
        if (bold) out_ += "<w:b/><w:bCs/>";
        out_ += "</w:rPr>";
        appendRunContent(out_, text);
        out_ += "</w:r>";
    }

    void paragraph(std::string_view style, std::string_view text, bool keepNext = false) {
        out_ += "<w:p><w:pPr><w:pStyle w:val=\"";
        out_ += style;
        out_ += "\"/>";
        if (keepNext) out_ += "<w:keepNext/>";
        out_ += "</w:pPr>";
        run(text);
        out_ += "</w:p>";
        flushIfLarge();
    }

    // A small empty paragraph: Word merges tables that touch, and blocks need a little air.
    void spacer() { out_ += "<w:p><w:pPr><w:pStyle w:val=\"Spacer\"/></w:pPr></w:p>"; }

    void tableOpen(const std::vector<long>& widths, std::string_view jc) {
        long total = 0;
        for (long w : widths) total += w;
        out_ += "<w:tbl><w:tblPr><w:tblStyle w:val=\"QuildGrid\"/><w:tblW w:w=\"";
        appendNumber(out_, total);
        out_ += "\" w:type=\"dxa\"/><w:jc w:val=\"";
        out_ += jc;
        out_ += "\"/><w:tblBorders>";
        for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            out_ += "<w:";
            out_ += side;
            out_ += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"";
            out_ += kBorderColour;
            out_ += "\"/>";
        }
        out_ += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>"
                "<w:top w:w=\"28\" w:type=\"dxa\"/><w:left w:w=\"85\" w:type=\"dxa\"/>"
                "<w:bottom w:w=\"28\" w:type=\"dxa\"/><w:right w:w=\"85\" w:type=\"dxa\"/>"
                "</w:tblCellMar></w:tblPr><w:tblGrid>";
        for (long w : widths) {
            out_ += "<w:gridCol w:w=\"";
            appendNumber(out_, w);
            out_ += "\"/>";
        }
        out_ += "</w:tblGrid>";
    }

    void tableClose() { out_ += "</w:tbl>"; }

    // Everything of a cell up to its paragraph's content; the caller adds runs and "</w:p></w:tc>".
    static std::string cellPrefix(long width, Align align, std::string_view style,
                                  std::string_view fill, bool middle) {
        std::string s = "<w:tc><w:tcPr><w:tcW w:w=\"";
        appendNumber(s, width);
        s += "\" w:type=\"dxa\"/>";
        if (!fill.empty()) {
            s += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
            s += fill;
            s += "\"/>";
        }
        if (middle) s += "<w:vAlign w:val=\"center\"/>";
        s += "</w:tcPr><w:p><w:pPr><w:pStyle w:val=\"";
        s += style;
        s += "\"/><w:jc w:val=\"";
        s += alignName(align);
        s += "\"/></w:pPr>";
        return s;
    }

    void cell(long width, std::string_view text, Align align, std::string_view style,
              std::string_view fill, bool middle) {
        out_ += cellPrefix(width, align, style, fill, middle);
        run(text);
        out_ += "</w:p></w:tc>";
    }

    // ---- the other parts ----

    std::string contentTypes() const {
        std::string s(kXmlDecl);
        s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
             "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
             "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>";
        auto over = [&](std::string_view part, std::string_view type) {
            s += "<Override PartName=\"";
            s += part;
            s += "\" ContentType=\"";
            s += type;
            s += "\"/>";
        };
        const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        over("/word/document.xml", wml + "document.main+xml");
        over("/word/styles.xml", wml + "styles+xml");
        over("/word/settings.xml", wml + "settings+xml");
        over("/word/fontTable.xml", wml + "fontTable+xml");
        over("/word/header1.xml", wml + "header+xml");
        over("/word/header2.xml", wml + "header+xml");
        over("/word/footer1.xml", wml + "footer+xml");
        over("/word/footer2.xml", wml + "footer+xml");
        over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
        over("/docProps/app.xml",
             "application/vnd.openxmlformats-officedocument.extended-properties+xml");
        s += "</Types>";
        return s;
    }

    static std::string relationship(std::string_view id, std::string_view type,
                                    std::string_view target) {
        std::string s = "<Relationship Id=\"";
        s += id;
        s += "\" Type=\"";
        s += type;
        s += "\" Target=\"";
        s += target;
        s += "\"/>";
        return s;
    }

    std::string packageRels() const {
        std::string s(kXmlDecl);
        s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        s += relationship("rId1",
                          "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                          "word/document.xml");
        s += relationship("rId2",
                          "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                          "docProps/core.xml");
        s += relationship("rId3",
                          "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
                          "docProps/app.xml");
        s += "</Relationships>";
        return s;
    }

    std::string documentRels() const {
        const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        std::string s(kXmlDecl);
        s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        s += relationship("rId1", base + "styles", "styles.xml");
        s += relationship("rId2", base + "settings", "settings.xml");
        s += relationship("rId3", base + "fontTable", "fontTable.xml");
        s += relationship("rId4", base + "header", "header1.xml");
        s += relationship("rId5", base + "header", "header2.xml");
        s += relationship("rId6", base + "footer", "footer1.xml");
        s += relationship("rId7", base + "footer", "footer2.xml");
        for (const Media& m : media_)
            s += relationship(m.relId, base + "image", m.part.substr(std::string_view("word/").size()));
        s += "</Relationships>";
        return s;
    }

    std::string coreProperties() const {
        std::time_t now = options_.createdUnixSeconds >= 0
                              ? static_cast<std::time_t>(options_.createdUnixSeconds)
                              : std::time(nullptr);
        std::tm tm{};
#ifdef _WIN32
        gmtime_s(&tm, &now);
#else
        gmtime_r(&now, &tm);
#endif
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
        std::string s(kXmlDecl);
        s += "<cp:coreProperties "
             "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
             "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
        appendXmlText(s, title_);
        s += "</dc:title><dc:subject>";
        appendXmlText(s, textCopy(templ_["name"]));
        s += "</dc:subject><dc:language>ja-JP</dc:language>"
             "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
        s += stamp;
        s += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
        s += stamp;
        s += "</dcterms:modified></cp:coreProperties>";
        return s;
    }

    std::string appProperties() const {
        std::string s(kXmlDecl);
        s += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
             "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
             "<Application>olvenpress_v3</Application><DocSecurity>0</DocSecurity></Properties>";
        return s;
    }

    std::string fontTable() const {
        std::string s(kXmlDecl);
        s += "<w:fonts xmlns:w=\"";
        s += kNsW;
        s += "\"><w:font w:name=\"";
        s += kJapaneseFont;
        s += "\"><w:altName w:val=\"";
        s += kJapaneseFontLocalName;
        s += "\"/><w:panose1 w:val=\"020B0400000000000000\"/><w:charset w:val=\"80\"/>"
             "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font><w:font w:name=\"";
        s += kLatinFont;
        s += "\"><w:panose1 w:val=\"020B0604020202020204\"/><w:charset w:val=\"00\"/>"
             "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font></w:fonts>";
        return s;
    }

    std::string settings() const {
        std::string s(kXmlDecl);
        s += "<w:settings xmlns:w=\"";
        s += kNsW;
        s += "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"840\"/>"
             "<w:characterSpacingControl w:val=\"compressPunctuation\"/>";
        // Word then offers to refresh the table of contents, which fills in its page numbers.
        if (toc_) s += "<w:updateFields w:val=\"true\"/>";
        s += "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
             "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
             "<w:themeFontLang w:val=\"en-US\" w:eastAsia=\"ja-JP\"/>"
             "<w:decimalSymbol w:val=\".\"/><w:listSeparator w:val=\",\"/></w:settings>";
        return s;
    }

    std::string header(bool withTitle) const {
        std::string s(kXmlDecl);
        s += "<w:hdr xmlns:w=\"";
        s += kNsW;
        s += "\" xmlns:r=\"";
        s += kNsR;
        // The first page opens with the title itself; its header stays empty, without the rule.
        s += withTitle ? "\"><w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr>" : "\"><w:p>";
        if (withTitle) {
            s += "<w:r><w:rPr>";
            s += kRunFonts;
            s += "</w:rPr>";
            appendRunContent(s, title_);
            s += "</w:r>";
        }
        s += "</w:p></w:hdr>";
        return s;
    }

    // "3 / 12", centred.
    std::string footer() const {
        auto field = [](std::string_view instr) {
            std::string f = "<w:r><w:rPr>";
            f += kRunFonts;
            f += "</w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:rPr>";
            f += kRunFonts;
            f += "</w:rPr><w:instrText xml:space=\"preserve\"> ";
            f += instr;
            f += " </w:instrText></w:r><w:r><w:rPr>";
            f += kRunFonts;
            f += "</w:rPr><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr>";
            f += kRunFonts;
            f += "<w:noProof/></w:rPr><w:t>1</w:t></w:r><w:r><w:rPr>";
            f += kRunFonts;
            f += "</w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r>";
            return f;
        };
        std::string s(kXmlDecl);
        s += "<w:ftr xmlns:w=\"";
        s += kNsW;
        s += "\" xmlns:r=\"";
        s += kNsR;
        s += "\"><w:p><w:pPr><w:pStyle w:val=\"Footer\"/></w:pPr>";
        s += field("PAGE");
        s += "<w:r><w:rPr>";
        s += kRunFonts;
        s += "</w:rPr><w:t xml:space=\"preserve\"> / </w:t></w:r>";
        s += field("NUMPAGES");
        s += "</w:p></w:ftr>";
        return s;
    }

    std::string styles() const;

    const Value& doc_;
    const Value& templ_;
    DocxOptions options_;
    bool toc_ = false, outline_ = false, prose_ = false, numberedHeadings_ = false;
    PageSetup page_;
    TypeSizes sizes_;
    std::vector<GroupColour> palette_;
    std::vector<Column> columns_;
    std::size_t nameColumn_ = static_cast<std::size_t>(-1);
    std::string separator_, nameKey_, headingFormat_, title_;
    long metaLabelWidth_ = 0;

    std::string out_;
    std::vector<std::string> chunks_;  // finished pieces of document.xml
    std::vector<Heading> headings_;
    std::size_t nextHeading_ = 0;
    std::vector<Media> media_;
    struct Known {
        std::size_t index;
        std::uint32_t width, height;
    };
    // Keys view the Base64 text inside the document, which outlives the builder.
    std::unordered_map<std::string_view, Known> mediaByData_;
    int nextDrawingId_ = 1;
};

// ---- styles -------------------------------------------------------------------------------------

struct StyleDef {
    std::string_view id, name, basedOn = "Normal", next = "";
    std::string pPr;  // children of w:pPr, in schema order
    std::string rPr;  // children of w:rPr after w:rFonts, in schema order
    bool quick = false;
};

std::string sz(int halfPoints) {
    return "<w:sz w:val=\"" + std::to_string(halfPoints) + "\"/><w:szCs w:val=\"" +
           std::to_string(halfPoints) + "\"/>";
}

std::string spacing(int before, int after) {
    return "<w:spacing w:before=\"" + std::to_string(before) + "\" w:after=\"" +
           std::to_string(after) + "\"/>";
}

std::string Builder::styles() const {
    const std::string bold = "<w:b/><w:bCs/>";
    const std::string keep = "<w:keepNext/><w:keepLines/>";
    const std::string dark = "<w:color w:val=\"262626\"/>";
    const std::string grey = "<w:color w:val=\"595959\"/>";
    const std::string tocTab = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" +
                               std::to_string(page_.textWidth()) + "\"/></w:tabs>";
    auto outline = [](int level) {
        return "<w:outlineLvl w:val=\"" + std::to_string(level) + "\"/>";
    };

    std::vector<StyleDef> defs;
    defs.push_back({"Title", "Title", "Normal", "Normal",
                    "<w:keepNext/><w:pBdr><w:bottom w:val=\"double\" w:sz=\"6\" w:space=\"4\" "
                    "w:color=\"404040\"/></w:pBdr>" +
                        spacing(120, 360) + "<w:jc w:val=\"center\"/>",
                    bold + dark + sz(sizes_.title), true});
    // The heading twins without an outline level serve templates that ask for no headings.
    for (bool withOutline : {true, false}) {
        defs.push_back({withOutline ? "Heading1" : "GroupHeading",
                        withOutline ? "heading 1" : "Group Heading", "Normal", "Normal",
                        keep + spacing(360, 160) + (withOutline ? outline(0) : ""),
                        bold + dark + sz(sizes_.title1), true});
        defs.push_back({withOutline ? "Heading2" : "SubgroupHeading",
                        withOutline ? "heading 2" : "Subgroup Heading", "Normal", "Normal",
                        keep + spacing(280, 120) + (withOutline ? outline(1) : ""),
                        bold + dark + sz(sizes_.subgroup), true});
        defs.push_back({withOutline ? "Heading3" : "ItemHeading",
                        withOutline ? "heading 3" : "Item Heading", "Normal", "Normal",
                        keep + spacing(240, 80) + (withOutline ? outline(2) : ""),
                        bold + dark + sz(sizes_.title2), true});
    }
    // Kept with what follows, so a heading never stays alone at the foot of a page.
    defs.push_back({"GroupInfo", "Group Info", "Normal", "",
                    "<w:keepNext/>" + spacing(0, 160) + "<w:ind w:left=\"210\"/><w:jc w:val=\"both\"/>", "", false});
    defs.push_back({"ItemBody", "Item Body", "Normal", "",
                    spacing(0, 60) + "<w:ind w:left=\"210\"/><w:jc w:val=\"both\"/>", "", false});
    defs.push_back({"ProseLead", "Prose Lead", "Normal", "",
                    keep + spacing(120, 40) + "<w:ind w:left=\"210\"/>",
                    bold + grey + sz(sizes_.table), false});
    defs.push_back({"TableText", "Table Text", "Normal", "", spacing(0, 0), sz(sizes_.table), false});
    defs.push_back({"TableHeader", "Table Header", "TableText", "", "<w:keepNext/>", bold, false});
    defs.push_back({"TableLabel", "Table Label", "TableText", "", "", bold, false});
    defs.push_back({"Caption", "caption", "Normal", "Normal",
                    spacing(160, 80) + "<w:jc w:val=\"center\"/>", bold + sz(sizes_.table), true});
    defs.push_back({"Figure", "Figure", "Normal", "",
                    "<w:keepNext/>" + spacing(160, 0) + "<w:jc w:val=\"center\"/>", "", false});
    defs.push_back({"Notice", "Notice", "Normal", "",
                    spacing(160, 0) + "<w:jc w:val=\"center\"/>", grey + sz(sizes_.small), false});
    defs.push_back({"Spacer", "Spacer", "Normal", "", spacing(0, 0), sz(8), false});
    defs.push_back({"ContentsTitle", "Contents Title", "Normal", "Normal",
                    keep + spacing(360, 160), bold + dark + sz(sizes_.title1), false});
    defs.push_back({"TOC1", "toc 1", "Normal", "Normal", tocTab + spacing(80, 20),
                    bold + sz(sizes_.body), false});
    defs.push_back({"TOC2", "toc 2", "Normal", "Normal",
                    tocTab + spacing(0, 20) + "<w:ind w:left=\"420\"/>", sz(sizes_.body), false});
    defs.push_back({"Header", "header", "Normal", "",
                    "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"1\" "
                    "w:color=\"BFBFBF\"/></w:pBdr><w:jc w:val=\"right\"/>",
                    grey + sz(sizes_.small), false});
    defs.push_back({"Footer", "footer", "Normal", "", "<w:jc w:val=\"center\"/>",
                    grey + sz(sizes_.small), false});

    std::string s(kXmlDecl);
    s += "<w:styles xmlns:w=\"";
    s += kNsW;
    s += "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" "
         "w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/><w:kern w:val=\"2\"/>";
    s += sz(sizes_.body);
    s += "<w:lang w:val=\"en-US\" w:eastAsia=\"ja-JP\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"264\" w:lineRule=\"auto\"/>"
         "</w:pPr></w:pPrDefault></w:docDefaults>";
    s += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
         "<w:qFormat/><w:pPr><w:widowControl/></w:pPr><w:rPr>";
    s += kRunFonts;
    s += sz(sizes_.body);
    s += "</w:rPr></w:style>";
    s += "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
         "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr>"
         "<w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
         "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
         "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>";
    s += "<w:style w:type=\"table\" w:styleId=\"QuildGrid\"><w:name w:val=\"Quild Grid\"/>"
         "<w:basedOn w:val=\"TableNormal\"/><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:tblPr>"
         "<w:tblBorders>";
    for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        s += "<w:";
        s += side;
        s += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"";
        s += kBorderColour;
        s += "\"/>";
    }
    s += "</w:tblBorders><w:tblCellMar><w:top w:w=\"28\" w:type=\"dxa\"/>"
         "<w:left w:w=\"85\" w:type=\"dxa\"/><w:bottom w:w=\"28\" w:type=\"dxa\"/>"
         "<w:right w:w=\"85\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>";
    for (const StyleDef& d : defs) {
        s += "<w:style w:type=\"paragraph\" w:styleId=\"";
        s += d.id;
        s += "\"><w:name w:val=\"";
        s += d.name;
        s += "\"/><w:basedOn w:val=\"";
        s += d.basedOn;
        s += "\"/>";
        if (!d.next.empty()) {
            s += "<w:next w:val=\"";
            s += d.next;
            s += "\"/>";
        }
        if (d.quick) s += "<w:qFormat/>";
        if (!d.pPr.empty()) {
            s += "<w:pPr>";
            s += d.pPr;
            s += "</w:pPr>";
        }
        s += "<w:rPr>";
        s += kRunFonts;
        s += d.rPr;
        s += "</w:rPr></w:style>";
    }
    s += "</w:styles>";
    return s;
}

}  // namespace

std::vector<PackagePart> buildDocxParts(const json::Value& document, const json::Value& templ,
                                        const DocxOptions& options) {
    return Builder(document, templ, options).build();
}

}  // namespace quild::docx
