#pragma once
// Captions of item tables and figures as Word's own captions: the caption style and a SEQ field
// named after the label ("表", "図"), so that Word's table of figures and its cross-references
// find them. The field's result is the number the editor shows, and the field is locked: Word's
// own count (1, 2, 3 …) would differ from numbers kept per group ("2-3"), and a refresh must not
// change what the reader sees. Also the optional table of figures (図表目次) built from them.
#include <string>
#include <string_view>
#include <vector>

namespace quild::docx {

struct CaptionEntry {
    std::string label;     // "表" or "図"
    std::string text;      // the whole caption as shown: "表 1-2 帳票一覧"
    std::string bookmark;  // where the table of figures links to; empty when there is none
};

// The caption text: the label, the number and the name, each left out when blank.
std::string captionText(std::string_view label, std::string_view number, std::string_view name);

// A caption paragraph; without a number it is plain text, as Word has nothing to count. The
// bookmark (with `bookmarkId`) wraps the caption when given.
void appendCaption(std::string& out, std::string_view label, std::string_view number,
                   std::string_view name, bool keepNext, std::string_view bookmark = {},
                   long bookmarkId = 0);

// "図目次" and "表目次", each a TOC \c field over the captions of its label whose cached entries
// are the captions, linked to them; a label without captions gets no list.
void appendFigureLists(std::string& out, const std::vector<CaptionEntry>& captions);

}  // namespace quild::docx
