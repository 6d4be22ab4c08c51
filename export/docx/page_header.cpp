/*
 * Writes the page furniture the body's sections refer to: the header parts and each section's page
 * size, margins and columns. headerPart builds either a header that puts the document's number and
 * edition at the left and the title at the right, separated by a right tab at the text width, or
 * an empty header. The header runs take their fonts from runFonts for the issue's formality, and
 * appendPageGeometry writes each measurement through appendNumber.
 */
#include "export/docx/page_header.h"

#include "export/docx/formal_look.h"
#include "export/docx/wordml.h"
#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

// Writes nothing for empty text, so a document without a title or identification gets no empty
// run.
void run(std::string& out, std::string_view fonts, std::string_view text) {
    if (text.empty()) return;
    out += "<w:r><w:rPr>";
    out += fonts;
    out += "</w:rPr>";
    appendRunContent(out, text);
    out += "</w:r>";
}

// "QD-REQ-001　第1.2版": the edition as Japanese documents name it when it is a bare number.
std::string identification(const DocumentIssue& issue) {
    std::string edition = issue.edition;
    // Only an edition made of digits and dots is wrapped, so "2" becomes "第2版" while "Rev.2" stays
    // as it is.
    if (!edition.empty() && edition.find_first_not_of("0123456789.") == std::string::npos)
        edition = "第" + edition + "版";
    if (issue.number.empty()) return edition;
    if (edition.empty()) return issue.number;
    // Joined by an ideographic space. When both fields are empty the result is empty, and the
    // header holds the title alone.
    return issue.number + "\u3000" + edition;
}

}  // namespace

std::string headerPart(const ExportSettings& settings, bool withTitle) {
    const std::string_view fonts = runFonts(settings.issue.formal);
    std::string s(kXmlDecl);
    s += "<w:hdr xmlns:w=\"";
    s += kNsW;
    s += "\" xmlns:r=\"";
    s += kNsR;
    if (!withTitle) {
        // The first page opens with the title itself; its header stays empty, without the rule.
        s += "\"><w:p></w:p></w:hdr>";
        return s;
    }
    s += "\"><w:p><w:pPr><w:pStyle w:val=\"Header\"/>";
    const std::string left = identification(settings.issue);
    // Without an identification there is no tab stop and no left alignment, so the Header style's
    // right justification sets the title at the right margin.
    if (!left.empty()) {
        // Number and edition at the left margin, the title against the right one.
        s += "<w:tabs><w:tab w:val=\"right\" w:pos=\"";
        appendNumber(s, settings.page.textWidth());
        s += "\"/></w:tabs><w:jc w:val=\"left\"/>";
    }
    s += "</w:pPr>";
    if (!left.empty()) {
        run(s, fonts, left);
        s += "<w:r><w:rPr>";
        s += fonts;
        s += "</w:rPr><w:tab/></w:r>";
    }
    run(s, fonts, settings.title);
    s += "</w:p></w:hdr>";
    return s;
}

void appendPageGeometry(std::string& out, const PageSetup& page) {
    out += "<w:pgSz w:w=\"";
    appendNumber(out, page.width);
    out += "\" w:h=\"";
    appendNumber(out, page.height);
    // Only landscape writes w:orient; the width and height are written as they are held in the
    // PageSetup.
    out += page.landscape ? "\" w:orient=\"landscape\"/>" : "\"/>";
    out += "<w:pgMar w:top=\"";
    appendNumber(out, page.top);
    out += "\" w:right=\"";
    appendNumber(out, page.right);
    out += "\" w:bottom=\"";
    appendNumber(out, page.bottom);
    out += "\" w:left=\"";
    appendNumber(out, page.left);
    out += "\" w:header=\"";
    appendNumber(out, page.header);
    out += "\" w:footer=\"";
    appendNumber(out, page.footer);
    // No gutter, and columns 425 twentieths of a point apart.
    out += "\" w:gutter=\"0\"/><w:cols w:space=\"425\"/>";
}

}  // namespace quild::docx
