/*
 * Exercises readXlsx on workbooks built by the fixture: how each kind of cell becomes text, the
 * warning for formulas without cached results, filling merged areas, choosing a sheet by name, the
 * 1900 and 1904 date systems, detecting date format codes, and refusing inputs that are not usable
 * workbooks. Most expectations are sheetShape strings listing row numbers and column=value pairs.
 * Refusal cases instead look for a fragment of the Japanese error message.
 */
#include "core/interchange/xlsx_read.h"

#include <gtest/gtest.h>

#include "sheet_shape.h"
#include "xlsx_fixture.h"

namespace quild::interchange {
namespace {

// Style 0 general, 1 the built-in date 14, 2 a custom Japanese date, 3 a custom number, 4 a time.
const char* const kStyles =
    "<numFmts count=\"3\"><numFmt numFmtId=\"176\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"177\" formatCode=\"#,##0&quot;円&quot;\"/><numFmt numFmtId=\"178\" formatCode=\"[h]:mm\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"176\"/><xf numFmtId=\"177\"/>"
    "<xf numFmtId=\"178\"/></cellXfs>";

// A failed read records a test failure and returns an empty table, so the caller's comparison
// still runs and reports its own mismatch.
SheetTable readOne(const WorkbookParts& parts, const std::optional<std::string>& sheet = std::nullopt) {
    auto table = readXlsx(workbook(parts), sheet);
    EXPECT_TRUE(table) << table.error().message;
    return table ? std::move(table).value() : SheetTable{};
}

TEST(XlsxRead, EveryKindOfCellBecomesText) {
    struct Case {
        const char* name;
        std::string cells;  // the children of one <row r="1">
        std::string shape;
    };
    // Index 99 points past both shared strings and the B1 value sits outside any <v>, so neither
    // cell yields text and the shape is empty; XFE is one column past XFD, so only the XFD cell
    // survives.
    const Case cases[] = {
        {"shared string", "<c r=\"A1\" t=\"s\"><v>0</v></c>", "1: A=要件名"},
        {"rich text runs without their reading", "<c r=\"B1\" t=\"s\"><v>1</v></c>", "1: B=東京都"},
        {"shared string index out of range", "<c r=\"A1\" t=\"s\"><v>99</v></c><c r=\"B1\">1</c>", ""},
        {"inline string", "<c r=\"C1\" t=\"inlineStr\"><is><t>画面 一覧</t></is></c>", "1: C=画面 一覧"},
        {"integer and fraction", "<c r=\"A1\"><v>42</v></c><c r=\"B1\"><v>3.25</v></c>", "1: A=42 B=3.25"},
        {"number in a number format", "<c r=\"A1\" s=\"3\"><v>1500</v></c>", "1: A=1500"},
        {"booleans", "<c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>", "1: A=TRUE B=FALSE"},
        {"error value", "<c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c>", "1: A=#DIV/0!"},
        {"built-in date", "<c r=\"A1\" s=\"1\"><v>45383</v></c>", "1: A=2024-04-01"},
        {"date with its time", "<c r=\"A1\" s=\"1\"><v>45383.75</v></c>", "1: A=2024-04-01"},
        {"custom Japanese date", "<c r=\"A1\" s=\"2\"><v>45383</v></c>", "1: A=2024-04-01"},
        {"elapsed hours are no date", "<c r=\"A1\" s=\"4\"><v>1.5</v></c>", "1: A=1.5"},
        {"ISO date cell", "<c r=\"A1\" t=\"d\"><v>2024-04-01T00:00:00</v></c>", "1: A=2024-04-01"},
        {"formula's cached number", "<c r=\"A1\"><f>1+1</f><v>2</v></c>", "1: A=2"},
        {"formula's cached text", "<c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v>abx</v></c>", "1: A=abx"},
        {"escaped control characters", "<c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_\nb_x005F_x</t></is></c>", "1: A=a⏎b_x"},
        {"cells without references follow each other", "<c t=\"inlineStr\"><is><t>a</t></is></c><c><v>1</v></c>", "1: A=a B=1"},
        {"a repeated reference keeps the first", "<c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c>", "1: A=1"},
        {"a reference past the last column is left out", "<c r=\"XFE1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c>", "1: XFD=2"},
    };
    for (const Case& c : cases) {
        WorkbookParts parts;
        // Shared string 1 is split into two runs, one bold, plus a phonetic reading; the expected
        // 東京都 requires the runs to be joined and the reading dropped.
        parts.sharedStrings =
            "<si><t>要件名</t></si><si><r><t>東京</t></r><r><rPr><b/></rPr><t>都</t></r>"
            "<rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh></si>";
        parts.styles = kStyles;
        parts.sheets = {{"一覧", "<sheetData><row r=\"1\">" + c.cells + "</row></sheetData>"}};
        EXPECT_EQ(sheetShape(readOne(parts)), c.shape) << c.name;
    }
}

TEST(XlsxRead, FormulasWithoutACachedResultAreNamedInAWarning) {
    WorkbookParts parts;
    // C2 has no <v> and C3 an empty one, so neither has a result and row 3 disappears; D3 is a
    // text formula whose cached result is the empty string, which is why the warning counts 2 and
    // not 3.
    parts.sheets = {{"S", "<sheetData><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\"><f>A2*2</f></c></row>"
                          "<row r=\"3\"><c r=\"C3\"><f>A3*2</f><v></v></c><c r=\"D3\" t=\"str\"><f>\"\"</f><v></v></c></row></sheetData>"}};
    SheetTable table = readOne(parts);
    EXPECT_EQ(sheetShape(table), "2: A=1");
    ASSERT_EQ(table.warnings.size(), 1u);
    EXPECT_NE(table.warnings[0].find("2 個"), std::string::npos) << table.warnings[0];
    EXPECT_NE(table.warnings[0].find("最初は C2"), std::string::npos) << table.warnings[0];
}

TEST(XlsxRead, MergedAreasGiveEveryCellTheFirstValue) {
    WorkbookParts parts;
    parts.sheets = {{"S",
                     "<sheetData>"
                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>機能</t></is></c><c r=\"B1\"><v>1</v></c></row>"
                     "<row r=\"2\"><c r=\"B2\"><v>2</v></c></row>"
                     "<row r=\"4\"><c r=\"B4\"><v>4</v></c></row>"
                     "<row r=\"6\"><c r=\"A6\"><v>9</v></c></row>"
                     "</sheetData>"
                     // A1:A5 over rows 1-5 (row 3 and 5 are empty and stay so); A6 across whole
                     // rows reaches no further than the last column in use.
                     "<mergeCells><mergeCell ref=\"A1:A5\"/><mergeCell ref=\"A6:XFD1048576\"/>"
                     "<mergeCell ref=\"C1:C2\"/></mergeCells>"}};
    // C1 is empty, so the C1:C2 area copies nothing and row 2 has no C.
    EXPECT_EQ(sheetShape(readOne(parts)), "1: A=機能 B=1 | 2: A=機能 B=2 | 4: A=機能 B=4 | 6: A=9 B=9");
}

TEST(XlsxRead, TheSheetIsChosenByName) {
    WorkbookParts parts;
    parts.sheets = {{"隠し", "<sheetData><row r=\"1\"><c r=\"A1\"><v>0</v></c></row></sheetData>"},
                    {"一覧", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"},
                    {"別表", "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"}};
    // WorkbookParts has no field for sheet state, so the first sheet is hidden by editing the
    // workbook part; a replace of length 0 inserts the attribute before r:id without removing
    // anything.
    auto bytes = zipPackage([&] {
        PackageParts p = workbookParts(parts);
        for (auto& [name, text] : p)
            if (name == "xl/workbook.xml") text.replace(text.find("r:id=\"rId1\""), 0, "state=\"hidden\" ");
        return p;
    }());
    auto first = readXlsx(bytes, std::nullopt);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->name, "一覧");  // the first visible sheet
    auto named = readXlsx(bytes, std::string("別表"));
    ASSERT_TRUE(named) << named.error().message;
    EXPECT_EQ(sheetShape(named.value()), "1: A=2");
    // The refusal lists every sheet, the hidden one too, in workbook order.
    auto missing = readXlsx(bytes, std::string("要件"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "シート「要件」がありません（ブックのシート: 隠し、一覧、別表）。");
}

TEST(XlsxRead, WorkbooksOf1904CountFromThen) {
    WorkbookParts parts;
    parts.styles = kStyles;
    parts.workbookPr = "<workbookPr date1904=\"1\"/>";
    // 43921 plus the 1462 days between the two epochs gives 45383, the same serial that the 1900
    // system reads as 2024-04-01.
    parts.sheets = {{"S", "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>43921</v></c></row></sheetData>"}};
    EXPECT_EQ(sheetShape(readOne(parts)), "1: A=2024-04-01");
}

TEST(XlsxRead, SerialDates) {
    struct Case {
        double serial;
        bool from1904;
        std::optional<std::string> date;
    };
    // 59 and 61 sit on either side of serial 60, which is left out, and 61 must already be
    // 1900-03-01; 0 and negatives have no date, and 2958465 is the last serial with one.
    const Case cases[] = {
        {1, false, "1900-01-01"},     {59, false, "1900-02-28"}, {61, false, "1900-03-01"},
        {45383, false, "2024-04-01"}, {0, false, std::nullopt}, {-5, false, std::nullopt},
        {2958465, false, "9999-12-31"}, {2958466, false, std::nullopt}, {0, true, std::nullopt},
        {1, true, "1904-01-02"},
    };
    for (const Case& c : cases) EXPECT_EQ(serialDate(c.serial, c.from1904), c.date) << c.serial;
}

TEST(XlsxRead, DateFormatCodes) {
    struct Case {
        const char* code;
        bool date;
    };
    // Time-only and elapsed codes are not dates, and neither are letters that are quoted, escaped
    // with a backslash or found only in the third section; era and locale-prefixed codes are
    // dates.
    const Case cases[] = {
        {"yyyy/m/d", true},         {"m/d/yy h:mm", true},       {"ggge\"年\"m\"月\"d\"日\"", true},
        {"[$-411]ge.m.d", true},    {"General", false},          {"0.00", false},
        {"#,##0\"日\"", false},     {"h:mm:ss", false},          {"[h]:mm", false},
        {"\"day\"0", false},        {"0;[Red]-0;yyyy", false},   {"\\d0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDateFormatCode(c.code), c.date) << c.code;
}

TEST(XlsxRead, BadWorkbooksAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The same 512-byte header serves two cases: on its own it must be reported as the old .xls
    // format, and followed by the UTF-16 name on the next line as a password-protected file.
    const std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
    // The length 32 is given explicitly because the embedded NULs would end a plain C-string
    // construction at the first byte after E.
    const std::string encryptedName("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);

    WorkbookParts hugeStrings;
    hugeStrings.sheets = {{"S", "<sheetData/>"}};
    // (100u << 20) / 16 is 6553600 entries of 17 bytes each, about 111 million bytes, so the part
    // exceeds 100 MiB even before the <sst> wrapper.
    for (std::size_t i = 0; i < (100u << 20) / 16; ++i) hugeStrings.sharedStrings += "<si><t>x</t></si>";

    WorkbookParts manyRows;
    std::string rows = "<sheetData>";
    // Rows without r are numbered after the one before, so this makes 1,000,000 rows of one cell
    // each.
    for (std::size_t i = 1; i <= 1'000'000; ++i) rows += "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
    manyRows.sheets = {{"S", rows + "</sheetData>"}};

    WorkbookParts doctype;
    doctype.sheets = {{"S", ""}};
    PackageParts entityParts = workbookParts(doctype);
    // The sheet part is replaced whole because the fixture always wraps sheet XML in <worksheet>,
    // leaving no room for a prolog; the declared entities must be refused, not expanded.
    for (auto& [name, text] : entityParts)
        if (name == "xl/worksheets/sheet1.xml")
            text = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
                   "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>";

    WorkbookParts broken;
    broken.sheets = {{"S", "<sheetData><row></sheetData>"}};

    const Case cases[] = {
        {"text file", "要件名,要件内容\n", "ZIP 形式のファイルではありません"},
        {"empty file", "", "ZIP 形式のファイルではありません"},
        {"password-protected", ole + encryptedName + std::string(64, '\0'), "パスワードで保護された"},
        {"Excel 97-2003", ole, "Excel 97-2003 形式 (.xls)"},
        {"zip signature, no zip", "PK\x03\x04garbage", "ZIP 形式として開けません"},
        {"zip without a workbook", zipPackage({{"word/document.xml", "<w/>"}}), "xl/workbook.xml がありません"},
        {"broken sheet XML", workbook(broken), "xl/worksheets/sheet1.xml の 1 行目"},
        {"document type declaration", zipPackage(entityParts), "文書型宣言"},
        {"100 MB of shared strings", workbook(hugeStrings), "共有文字列の部品 (xl/sharedStrings.xml) が大きすぎます"},
        {"1,000,000 rows", workbook(manyRows), "行が多すぎます"},
    };
    // Only a fragment of each message is checked, so the wording around it may change.
    for (const Case& c : cases) {
        auto table = readXlsx(c.bytes, std::nullopt);
        ASSERT_FALSE(table) << c.name;
        EXPECT_NE(table.error().message.find(c.message), std::string::npos) << c.name << ": " << table.error().message;
    }
}

}  // namespace
}  // namespace quild::interchange
