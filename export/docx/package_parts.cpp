/*
 * Builds the XML of every part of the Word package except the body, and packageParts collects
 * them, with the body's pieces and images, into the list of parts the package is written from.
 * Each builder returns a whole part that starts with kXmlDecl. The builders depend on names
 * agreeing with one another: the content-type overrides name the parts packageParts adds,
 * documentRels fixes rId1 to rId7 ahead of the image ids carried in Media, and styles defines the
 * style ids that the headers, footers and body refer to. In formal issues, the styles and the
 * footers are passed through useFormalFonts after each is added.
 */
#include "export/docx/package_parts.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "export/docx/formal_look.h"
#include "export/docx/page_header.h"
#include "export/docx/wordml.h"
#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

// The Default entries give relationship parts, plain XML and the image extensions their types by
// extension, so no image needs its own Override. Each Override names a part that packageParts adds
// under that same name.
std::string contentTypes() {
    std::string s(kXmlDecl);
    s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
         "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>";
    // Part names and types are appended as they are, without escaping, so they must hold no XML
    // special characters.
    auto over = [&](std::string_view part, std::string_view type) {
        s += "<Override PartName=\"";
        s += part;
        s += "\" ContentType=\"";
        s += type;
        s += "\"/>";
    };
    // Shared prefix of the WordprocessingML content types; each Override appends the part kind to
    // it.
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
    over("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    s += "</Types>";
    return s;
}

// One Relationship element. The id, type and target are inserted unescaped; the callers pass fixed
// strings or the media's own ids and names.
std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
    std::string s = "<Relationship Id=\"";
    s += id;
    s += "\" Type=\"";
    s += type;
    s += "\" Target=\"";
    s += target;
    s += "\"/>";
    return s;
}

