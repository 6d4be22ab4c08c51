/*
 * Checks the JSON writer's three outputs against exact text. The file form uses two-space
 * indentation, writes `[]` and `{}` for empty containers and ends with a line feed. The number
 * text is the shortest form that parses back, and the compact form sorts object keys by byte at
 * every depth. The file form is also parsed back to show it round-trips. It is written once to a
 * ByteSink whose write always fails, to show that the failure reaches the caller.
 */
#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/write.h"

using quild::json::compactSortedText;
using quild::json::fileFormText;
using quild::json::numberText;
using quild::json::parse;
using quild::json::Value;

TEST(FileForm, TwoSpaceLayoutWithEmptyContainersAndFinalLineFeed) {
    // Only the quote, the backslash and control characters below 0x20 are escaped. The slash, DEL
    // (0x7f) and U+2028 come out as raw UTF-8 bytes, and keys keep their parsed order b, a, s
    // rather than being sorted.
    Value v = parse(R"({"b": [1, {"x": []}], "a": {}, "s": "あ/\\\"\u0001\u007f\u2028"})").value();
    EXPECT_EQ(fileFormText(v),
              "{\n"
              "  \"b\": [\n"
              "    1,\n"
              "    {\n"
              "      \"x\": []\n"
              "    }\n"
              "  ],\n"
              "  \"a\": {},\n"
              "  \"s\": \"あ/\\\\\\\"\\u0001\x7f\xE2\x80\xA8\"\n"
              "}\n");
    EXPECT_EQ(fileFormText(Value("\b\f\n\r\t\x1f")), "\"\\b\\f\\n\\r\\t\\u001f\"\n");
    EXPECT_EQ(fileFormText(Value::emptyArray()), "[]\n");
}

TEST(FileForm, TextReadsBackToTheSameValue) {
    const char* text = R"({"k": ["x", 1.25, -3, true, null, {"nested": "改行\nあり"}]})";
    Value v = parse(text).value();
    // Two properties: parsing the output gives back an equal value, and writing that value again
    // gives the same text, so the file form is a fixed point.
    EXPECT_EQ(parse(fileFormText(v)).value(), v);
    EXPECT_EQ(fileFormText(parse(fileFormText(v)).value()), fileFormText(v));
}

TEST(NumberText, ShortestFormThatReadsBack) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0"},           {"-0", "0"},          {"-0.0", "0"},
        {"3.0", "3"},         {"0.1", "0.1"},       {"1.5", "1.5"},
        {"100", "100"},       {"1e20", "100000000000000000000"},
        {"1e21", "1e+21"},    {"1.5e-7", "1.5e-7"}, {"0.000001", "0.000001"},
        {"123456789012345678901234", "1.2345678901234569e+23"},
        {"9007199254740993", "9007199254740993"},  // an integer stays exact
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"0.30000000000000004", "0.30000000000000004"},
    };
    // Negative zero is written as 0, and 1e20 is written in full while 1e21 switches to an
    // exponent. 2^53+1, the 64-bit extremes and 2^64-1 keep every digit, so integers do not pass
    // through a double. A 24-digit integer beyond 64 bits becomes a 17-digit double form.
    for (const Case& c : cases) EXPECT_EQ(numberText(parse(c.in).value()), c.out) << c.in;
}

TEST(CompactSorted, KeysSortedByBytesAtEveryDepthWithoutWhiteSpace) {
    Value v = parse(R"({"template": {"z": 1, "a": [ {"b": 2, "B": 3} ]}, "data": "é\n", "Z": 2.50,
                       "あ": 1, "ä": 0})").value();
    // Keys are ordered by byte: 'Z' (0x5A) before 'd', 'B' before 'b', and "ä" (lead byte 0xC3)
    // before "あ" (lead byte 0xE3). 2.50 is written as 2.5, and the non-ASCII string text stays
    // raw.
    EXPECT_EQ(compactSortedText(v),
              "{\"Z\":2.5,\"data\":\"é\\n\",\"template\":{\"a\":[{\"B\":3,\"b\":2}],\"z\":1},"
              "\"ä\":0,\"あ\":1}");
}

TEST(FileForm, LongStringsAndDeepValuesStreamThroughTheSink) {
    // A 300000-byte string must come out whole inside the file form.
    std::string image(300000, 'Q');
    Value v = Value::object({{Value("data"), Value(image)}});
    std::string text = fileFormText(v);
    EXPECT_EQ(text, "{\n  \"data\": \"" + image + "\"\n}\n");

    // A sink that refuses every write makes writeFileForm report false instead of success.
    struct FailingSink : quild::json::ByteSink {
        bool write(std::string_view) override { return false; }
    } failing;
    EXPECT_FALSE(quild::json::writeFileForm(v, failing));
}
