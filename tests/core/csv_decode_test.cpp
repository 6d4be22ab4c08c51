/*
 * Tests turning CSV file bytes into text and text into a sheet table. decodeCsvBytes must detect
 * UTF-8, with or without a byte-order mark, or CP932, and refuse anything else with a message
 * naming the failing byte. parseCsv splits quoted and unquoted cells into rows, keeps the source
 * row numbers while dropping empty cells and rows, and refuses input that is unterminated or
 * larger than a sheet. columnName gives spreadsheet-style column letters.
 */
#include "core/interchange/csv_decode.h"

#include <gtest/gtest.h>

#include "sheet_shape.h"

namespace quild::interchange {
namespace {

// Every case must both decode and report which encoding was detected; a leading UTF-8 mark is
// stripped from the text.
TEST(CsvDecode, EncodingsAreToldFromTheBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"plain ASCII", "a,b", "a,b", TextEncoding::Utf8},
        {"UTF-8 Japanese", "要件名,優先度", "要件名,優先度", TextEncoding::Utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF要件名", "要件名", TextEncoding::Utf8},
        // "要件名,①" as Excel for Japanese Windows saves it: CP932 with an NEC special character.
        {"CP932", "\x97\x76\x8C\x8F\x96\xBC,\x87\x40", "要件名,①", TextEncoding::Cp932},
        // A half-width katakana is one byte in CP932 and not valid UTF-8.
        {"CP932 half-width kana", "\xB1\xB2", "ｱｲ", TextEncoding::Cp932},
        // Each of these bytes triples in UTF-8.
        {"a long run of half-width kana", std::string(1000, '\xB1'), [] {
             // The expected text is 1000 UTF-8 half-width katakana, 3000 bytes, built from 1000
             // single CP932 bytes.
             std::string kana;
             for (int i = 0; i < 1000; ++i) kana += "ｱ";
             return kana;
         }(), TextEncoding::Cp932},
    };
    for (const Case& c : cases) {
        auto decoded = decodeCsvBytes(c.bytes);
        // The expected-style result carries the error message, which is printed when a case fails
        // to decode.
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message;
        EXPECT_EQ(decoded->text, c.text) << c.name;
        EXPECT_EQ(decoded->encoding, c.encoding) << c.name;
    }
}

TEST(CsvDecode, BytesNeitherUtf8NorCp932AreRefusedWithTheirPlace) {
    // 0xA0 followed by a lead byte at the very end: no CP932 character.
    auto decoded = decodeCsvBytes(std::string("ab\x81", 3));
    ASSERT_FALSE(decoded);
    // The message must name both encodings and give the position of the byte where decoding fails.
    EXPECT_NE(decoded.error().message.find("UTF-8 でも Shift_JIS (CP932) でもない"), std::string::npos);
    EXPECT_NE(decoded.error().message.find("3 バイト目"), std::string::npos);
}

TEST(CsvDecode, RowsAndCells) {
    struct Case {
        const char* name;
        std::string text;
        std::string shape;
    };
    // In the shapes, rows keep their 1-based source numbers even after empty rows are dropped
    // (hence "4:"), cells are named by column letter, and "⏎" marks a line break kept inside a
    // quoted cell.
    const Case cases[] = {
        {"two rows with LF", "a,b\nc,d\n", "1: A=a B=b | 2: A=c B=d"},
        {"CR LF and no final break", "a,b\r\nc,d", "1: A=a B=b | 2: A=c B=d"},
        {"empty cells and rows are left out", "a,,c\n\n,,\n,x", "1: A=a C=c | 4: B=x"},
        {"quoted comma and doubled quote", "\"a,b\",\"say \"\"hi\"\"\"", "1: A=a,b B=say \"hi\""},
        {"line breaks inside quotes", "\"line1\r\nline2\",\"x\ny\"\nnext", "1: A=line1⏎line2 B=x⏎y | 2: A=next"},
        {"text after a closing quote stays", "\"a\"b,c", "1: A=ab B=c"},
        {"Japanese", "要件名,要件内容\n画面,一覧を表示する", "1: A=要件名 B=要件内容 | 2: A=画面 B=一覧を表示する"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        auto table = parseCsv(c.text, "sheet");
        ASSERT_TRUE(table) << c.name << ": " << table.error().message;
        EXPECT_EQ(sheetShape(table.value()), c.shape) << c.name;
        EXPECT_EQ(table->name, "sheet");
    }
}

TEST(CsvDecode, BadInputIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    std::string manyRows;
    // 1,000,000 lines of "x" must go over the row limit.
    for (std::size_t i = 0; i < 1'000'000; ++i) manyRows += "x\n";
    // kMaxSheetColumns + 1 commas followed by "x" make a row of kMaxSheetColumns + 2 cells.
    std::string wideRow(kMaxSheetColumns + 1, ',');
    const Case cases[] = {
        {"quote left open", "a,\"b\nc", "閉じていない \""},
        {"1,000,000 rows", manyRows, "行が多すぎます"},
        {"more columns than a sheet has", wideRow + "x", "列が多すぎます"},
    };
    for (const Case& c : cases) {
        auto table = parseCsv(c.text, "s");
        ASSERT_FALSE(table) << c.name;
        EXPECT_NE(table.error().message.find(c.message), std::string::npos) << c.name << ": " << table.error().message;
    }
}

TEST(CsvDecode, ColumnNames) {
    EXPECT_EQ(columnName(0), "A");
    EXPECT_EQ(columnName(25), "Z");
    EXPECT_EQ(columnName(26), "AA");
    // The letters count in bijective base 26: XFD is 24·676 + 6·26 + 4 = 16384, so this pins
    // kMaxSheetColumns at 16384.
    EXPECT_EQ(columnName(kMaxSheetColumns - 1), "XFD");
}

}  // namespace
}  // namespace quild::interchange