// The package-level relationships point at the main document and the two property parts. These ids
// are scoped to _rels/.rels, so they do not clash with the rIds of word/_rels/document.xml.rels.
std::string packageRels() {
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

// rId4 to rId7 are the headers and footers that the body's section properties name.
std::string documentRels(const std::vector<Media>& media) {
    // Relationship type URIs differ only in their last segment, which is appended to this base.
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
    // Targets resolve relative to the word/ folder, so the "word/" prefix is stripped:
    // "word/media/image1.png" becomes "media/image1.png". Each Media part is expected to start
    // with that prefix, and its relId must not reuse rId1 to rId7.
    for (const Media& m : media)
        s += relationship(m.relId, base + "image", m.part.substr(std::string_view("word/").size()));
    s += "</Relationships>";
    return s;
}

// A negative createdUnixSeconds takes the current clock. The time is broken down in UTC, so the
// stamp carries the literal Z suffix.
std::string coreProperties(const ExportSettings& settings, std::int64_t createdUnixSeconds) {
    std::time_t now = createdUnixSeconds >= 0 ? static_cast<std::time_t>(createdUnixSeconds)
                                              : std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char stamp[32];
    // The W3CDTF stamp is 20 characters, well within the 32-byte buffer. It is used for both
    // created and modified.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string s(kXmlDecl);
    s += "<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
    appendXmlText(s, settings.title);
    s += "</dc:title><dc:subject>";
    // The subject is the template's "name" entry, so settings.templ must point at a template.
    appendXmlText(s, textCopy((*settings.templ)["name"]));
    s += "</dc:subject>";
    // The issue fields where Word's document properties name them: author, number, edition.
    for (const auto& [element, value] : {std::pair<std::string_view, const std::string&>{"dc:creator", settings.issue.author},
                                         {"dc:identifier", settings.issue.number},
                                         {"cp:version", settings.issue.edition}}) {
        // An empty issue field writes no element at all, rather than an empty one.
        if (value.empty()) continue;
        s += "<";
        s += element;
        s += ">";
        appendXmlText(s, value);
        s += "</";
        s += element;
        s += ">";
    }
    // The language is fixed to Japanese, whatever the settings hold.
    s += "<dc:language>ja-JP</dc:language>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    s += stamp;
    s += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    s += stamp;
    s += "</dcterms:modified></cp:coreProperties>";
    return s;
}

// Extended properties hold a fixed application name and no document security. The Company element
// appears only when the issue names an organisation.
std::string appProperties(const ExportSettings& settings) {
    std::string s(kXmlDecl);
    s += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Application>olvenpress_v3</Application><DocSecurity>0</DocSecurity>";
    if (!settings.issue.organisation.empty()) {
        s += "<Company>";
        appendXmlText(s, settings.issue.organisation);
        s += "</Company>";
    }
    s += "</Properties>";
    return s;
}

// Declares the two fonts the runs use, the Japanese one with its local alternative name. The
// panose, charset, family and pitch values are written as given.
std::string fontTable() {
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

// Default tab stops every 840 twentieths of a point (42 pt). Punctuation compression is set for
// the Japanese text.
std::string settingsPart(const ExportSettings& settings) {
    std::string s(kXmlDecl);
    s += "<w:settings xmlns:w=\"";
    s += kNsW;
    s += "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"840\"/>"
         "<w:characterSpacingControl w:val=\"compressPunctuation\"/>";
    // Word then offers to refresh the table of contents, which fills in its page numbers.
    if (settings.toc || settings.issue.figureList) s += "<w:updateFields w:val=\"true\"/>";
    s += "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
         "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
         "<w:themeFontLang w:val=\"en-US\" w:eastAsia=\"ja-JP\"/>"
         "<w:decimalSymbol w:val=\".\"/><w:listSeparator w:val=\",\"/></w:settings>";
    return s;
}

// "3 / 12", centred.
std::string footer() {
    // Builds one complex field: a begin mark, the instruction, a separate mark, a cached result
    // "1" marked noProof, and an end mark. Word replaces the "1" when it updates the field. Every
    // run carries kRunFonts, so the digits match the footer's text.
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
    // The Footer style, defined in styles, centres the line and sets it small and grey.
    s += "\"><w:p><w:pPr><w:pStyle w:val=\"Footer\"/></w:pPr>";
    s += field("PAGE");
    s += "<w:r><w:rPr>";
    s += kRunFonts;
    s += "</w:rPr><w:t xml:space=\"preserve\"> / </w:t></w:r>";
    s += field("NUMPAGES");
    s += "</w:p></w:ftr>";
    return s;
}

// ---- styles -------------------------------------------------------------------------------------

struct StyleDef {
    // basedOn defaults to Normal. An empty `next` writes no w:next, so Word keeps the same style
    // for the next paragraph.
    std::string_view id, name, basedOn = "Normal", next = "";
    std::string pPr;  // children of w:pPr, in schema order
    std::string rPr;  // children of w:rPr after w:rFonts, in schema order
    // When set, the style is written with w:qFormat, which shows it in Word's quick style gallery.
    bool quick = false;
};

// Sizes are in half-points, for example 21 for 10.5 pt. The complex-script size is written as
// well, so both scripts get the same size.
std::string sz(int halfPoints) {
    return "<w:sz w:val=\"" + std::to_string(halfPoints) + "\"/><w:szCs w:val=\"" +
           std::to_string(halfPoints) + "\"/>";
}

// Before and after are in twentieths of a point: spacing(360, 160) gives 18 pt above and 8 pt
// below.
std::string spacing(int before, int after) {
    return "<w:spacing w:before=\"" + std::to_string(before) + "\" w:after=\"" +
           std::to_string(after) + "\"/>";
}

std::string styles(const ExportSettings& settings) {
    const TypeSizes& sizes = settings.sizes;
    const std::string bold = "<w:b/><w:bCs/>";
    const std::string keep = "<w:keepNext/><w:keepLines/>";
    const std::string dark = "<w:color w:val=\"262626\"/>";
    const std::string grey = "<w:color w:val=\"595959\"/>";
    // A right-aligned tab with dot leaders at the text width, which puts TOC and figure-list page
    // numbers against the right margin.
    const std::string tocTab = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" +
                               std::to_string(settings.page.textWidth()) + "\"/></w:tabs>";
    // Outline levels are zero-based: heading 1 is level 0.
    auto outline = [](int level) { return "<w:outlineLvl w:val=\"" + std::to_string(level) + "\"/>"; };

    // Styles are written in the order they are pushed here, after Normal and the two table styles.
    std::vector<StyleDef> defs;
    defs.push_back({"Title", "Title", "Normal", "Normal",
                    "<w:keepNext/><w:pBdr><w:bottom w:val=\"double\" w:sz=\"6\" w:space=\"4\" "
                    "w:color=\"404040\"/></w:pBdr>" +
                        spacing(120, 360) + "<w:jc w:val=\"center\"/>",
                    bold + dark + sz(sizes.title), true});
    // The heading twins without an outline level serve templates that ask for no headings.
    for (bool withOutline : {true, false}) {
        // Both passes use the same spacing and sizes; only the id, the name and the outline level
        // differ.
        defs.push_back({withOutline ? "Heading1" : "GroupHeading",
                        withOutline ? "heading 1" : "Group Heading", "Normal", "Normal",
                        keep + spacing(360, 160) + (withOutline ? outline(0) : ""),
                        bold + dark + sz(sizes.title1), true});
        defs.push_back({withOutline ? "Heading2" : "SubgroupHeading",
                        withOutline ? "heading 2" : "Subgroup Heading", "Normal", "Normal",
                        keep + spacing(280, 120) + (withOutline ? outline(1) : ""),
                        bold + dark + sz(sizes.subgroup), true});
        defs.push_back({withOutline ? "Heading3" : "ItemHeading",
                        withOutline ? "heading 3" : "Item Heading", "Normal", "Normal",
                        keep + spacing(240, 80) + (withOutline ? outline(2) : ""),
                        bold + dark + sz(sizes.title2), true});
    }
    // Kept with what follows, so a heading never stays alone at the foot of a page.
    defs.push_back({"GroupInfo", "Group Info", "Normal", "",
                    "<w:keepNext/>" + spacing(0, 160) + "<w:ind w:left=\"210\"/><w:jc w:val=\"both\"/>", "", false});
    defs.push_back({"ItemBody", "Item Body", "Normal", "",
                    spacing(0, 60) + "<w:ind w:left=\"210\"/><w:jc w:val=\"both\"/>", "", false});
    defs.push_back({"ProseLead", "Prose Lead", "Normal", "", keep + spacing(120, 40) + "<w:ind w:left=\"210\"/>",
                    bold + grey + sz(sizes.table), false});
    defs.push_back({"TableText", "Table Text", "Normal", "", spacing(0, 0), sz(sizes.table), false});
    defs.push_back({"TableHeader", "Table Header", "TableText", "", "<w:keepNext/>", bold, false});
    defs.push_back({"TableLabel", "Table Label", "TableText", "", "", bold, false});
    // A table whose columns need more room than the page has is set one point smaller.
    defs.push_back({"TableTextSmall", "Table Text Small", "TableText", "", "", sz(std::max(12, sizes.table - 2)), false});
    defs.push_back({"TableHeaderSmall", "Table Header Small", "TableHeader", "", "", sz(std::max(12, sizes.table - 2)), false});
    defs.push_back({"Caption", "caption", "Normal", "Normal", spacing(160, 80) + "<w:jc w:val=\"center\"/>",
                    bold + sz(sizes.table), true});
    defs.push_back({"Figure", "Figure", "Normal", "",
                    "<w:keepNext/>" + spacing(160, 0) + "<w:jc w:val=\"center\"/>", "", false});
    // "機器情報" and "作業情報" above their tables under the document information.
    defs.push_back({"BlockTitle", "Block Title", "Normal", "Normal", keep + spacing(240, 80),
                    bold + dark + sz(sizes.body), false});
    defs.push_back({"Notice", "Notice", "Normal", "", spacing(160, 0) + "<w:jc w:val=\"center\"/>",
                    grey + sz(sizes.small), false});
    // An 8 half-point (4 pt) paragraph with no spacing, used as a small gap.
    defs.push_back({"Spacer", "Spacer", "Normal", "", spacing(0, 0), sz(8), false});
    defs.push_back({"ContentsTitle", "Contents Title", "Normal", "Normal", keep + spacing(360, 160),
                    bold + dark + sz(sizes.title1), false});
    defs.push_back({"TOC1", "toc 1", "Normal", "Normal", tocTab + spacing(80, 20), bold + sz(sizes.body), false});
    defs.push_back({"TOC2", "toc 2", "Normal", "Normal", tocTab + spacing(0, 20) + "<w:ind w:left=\"420\"/>",
                    sz(sizes.body), false});
    defs.push_back({"Header", "header", "Normal", "",
                    "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"1\" "
                    "w:color=\"BFBFBF\"/></w:pBdr><w:jc w:val=\"right\"/>",
                    grey + sz(sizes.small), false});
    defs.push_back({"Footer", "footer", "Normal", "", "<w:jc w:val=\"center\"/>", grey + sz(sizes.small), false});
    // The cover, the approval boxes' lines and the list of figures.
    defs.push_back({"CoverProject", "Cover Project", "Normal", "Normal", spacing(0, 240) + "<w:jc w:val=\"center\"/>",
                    dark + sz(std::max(sizes.title1, 28)), false});
    defs.push_back({"CoverTitle", "Cover Title", "Normal", "Normal", spacing(240, 720) + "<w:jc w:val=\"center\"/>",
                    bold + dark + sz(std::max(sizes.title * 2, 52)), false});
    defs.push_back({"CoverOrganisation", "Cover Organisation", "Normal", "Normal",
                    spacing(720, 0) + "<w:jc w:val=\"center\"/>", dark + sz(std::max(sizes.title1, 28)), false});
    defs.push_back({"ApprovalLine", "Approval Line", "TableText", "", "", grey + sz(sizes.small), false});
    defs.push_back({"TableofFigures", "table of figures", "Normal", "Normal", tocTab + spacing(0, 20),
                    sz(sizes.body), false});

    std::string s(kXmlDecl);
    s += "<w:styles xmlns:w=\"";
    s += kNsW;
    // Formal issues use Yu Gothic for every script. Otherwise Latin text uses Arial and only East
    // Asian text uses Yu Gothic.
    s += settings.issue.formal ? "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Yu Gothic\" "
                                 "w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Yu Gothic\" w:cs=\"Yu Gothic\"/><w:kern w:val=\"2\"/>"
                               : "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" "
                                 "w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/><w:kern w:val=\"2\"/>";
    s += sz(sizes.body);
    // Line spacing 264 under the auto rule is in 240ths of a line, that is 1.1 lines. No paragraph
    // spacing follows unless a style sets it.
    s += "<w:lang w:val=\"en-US\" w:eastAsia=\"ja-JP\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"264\" w:lineRule=\"auto\"/>"
         "</w:pPr></w:pPrDefault></w:docDefaults>";
    // Normal is the default paragraph style that the others are based on. It turns on widow
    // control and sets kRunFonts at the body size.
    s += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
         "<w:qFormat/><w:pPr><w:widowControl/></w:pPr><w:rPr>";
    s += kRunFonts;
    s += sz(sizes.body);
    s += "</w:rPr></w:style>";
    // The default table style, with cell margins of 108 twentieths of a point at the left and
    // right and none at the top and bottom.
    s += "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
         "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr>"
         "<w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
         "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
         "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>";
    // The grid style for the document's tables. Its borders and cell margins come from the shared
    // helpers, so they match the cell margins the column widths are computed with.
    s += "<w:style w:type=\"table\" w:styleId=\"QuildGrid\"><w:name w:val=\"Quild Grid\"/>"
         "<w:basedOn w:val=\"TableNormal\"/><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:tblPr>";
    appendTableBorders(s);
    appendCellMargins(s);
    s += "</w:tblPr></w:style>";
    // w:pPr is written only when a style has paragraph properties. w:rPr is always written, with
    // kRunFonts first, which is why StyleDef.rPr holds only what follows w:rFonts.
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

std::vector<PackagePart> packageParts(const ExportSettings& settings, DocumentBody body,
                                      std::int64_t createdUnixSeconds) {
    std::vector<PackagePart> parts;
    // Wraps one finished string as a single-piece part, marked for compression.
    auto add = [&](std::string name, std::string bytes) {
        PackagePart part{std::move(name), {}, true};
        part.pieces.push_back(std::move(bytes));
        parts.push_back(std::move(part));
    };
    add("[Content_Types].xml", contentTypes());
    add("_rels/.rels", packageRels());
    add("docProps/core.xml", coreProperties(settings, createdUnixSeconds));
    add("docProps/app.xml", appProperties(settings));
    // The body keeps its own list of pieces rather than being joined into one string.
    parts.push_back({"word/document.xml", std::move(body.pieces), true});
    add("word/_rels/document.xml.rels", documentRels(body.media));
    add("word/styles.xml", styles(settings));
    // parts.back() is the styles part only because it was added on the line before; adding another
    // part between them would rewrite the wrong part.
    if (settings.issue.formal) useFormalFonts(parts.back().pieces);
    add("word/settings.xml", settingsPart(settings));
    add("word/fontTable.xml", fontTable());
    // The header with the title and the empty header for a section's first page, which are rId4
    // and rId5 in documentRels.
    add("word/header1.xml", headerPart(settings, true));
    add("word/header2.xml", headerPart(settings, false));
    // Both footer parts get the same page-number footer.
    for (std::string_view name : {"word/footer1.xml", "word/footer2.xml"}) {
        add(std::string(name), footer());
        if (settings.issue.formal) useFormalFonts(parts.back().pieces);
    }
    // Images are compressed already.
    for (Media& m : body.media) {
        // Moves each image's name and bytes into its part. The document relationships were built
        // earlier from the same media, before these moves emptied them.
        add(std::move(m.part), std::move(m.bytes));
        parts.back().compress = false;
    }
    return parts;
}

}  // namespace quild::docx
