#include "export/docx/cover_page.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "export/docx/page_header.h"
#include "export/docx/wordml.h"

namespace quild::docx {

namespace {

constexpr long kApprovalBoxWidth = 1247;    // 2.2 cm
constexpr long kApprovalStampHeight = 907;  // 1.6 cm, room for a seal
constexpr long kApprovalLineHeight = 340;   // 0.6 cm

std::string metaText(const ExportSettings& s, std::string_view key) {
    return std::string(trimEnd(textCopy((*s.document)["doc_meta"][key])));
}

// Label | value rows under the title, centred; rows without a value are left out.
void appendIdentification(std::string& out, const ExportSettings& s) {
    std::vector<std::pair<std::string_view, std::string>> rows = {
        {"文書番号", s.issue.number}, {"版数", s.issue.edition}, {"発行日", issueDate(s)}};
    std::erase_if(rows, [](const auto& row) { return isBlank(row.second); });
    if (rows.empty()) return;
    const std::vector<long> widths = {1701, 3969};  // 3 cm | 7 cm
    appendTableOpen(out, widths, "center");
    for (const auto& [label, value] : rows) {
        appendRowOpen(out, RowKind::KeepTogether);
        appendCell(out, widths[0], label, Align::Center, "TableLabel", kLabelFill, true);
        appendCell(out, widths[1], value, Align::Left, "TableText", {}, true);
        out += "</w:tr>";
    }
    appendTableClose(out);
}

void appendRowOfHeight(std::string& out, long height, bool exact) {
    out += "<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"";
    appendNumber(out, height);
    out += exact ? "\" w:hRule=\"exact\"/></w:trPr>" : "\" w:hRule=\"atLeast\"/></w:trPr>";
}

// Three boxes at the right: caption, seal, name line, date line. Their rows have fixed heights.
void appendApprovalBoxes(std::string& out, const ExportSettings& s) {
    out += "<w:tbl><w:tblPr><w:tblStyle w:val=\"QuildGrid\"/><w:tblW w:w=\"";
    appendNumber(out, 3 * kApprovalBoxWidth);
    out += "\" w:type=\"dxa\"/><w:jc w:val=\"right\"/>";
    appendTableBorders(out);
    out += "<w:tblLayout w:type=\"fixed\"/>";
    appendCellMargins(out);
    out += "</w:tblPr><w:tblGrid>";
    for (int k = 0; k < 3; ++k) {
        out += "<w:gridCol w:w=\"";
        appendNumber(out, kApprovalBoxWidth);
        out += "\"/>";
    }
    out += "</w:tblGrid>";
    appendRowOfHeight(out, kApprovalLineHeight, true);
    for (const std::string& caption : s.issue.approvalCaptions)
        appendCell(out, kApprovalBoxWidth, caption, Align::Center, "TableLabel", kLabelFill, true);
    out += "</w:tr>";
    appendRowOfHeight(out, kApprovalStampHeight, true);
    for (int k = 0; k < 3; ++k)
        appendCell(out, kApprovalBoxWidth, {}, Align::Center, "TableText", {}, true);
    out += "</w:tr>";
    // The name line, then the date line with its slashes ready for a hand-written date.
    for (std::string_view line :
         {std::string_view(), std::string_view("\u3000\u3000/\u3000\u3000")}) {
        appendRowOfHeight(out, kApprovalLineHeight, true);
        for (int k = 0; k < 3; ++k)
            appendCell(out, kApprovalBoxWidth, line, Align::Center, "ApprovalLine", {}, true);
        out += "</w:tr>";
    }
    appendTableClose(out);
}

// A borderless table of the text area's width: the cover's words in the upper row, the approval
// boxes in the lower one, whose place at the foot of the page follows from the upper row's
// height. Floating the boxes to the bottom would be shorter, but not every reader places a
// floating table where it is told.
void openLayoutRow(std::string& out, long height, long width) {
    appendRowOfHeight(out, height, false);
    out += "<w:tc><w:tcPr><w:tcW w:w=\"";
    appendNumber(out, width);
    out += "\" w:type=\"dxa\"/></w:tcPr>";
}

void closeLayoutRow(std::string& out) {
    // A cell ends with a paragraph; a small one after its table.
    out += "<w:p><w:pPr><w:pStyle w:val=\"Spacer\"/></w:pPr></w:p></w:tc></w:tr>";
}

void appendCoverSectionBreak(std::string& out, const PageSetup& page) {
    // No header or footer reference: the cover has neither.
    out += "<w:p><w:pPr><w:pStyle w:val=\"Spacer\"/><w:sectPr>";
    appendPageGeometry(out, page);
    out += "</w:sectPr></w:pPr></w:p>";
}

}  // namespace

std::string issueDate(const ExportSettings& settings) {
    std::string date;
    for (const RevisionEntry& r : settings.issue.revisions)
        if (!isBlank(r.date)) date = std::string(trimEnd(r.date));
    if (date.empty()) date = metaText(settings, "更新日");
    return settings.issue.formal ? slashedDate(date) : date;
}

void appendCoverPage(std::string& out, const ExportSettings& s) {
    const long width = s.page.textWidth();
    // Room below the boxes for the lower row's closing paragraph and the section break.
    const long lower = 3 * kApprovalLineHeight + kApprovalStampHeight + 300;
    const long upper = std::max(0L, s.page.textHeight() - lower - 400);
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"";
    appendNumber(out, width);
    out += "\" w:type=\"dxa\"/><w:tblBorders>";
    for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"nil\"/>";
    }
    out +=
        "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>"
        "<w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar>"
        "</w:tblPr><w:tblGrid><w:gridCol w:w=\"";
    appendNumber(out, width);
    out += "\"/></w:tblGrid>";
    openLayoutRow(out, upper, width);
    // The title sits a little above the middle of the page, as on a printed cover.
    out += "<w:p><w:pPr><w:pStyle w:val=\"Spacer\"/><w:spacing w:before=\"";
    appendNumber(out, s.page.textHeight() / (s.page.landscape ? 6 : 4));
    out += "\" w:after=\"0\"/></w:pPr></w:p>";
    const std::string project = metaText(s, "対象プロジェクト");
    if (!isBlank(project)) appendParagraph(out, "CoverProject", project);
    appendParagraph(out, "CoverTitle", s.title);
    appendIdentification(out, s);
    if (!isBlank(s.issue.organisation))
        appendParagraph(out, "CoverOrganisation", s.issue.organisation);
    closeLayoutRow(out);
    openLayoutRow(out, lower, width);
    appendApprovalBoxes(out, s);
    closeLayoutRow(out);
    appendTableClose(out);
    appendCoverSectionBreak(out, s.page);
}

}  // namespace quild::docx
