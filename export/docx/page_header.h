#pragma once
// The page around the text: the header part, which from the second page on names the document
// (文書番号 and 版数 at the left, the title at the right), and the geometry every section of the
// body shares (paper, margins, header and footer distances).
#include <string>

#include "export/docx/export_settings.h"

namespace quild::docx {

// word/header1.xml (`withTitle`) or the empty header of a section's first page (header2.xml).
std::string headerPart(const ExportSettings& settings, bool withTitle);

// <w:pgSz>, <w:pgMar> and <w:cols> of a section.
void appendPageGeometry(std::string& out, const PageSetup& page);

}  // namespace quild::docx
