/*
 * Writes WordprocessingML by appending strings to `out`. appendCaption emits a Caption-styled
 * paragraph, optionally wrapped in a bookmark, and turns the number's trailing digits into a
 * locked SEQ field whose cached result is those digits. A number with no trailing digits, or with
 * more than nine, stays plain text. appendFigureLists emits, per label, a title paragraph and one
 * TableofFigures paragraph per bookmarked caption, all inside one TOC field that begins in the
 * first paragraph and ends in the last.
 */
#include "export/docx/caption_fields.h"

#include "export/docx/export_settings.h"
#include "export/docx/wordml.h"
#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

// A field-character run; locked adds w:fldLock so that Word does not update that field.
void fieldChar(std::string& out, std::string_view type, bool locked = false) {
    out += "<w:r><w:rPr>";
    out += kRunFonts;
    out += "</w:rPr><w:fldChar w:fldCharType=\"";
    out += type;
    out += locked ? "\" w:fldLock=\"true\"/></w:r>" : "\"/></w:r>";
}

// The instruction is padded with a space on each side, which xml:space="preserve" keeps.
void instruction(std::string& out, std::string_view text) {
    out += "<w:r><w:rPr>";
    out += kRunFonts;
    out += "</w:rPr><w:instrText xml:space=\"preserve\"> ";
    out += text;
    out += " </w:instrText></w:r>";
}

// The ASCII digits the number ends with, up to nine of them (what a field's count can hold).
std::size_t trailingDigits(std::string_view number) {
    std::size_t n = 0;
    while (n < number.size() && n < 9 && number[number.size() - 1 - n] >= '0' &&
           number[number.size() - 1 - n] <= '9')
        ++n;
    // Nine digits preceded by a tenth means the number is too long to count, so 0 makes it plain
    // text. Examples: "2-3" gives 1, "12" gives 2, "1234567890" gives 0.
    if (n == 9 && n < number.size() && number[number.size() - 1 - n] >= '0' &&
        number[number.size() - 1 - n] <= '9')
        return 0;
    return n;
}

void appendList(std::string& out, std::string_view label, std::string_view title,
                const std::vector<CaptionEntry>& captions) {
    std::vector<const CaptionEntry*> entries;
    for (const CaptionEntry& c : captions)
        if (c.label == label && !c.bookmark.empty()) entries.push_back(&c);
    if (entries.empty()) return;
    appendParagraph(out, "ContentsTitle", title);
    // \h makes the entries hyperlinks, and \c collects the SEQ fields of this label.
    std::string field = "TOC \\h \\z \\c \"";
    field += label;
    field += '"';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += "<w:p><w:pPr><w:pStyle w:val=\"TableofFigures\"/></w:pPr>";
        // The field begins in the first entry's paragraph and ends in the last one's, so a single
        // entry holds both; the entries in between form its cached result.
        if (i == 0) {
            fieldChar(out, "begin");
            instruction(out, field);
            fieldChar(out, "separate");
        }
        out += "<w:hyperlink w:anchor=\"";
        out += entries[i]->bookmark;
        out += "\" w:history=\"1\">";
        appendRun(out, entries[i]->text);
        out += "</w:hyperlink>";
        if (i + 1 == entries.size()) fieldChar(out, "end");
        out += "</w:p>";
    }
}

}  // namespace

std::string captionText(std::string_view label, std::string_view number, std::string_view name) {
    std::string text(label);
    number = trimEnd(number);
    // Only trailing whitespace is trimmed. Example: ("表", "2-3 ", "帳票") gives "表 2-3 帳票", and with
    // number and name both blank the result is just "表".
    if (!isBlank(number)) text += " " + std::string(number);
    name = trimEnd(name);
    if (!isBlank(name)) text += " " + std::string(name);
    return text;
}

void appendCaption(std::string& out, std::string_view label, std::string_view number,
                   std::string_view name, bool keepNext, std::string_view bookmark,
                   long bookmarkId) {
    number = trimEnd(number);
    name = trimEnd(name);
    out += "<w:p><w:pPr><w:pStyle w:val=\"Caption\"/>";
    if (keepNext) out += "<w:keepNext/>";
    out += "</w:pPr>";
    if (!bookmark.empty()) {
        out += "<w:bookmarkStart w:id=\"";
        appendNumber(out, bookmarkId);
        out += "\" w:name=\"";
        out += bookmark;
        out += "\"/>";
    }
    // Example: "2-3" gives the text "表 2-" and the field count "3"; "12" gives the text "表 " and
    // the count "12".
    const std::size_t digits = trailingDigits(number);
    if (digits == 0) {
        appendRun(out, captionText(label, number, name));
    } else {
        // "表 2-" as text, then the count "3" as the field, which sets itself to that value: an
        // update by any reader gives the same number.
        const std::string_view count = number.substr(number.size() - digits);
        appendRun(out,
                  std::string(label) + " " + std::string(number.substr(0, number.size() - digits)));
        fieldChar(out, "begin", true);
        // \* ARABIC formats the field's result as Arabic numerals.
        instruction(out,
                    "SEQ " + std::string(label) + " \\r " + std::string(count) + " \\* ARABIC");
        fieldChar(out, "separate");
        out += "<w:r><w:rPr>";
        out += kRunFonts;
        // noProof keeps proofing tools off the number.
        out += "<w:noProof/></w:rPr>";
        appendRunContent(out, count);
        out += "</w:r>";
        fieldChar(out, "end");
        if (!isBlank(name)) appendRun(out, " " + std::string(name));
    }
    // The bookmark ends after the name, so it spans the whole caption.
    if (!bookmark.empty()) {
        out += "<w:bookmarkEnd w:id=\"";
        appendNumber(out, bookmarkId);
        out += "\"/>";
    }
    out += "</w:p>";
}

void appendFigureLists(std::string& out, const std::vector<CaptionEntry>& captions) {
    appendList(out, "図", "図目次", captions);
    appendList(out, "表", "表目次", captions);
}

}  // namespace quild::docx
