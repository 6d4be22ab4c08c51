#pragma once
// 書式重視, the formal look a document may ask for: headings without the coloured bands and the
// "■", one light-grey shade behind every header row, one Japanese family for Latin and Japanese
// text alike (so "OK" and 日本語 sit on one baseline in a cell), and dates written 2026/12/01.
// The standard look stays as it always was.
#include <string>
#include <string_view>
#include <vector>

namespace quild::docx {

// Every run's fonts in the formal look: the Japanese family for all scripts.
inline constexpr std::string_view kFormalRunFonts =
    "<w:rFonts w:ascii=\"Yu Gothic\" w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Yu Gothic\" "
    "w:cs=\"Yu Gothic\" w:hint=\"eastAsia\"/>";

// The run fonts of the look: kRunFonts or kFormalRunFonts.
std::string_view runFonts(bool formal);

// The heading format without the "■" and the spaces after it ("■  {cat_prefix}{name}" becomes
// "{cat_prefix}{name}").
std::string formalHeadingFormat(std::string format);

// Rewrites the standard run fonts of finished WordprocessingML into the formal ones. The pieces are
// cut between elements only, so no font element straddles two of them.
void useFormalFonts(std::vector<std::string>& pieces);
void useFormalFonts(std::string& part);

}  // namespace quild::docx
