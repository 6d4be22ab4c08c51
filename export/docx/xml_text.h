#pragma once
// Text into WordprocessingML. Document text comes from users and may hold anything JSON can carry:
// control characters, lone surrogates turned into bytes, non-characters. XML 1.0 allows none of
// them, and a single one makes Word refuse the whole file, so they are dropped here rather than
// escaped.
#include <string>
#include <string_view>

namespace quild::docx {

// Appends `text` as character data: &, < and > escaped; characters that XML 1.0 does not allow and
// ill-formed UTF-8 dropped. Tabs and line breaks pass through as they are.
void appendXmlText(std::string& out, std::string_view text);

// The same for an attribute value in double quotes: also escapes the quotation mark and writes
// tabs and line breaks as character references, which attribute normalisation would otherwise
// turn into spaces.
void appendXmlAttribute(std::string& out, std::string_view text);

// Appends the content of one w:r for `text`: w:t pieces (space preserved) with <w:tab/> for tabs
// and <w:br/> for line breaks (LF, CR LF and lone CR alike). Appends nothing for empty text.
void appendRunContent(std::string& out, std::string_view text);

}  // namespace quild::docx
