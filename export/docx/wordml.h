#pragma once
// WordprocessingML building blocks shared by the document body and the package parts: units, the
// fonts set on every run, runs, paragraphs and the one table frame every table of the export
// uses (borders, cell margins, fixed layout).
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild::docx {

// ---- units --------------------------------------------------------------------------------------

inline constexpr double kTwipsPerCm = 1440.0 / 2.54;
inline constexpr long kEmuPerTwip = 635;
inline constexpr long kEmuPerPixel = 9525;  // at 96 dpi

// ---- fonts and namespaces -----------------------------------------------------------------------

// Japanese text in a Japanese family, Latin text in Arial: every Windows machine has both, and
// Arial's metric twin lets other office suites lay out the same line breaks.
inline constexpr std::string_view kJapaneseFont = "Yu Gothic";
inline constexpr std::string_view kJapaneseFontLocalName = "游ゴシック";
inline constexpr std::string_view kLatinFont = "Arial";

// Set on every run as well as in the defaults: some readers ignore the defaults, and the hint makes
// ambiguous characters (quotes, dashes, middle dots) take the Japanese glyphs.
inline constexpr std::string_view kRunFonts =
    "<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"Yu Gothic\" w:hAnsi=\"Arial\" w:cs=\"Arial\" "
    "w:hint=\"eastAsia\"/>";

inline constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kXmlDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

inline constexpr std::string_view kLabelFill = "F2F2F2";

// Cell margins of every table, twips: the width a column needs is its text plus these two.
inline constexpr long kCellMarginSide = 85;
inline constexpr long kCellMarginTopBottom = 28;

// ---- alignment ----------------------------------------------------------------------------------

enum class Align { Left, Center, Right };

std::string_view alignName(Align a);  // "left", "center", "right"
// The compass vocabulary of templates and tables: "center", "e" (right), anything else left.
Align alignOf(const json::Value& v);

// ---- pieces -------------------------------------------------------------------------------------

void appendNumber(std::string& out, long long n);

// A run in the export's fonts; nothing for empty text.
void appendRun(std::string& out, std::string_view text, bool bold = false);
void appendParagraph(std::string& out, std::string_view style, std::string_view text,
                     bool keepNext = false);
// A small empty paragraph: Word merges tables that touch, and blocks need a little air.
void appendSpacer(std::string& out);

// The table frame, in the table style and on every table alike (some readers ignore one of
// them): thin grey lines on all sides and between cells, and narrow cell margins.
void appendTableBorders(std::string& out);
void appendCellMargins(std::string& out);

// <w:tbl> with its properties and grid; `jc` is "left" or "center".
void appendTableOpen(std::string& out, const std::vector<long>& widths, std::string_view jc);
void appendTableClose(std::string& out);

// Row properties: never split across pages (a row taller than a page still breaks), and the
// header row repeated on every page.
enum class RowKind { Body, KeepTogether, Header };
void appendRowOpen(std::string& out, RowKind kind);

// Everything of a cell up to its paragraph's content; the caller adds runs and kCellClose.
std::string cellPrefix(long width, Align align, std::string_view style, std::string_view fill,
                       bool middle);
inline constexpr std::string_view kCellClose = "</w:p></w:tc>";
void appendCell(std::string& out, long width, std::string_view text, Align align,
                std::string_view style, std::string_view fill, bool middle);

}  // namespace quild::docx
