/*
 * Writes WordprocessingML fragments by appending markup to a caller's string: runs in the fixed
 * font set, styled paragraphs, the table frame, row openings and cells. appendTableOpen composes
 * the borders and cell margins into tblPr, and appendCell composes cellPrefix, appendRun and
 * kCellClose. No function here closes a row, so </w:tr> is left to the caller between
 * appendRowOpen and the next row or appendTableClose.
 */
#include "export/docx/wordml.h"

#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

constexpr std::string_view kBorderColour = "8C8C8C";

}  // namespace

std::string_view alignName(Align a) {
    switch (a) {
        case Align::Center: return "center";
        case Align::Right: return "right";
        // Anything outside the three enumerators is written as left.
        default: return "left";
    }
}

Align alignOf(const json::Value& v) {
    const std::string_view s = v.str();
    if (s == "center") return Align::Center;
    if (s == "e") return Align::Right;
    return Align::Left;
}

void appendNumber(std::string& out, long long n) { out += std::to_string(n); }

void appendRun(std::string& out, std::string_view text, bool bold) {
    if (text.empty()) return;
    out += "<w:r><w:rPr>";
    out += kRunFonts;
    // bCs sets bold for complex-script text, alongside b for the rest.
    if (bold) out += "<w:b/><w:bCs/>";
    out += "</w:rPr>";
    appendRunContent(out, text);
    out += "</w:r>";
}

void appendParagraph(std::string& out, std::string_view style, std::string_view text, bool keepNext) {
    out += "<w:p><w:pPr><w:pStyle w:val=\"";
    out += style;
    out += "\"/>";
    if (keepNext) out += "<w:keepNext/>";
    out += "</w:pPr>";
    // Empty text leaves a paragraph that has properties only, because appendRun writes nothing for
    // it.
    appendRun(out, text);
    out += "</w:p>";
}

void appendSpacer(std::string& out) { out += "<w:p><w:pPr><w:pStyle w:val=\"Spacer\"/></w:pPr></w:p>"; }

void appendTableBorders(std::string& out) {
    out += "<w:tblBorders>";
    // Every side gets a single line of size 4, in eighths of a point, which makes a half-point
    // line.
    for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"";
        out += kBorderColour;
        out += "\"/>";
    }
    out += "</w:tblBorders>";
}

void appendCellMargins(std::string& out) {
    const std::string vertical = std::to_string(kCellMarginTopBottom);
    const std::string side = std::to_string(kCellMarginSide);
    // All four margins are in twips (dxa); top and bottom share one value, and left and right
    // share another.
    out += "<w:tblCellMar><w:top w:w=\"" + vertical + "\" w:type=\"dxa\"/><w:left w:w=\"" + side +
           "\" w:type=\"dxa\"/><w:bottom w:w=\"" + vertical + "\" w:type=\"dxa\"/><w:right w:w=\"" +
           side + "\" w:type=\"dxa\"/></w:tblCellMar>";
}

void appendTableOpen(std::string& out, const std::vector<long>& widths, std::string_view jc) {
    long total = 0;
    // The table width is the sum of the grid columns, so under fixed layout it matches the grid
    // exactly.
    for (long w : widths) total += w;
    // The tblPr children follow the order the schema prescribes: style, width, justification,
    // borders, layout, cell margins.
    out += "<w:tbl><w:tblPr><w:tblStyle w:val=\"QuildGrid\"/><w:tblW w:w=\"";
    appendNumber(out, total);
    out += "\" w:type=\"dxa\"/><w:jc w:val=\"";
    out += jc;
    out += "\"/>";
    appendTableBorders(out);
    // Fixed layout makes Word keep the given widths instead of refitting columns to their content.
    out += "<w:tblLayout w:type=\"fixed\"/>";
    appendCellMargins(out);
    out += "</w:tblPr><w:tblGrid>";
    for (long w : widths) {
        out += "<w:gridCol w:w=\"";
        appendNumber(out, w);
        out += "\"/>";
    }
    out += "</w:tblGrid>";
}

void appendTableClose(std::string& out) { out += "</w:tbl>"; }

void appendRowOpen(std::string& out, RowKind kind) {
    switch (kind) {
        case RowKind::Body: out += "<w:tr>"; return;
        case RowKind::KeepTogether: out += "<w:tr><w:trPr><w:cantSplit/></w:trPr>"; return;
        // Every case returns; a header row is also kept whole and marked to repeat at the top of
        // each page.
        case RowKind::Header: out += "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>"; return;
    }
}

std::string cellPrefix(long width, Align align, std::string_view style, std::string_view fill,
                       bool middle) {
    std::string s = "<w:tc><w:tcPr><w:tcW w:w=\"";
    appendNumber(s, width);
    s += "\" w:type=\"dxa\"/>";
    // An empty fill writes no shading.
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
    // The string ends inside an open w:p, so what follows must be runs and then kCellClose.
    return s;
}

void appendCell(std::string& out, long width, std::string_view text, Align align,
                std::string_view style, std::string_view fill, bool middle) {
    out += cellPrefix(width, align, style, fill, middle);
    appendRun(out, text);
    out += kCellClose;
}

}  // namespace quild::docx
