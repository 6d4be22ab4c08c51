#pragma once
// The cover page (表紙) of a document that asks for one: the project name, the title large and
// centred, 文書番号 / 版数 / 発行日, the organisation, and at the bottom right the approval boxes
// (承認欄: 承認 / 審査 / 作成 unless the document names them otherwise) with a line for the name
// and one for the date. The cover is a section of its own without header or footer, so it carries
// no page number; the body's section follows on the next page.
#include <string>

#include "export/docx/export_settings.h"

namespace quild::docx {

void appendCoverPage(std::string& out, const ExportSettings& settings);

// The date the document is issued on: the latest revision's date, else the document's 更新日;
// empty when neither is given. Written 2026/12/01 in the formal look.
std::string issueDate(const ExportSettings& settings);

}  // namespace quild::docx
