/*
 * Tests the JSON reader and the raw-text helpers beside it. parse turns text into Value trees. A
 * value keeps whether it was an integer or a fraction, a repeated key keeps its first place with
 * its last value, and a failure reports the fault's line and column. A parse over a TextBuffer can
 * borrow string bytes from that buffer, and sourceOf gives the buffer back only for the root that
 * parse returned. escapesAsWritten and memberText work on the raw spelling of the text, while
 * readJsonFile and repairUtf8 cover bytes read from disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/source_text.h"
#include "core/json/write.h"

using quild::json::Kind;
using quild::json::parse;
using quild::json::Value;

TEST(JsonParse, ReadsEveryKindAndKeepsIntegerVersusFraction) {
    // 18446744073709551615 is 2^64−1, which fits only an unsigned 64-bit integer, so it must come
    // back as UInt rather than Int or Double.
    auto r = parse(R"({"i": -42, "u": 18446744073709551615, "d": 2.5, "big": 123456789012345678901234,
                      "t": true, "n": null, "s": "x\u3042\n\"", "a": [], "o": {}})");
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Value& v = r.value();
    EXPECT_EQ(v["i"].kind(), Kind::Int);
    EXPECT_EQ(v["i"].int64(), -42);
    EXPECT_EQ(v["u"].kind(), Kind::UInt);
    EXPECT_EQ(v["u"].uint64(), 18446744073709551615ull);
    EXPECT_EQ(v["d"].kind(), Kind::Double);
    // Integers beyond 64 bits read as double, as a JavaScript reader would.
    EXPECT_EQ(v["big"].kind(), Kind::Double);
    // The expected value is the 24-digit literal rounded to a double, so the digits must be
    // converted as a whole rather than cut off at 64 bits.
    EXPECT_DOUBLE_EQ(v["big"].number(), 1.2345678901234569e23);
    EXPECT_TRUE(v["t"].boolean());
    EXPECT_TRUE(v["n"].isNull());
    EXPECT_EQ(v["s"].str(), "x\xE3\x81\x82\n\"");
    EXPECT_TRUE(v["a"].isArray());
    EXPECT_TRUE(v["o"].isObject());
}

TEST(JsonParse, TopLevelScalarsAndRepeatedKeys) {
    EXPECT_EQ(parse("  \"only\" ").value().str(), "only");
    EXPECT_EQ(parse("7").value().int64(), 7);
    EXPECT_TRUE(parse("null").value().isNull());
    // A repeated key keeps its first place and takes the last value.
    Value v = parse(R"({"a": 1, "b": 2, "a": 3})").value();
    // Two members, not three: the second "a" overwrites the first in place and adds no slot.
    ASSERT_EQ(v.members().size(), 2u);
    EXPECT_EQ(v.members()[0].key.str(), "a");
    EXPECT_EQ(v["a"].int64(), 3);
}

TEST(JsonParse, RepeatedKeysInObjectsOfAnySize) {
    // Short objects are searched, long ones indexed: the rule is the same on both sides of the
    // change-over.
    for (int n : {3, 31, 32, 33, 200}) {
        SCOPED_TRACE(n);
        // For n = 3 the text is k0..k2, then "k0" and "k2" again, a nested object repeating "k0",
        // and a final "k0", so "k0" appears three times at the top level.
        std::string text = "{";
        for (int k = 0; k < n; ++k) text += "\"k" + std::to_string(k) + "\": " + std::to_string(k) + ", ";
        text += "\"k0\": \"first again\", \"k" + std::to_string(n - 1) + "\": \"last again\", ";
        text += "\"new\": {\"k0\": 1, \"k0\": 2}, \"k0\": \"final\"}";
        Value v = parse(text).value();
        auto members = v.members();
        // The n distinct keys plus "new"; none of the repeats adds a member.
        ASSERT_EQ(members.size(), static_cast<std::size_t>(n) + 1);
        for (int k = 0; k < n; ++k) EXPECT_EQ(members[k].key.str(), "k" + std::to_string(k));
        EXPECT_EQ(members[n].key.str(), "new");
        EXPECT_EQ(v["k0"].str(), "final");
        EXPECT_EQ(v["k" + std::to_string(n - 1)].str(), "last again");
        // "k1" is never repeated, so it keeps its integer, which shows the repeats did not disturb
        // neighbouring slots.
        EXPECT_EQ(v["k1"].int64(), 1);
        EXPECT_EQ(v["new"].size(), 1u);
        EXPECT_EQ(v["new"]["k0"].int64(), 2);
    }
}

TEST(JsonParse, StringsBorrowFromTheTextBuffer) {
    auto buffer = quild::json::TextBuffer::copyOf(R"({"image": "QUJDRA==", "esc": "a\tb"})");
    Value v = parse(buffer).value();
    std::string_view image = v["image"].str();
    // The address range check proves the unescaped string is a view into the caller's buffer, not
    // a copy.
    EXPECT_GE(image.data(), buffer->data());
    EXPECT_LT(image.data(), buffer->data() + buffer->size());
    EXPECT_EQ(v["esc"].str(), "a\tb");  // escaped text is unescaped into its own storage
    // The buffer is shared with the caller, so it stays as it was.
    EXPECT_EQ(buffer->text(), R"({"image": "QUJDRA==", "esc": "a\tb"})");
}

TEST(JsonSourceText, ATextHandedOverWholeIsDecodedWithinAndStillGivesItsBytesBack) {
    // Strings spelled as the file form writes them are decoded where they stand in a text the
    // parse holds alone; every other spelling is decoded beside it. The source is the file's bytes.
    const std::string text =
        "{\"k\\ney\": \"a\\nb\\\"c\\\\d\\u001f\\t\", \"other\": \"\\/\\u00e9\\u001F\\b\",\n"
        " \"plain\": \"QUJD\", \"list\": [\"\\r\\f\", \"\\ud83d\\ude00\\n\"]}";
    Value root = parse(quild::json::TextBuffer::copyOf(text)).value();
    EXPECT_EQ(root.members()[0].key.str(), "k\ney");
    // Every escape in this key and value is a spelling the writer would produce, so it is decoded
    // in the buffer itself.
    EXPECT_EQ(root["k\ney"].str(), "a\nb\"c\\d\x1f\t");
    EXPECT_EQ(root["other"].str(), "/\xC3\xA9\x1F\b");
    EXPECT_EQ(root["plain"].str(), "QUJD");
    EXPECT_EQ(root["list"][0].str(), "\r\f");
    EXPECT_EQ(root["list"][1].str(), "\xF0\x9F\x98\x80\n");
    auto source = quild::json::sourceOf(root);
    ASSERT_NE(source, nullptr);
    // Even though strings were decoded inside the buffer, the source still yields exactly the
    // original bytes.
    EXPECT_EQ(source->text(), text);
    EXPECT_EQ(quild::json::sourceOf(root)->text(), text);  // asked again: the same bytes
}

TEST(JsonSourceText, EscapesAsTheFileFormWritesThem) {
    struct Case {
        std::string_view body;
        bool asWritten;
    } cases[] = {
        {"", true},
        {"plain \xE3\x81\x82 text\x7F", true},
        {R"(\" \\ \b \f \n \r \t)", true},
        {R"(\u0000\u001f\u000b\u0010)", true},
        {R"(\/)", false},                 // written as a plain slash
        {R"(\u001F)", false},             // upper-case hex
        {R"(\u000a)", false},             // written as \n
        {R"(\u0008)", false},             // written as \b
        {R"(\u0020)", false},             // not a control character
        {R"(\u00e9)", false},
        {R"(\ud83d\ude00)", false},
        {"raw\ttab", false},             // a control character the writer would escape
        {R"(\u00)", false},               // cut short
        {"ends in \\", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quild::json::escapesAsWritten(c.body), c.asWritten) << c.body;
}

TEST(JsonParse, EscapesDecodeInStringsAndKeys) {
    struct Case {
        const char* json;
        std::string text;
    } cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u3042\u00e9\u0041")", "\xE3\x81\x82\xC3\xA9" "A"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},             // a surrogate pair
        {R"("x\ud83dy")", "x\xEF\xBF\xBDy"},                      // a lone high surrogate
        {R"("\ude00")", "\xEF\xBF\xBD"},                          // a lone low surrogate
        {R"("\u0000")", std::string(1, '\0')},
    };
    // Each case is a top-level string, so r->str() is the decoded text itself.
    for (const Case& c : cases) {
        auto r = parse(c.json);
        ASSERT_TRUE(r.ok()) << c.json << " " << r.error().message;
        EXPECT_EQ(r->str(), c.text) << c.json;
    }
    Value object = parse(R"({"k\u00e9y": 1, "tab\there": [ "\"" ]})").value();
    // Keys are decoded too, and lookups use the decoded key.
    EXPECT_EQ(object.members()[0].key.str(), "k\xC3\xA9y");
    EXPECT_EQ(object["tab\there"][0].str(), "\"");
}

TEST(JsonSourceText, AMemberIsFoundAsItStandsInTheText) {
    const std::string_view documents[] = {"documents", "slot"};
    const std::string_view top[] = {"a"};
    struct Case {
        const char* name;
        const char* json;
        std::span<const std::string_view> path;
        std::optional<std::string_view> text;
    } cases[] = {
        {"nested, white space around it left out", "{\"documents\": {\"slot\" :\n  {\"x\": [1, \"}\"] }\n}}",
         documents, R"({"x": [1, "}"] })"},
        {"numbers as written", R"({"documents": {"slot": -0}})", documents, "-0"},
        {"a repeated key: its last value, at every level",
         R"({"documents": {"slot": 1}, "documents": {"slot": 1e-400, "slot": [2, 2]}})", documents, "[2, 2]"},
        {"an escaped key", R"({"documents": {"sl\u006ft": "\ud800"}})", documents, R"("\ud800")"},
        {"brackets and quotes inside strings", R"({"b": "{[\"", "a": {"k": "]\\"}})", top, R"({"k": "]\\"})"},
        {"the whole text", " [1, {}] ", {}, "[1, {}]"},
        {"a step missing", R"({"documents": {"other": 1}})", documents, std::nullopt},
        {"a step that is no object", R"({"documents": [1]})", documents, std::nullopt},
        {"an empty object", R"({})", top, std::nullopt},
    };
    // memberText follows the key path through raw text and returns the member's value as spelled,
    // trimmed of surrounding white space. A missing step, a non-object step or an empty object
    // gives nullopt, and an empty path gives the whole trimmed text. Brackets inside strings must
    // not end a value early. Under repeated keys at each level the last value is the one returned,
    // and an escaped key matches its decoded form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must be valid JSON; note that 1e-400 in a shadowed member parses, unlike
        // 1e400 below.
        ASSERT_TRUE(parse(c.json).ok());
        EXPECT_EQ(quild::json::memberText(c.json, c.path), c.text);
    }
}

TEST(JsonSourceText, OnlyTheRootAParseAnsweredKnowsItsText) {
    auto buffer = quild::json::TextBuffer::copyOf(R"({"a": {"b": 1}})");
    Value root = parse(buffer).value();
    // Only the root of a parse over a TextBuffer knows its source. A child, the result of an edit,
    // and a parse of a plain string all give null.
    EXPECT_EQ(quild::json::sourceOf(root), buffer);
    EXPECT_EQ(quild::json::sourceOf(root["a"]), nullptr);
    EXPECT_EQ(quild::json::sourceOf(root.set("c", Value(2))), nullptr);
    EXPECT_EQ(quild::json::sourceOf(parse("7").value()), nullptr);
}

// Lines and columns are 1-based and count characters of the raw text. For {"あい": ?} the ? is the
// 8th character, though it lies at byte 12. An escape counts as its two source characters: in
// {"a": "\n\n", "b": x} the x is character 20. A bad literal or number is reported at its first
// character, and an unterminated string one past the end.
TEST(JsonParse, MalformedTextsFailWithLineAndColumn) {
    struct Case {
        const char* text;
        std::size_t line, column;
    } cases[] = {
        {"", 1, 1},
        {"{", 1, 2},
        {"{\"a\" 1}", 1, 6},
        {"[1,]", 1, 4},
        {"[1 2]", 1, 4},
        {"{\"a\":1,}", 1, 8},
        {"{\n  \"a\": tru\n}", 2, 8},
        {"\"unterminated", 1, 14},
        {"\"tab\there\"", 1, 5},
        {"[\"\\x\"]", 1, 4},
        {"01", 1, 2},
        {"{} x", 1, 4},
        {"[1e400]", 1, 2},
        {"{\"あい\": ?}", 1, 8},
        {"{'a': 1}", 1, 2},
        {"null3\t", 1, 5},
        {"\"a\"x", 1, 4},
        // Decoded strings before the fault do not move it.
        {"{\"a\": \"\\n\\n\", \"b\": x}", 1, 20},
        {"[\"\\\"\\\\\\t\",\n \"\\n\", tru]", 2, 8},
        {"{\"a\": \"\\n\"} \"\\n\"", 1, 13},
    };
    for (const Case& c : cases) {
        auto r = parse(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().line, c.line) << c.text << " → " << r.error().message;
        EXPECT_EQ(r.error().column, c.column) << c.text << " → " << r.error().message;
        // Every parse failure carries this fixed message prefix and the Parse error kind.
        EXPECT_NE(r.error().message.find("JSON を解析できません"), std::string::npos);
        EXPECT_EQ(r.error().kind, quild::ErrorKind::Parse);
    }
}

TEST(JsonParse, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    auto r = parse(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("入れ子が深すぎます"), std::string::npos) << r.error().message;

    // Exactly kMaxDepth nested levels are accepted, so the limit is inclusive.
    std::string fine(quild::json::kMaxDepth, '[');
    fine += std::string(quild::json::kMaxDepth, ']');
    EXPECT_TRUE(parse(fine).ok());
}

TEST(JsonParse, LargeStringsParse) {
    // 100u << 20 is 104,857,600 bytes in a single string.
    std::string big(100u << 20, 'A');  // a single 100 MB string
    auto r = parse("\"" + big + "\"");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->str().size(), big.size());
}

TEST(ReadJsonFile, DropsByteOrderMarkAndRepairsInvalidUtf8) {
    auto path = std::filesystem::temp_directory_path() / "quild-read-test.json";
    {
        std::ofstream out(path, std::ios::binary);
        // A byte-order mark, then a 0xFF byte and a three-byte sequence cut after two bytes. Each
        // fault becomes one replacement, giving two replacements after "ok".
        out << "\xEF\xBB\xBF{\"s\": \"ok\xFF\xE3\x81\"}";
    }
    auto r = quild::json::readJsonFile(path.string());
    // The file is removed before the asserts so that a failure does not leave it behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->get("s").str(), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ReadJsonFile, MissingFileNamesTheSystemReason) {
    auto r = quild::json::readJsonFile("/nonexistent/dir/file.mld");
    ASSERT_FALSE(r.ok());
    // OS error 2 is the system's no-such-file code, so the message must carry the underlying
    // reason.
    EXPECT_NE(r.error().message.find("(os error 2)"), std::string::npos) << r.error().message;
}

TEST(Utf8Repair, ReplacesMaximalSubparts) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc", "abc"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong: two bad bytes
        {"\xE3\x81", "\xEF\xBF\xBD"},                           // truncated sequence: one
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},               // a valid emoji stays
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    // Bytes that can never begin a valid sequence, such as C0 or the ED A0 start of a surrogate,
    // are replaced one by one. A valid prefix cut short, such as E3 81, is replaced once as a
    // whole.
    for (const Case& c : cases) EXPECT_EQ(quild::json::repairUtf8(c.in), c.out);
}
