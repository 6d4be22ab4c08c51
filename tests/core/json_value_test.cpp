#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/value.h"

using quild::json::Value;

namespace {

Value parsed(std::string_view text) { return quild::json::parse(text).value(); }

}  // namespace

TEST(JsonValue, ObjectEditsKeepOrderAndShareUntouchedMembers) {
    Value doc = parsed(R"({"a": {"deep": [1, 2]}, "b": "x", "c": 3})");
    Value replaced = doc.set("b", Value("y"));
    ASSERT_EQ(replaced.members().size(), 3u);
    EXPECT_EQ(replaced.members()[1].key.str(), "b");  // replacing keeps the place
    EXPECT_EQ(replaced["b"].str(), "y");
    EXPECT_TRUE(same(replaced["a"], doc["a"]));  // untouched members are shared
    EXPECT_EQ(doc["b"].str(), "x");             // the original is unchanged

    Value added = doc.set("new", Value(true));
    EXPECT_EQ(added.members().back().key.str(), "new");
    Value removed = added.remove("a");
    EXPECT_FALSE(removed.has("a"));
    EXPECT_EQ(removed.members().front().key.str(), "b");
}

TEST(JsonValue, EditsThatChangeNothingReturnTheValueItself) {
    Value doc = parsed(R"({"a": [1, 2], "s": "text"})");
    EXPECT_TRUE(same(doc.set("a", doc["a"]), doc));
    EXPECT_TRUE(same(doc.remove("missing"), doc));
    Value list = doc["a"];
    EXPECT_TRUE(same(list.setAt(0, list[0]), list));
    EXPECT_TRUE(same(list.setAt(9, Value(1)), list));  // index out of range
    EXPECT_TRUE(same(list.removeAt(2), list));
}

TEST(JsonValue, ArrayEdits) {
    Value list = parsed("[1, 2, 3]");
    EXPECT_EQ(list.insertAt(1, Value(9)), parsed("[1, 9, 2, 3]"));
    EXPECT_EQ(list.removeAt(0), parsed("[2, 3]"));
    EXPECT_EQ(list.append(Value("x")), parsed(R"([1, 2, 3, "x"])"));
    EXPECT_EQ(list.setAt(2, Value::emptyObject()), parsed("[1, 2, {}]"));
}

TEST(JsonValue, MissingKeysAndWrongKindsReadAsNeutralValues) {
    Value doc = parsed(R"({"n": null, "s": "x", "i": 7})");
    EXPECT_TRUE(doc["missing"].isNull());
    EXPECT_TRUE(doc.has("n"));
    EXPECT_FALSE(doc.has("missing"));
    EXPECT_EQ(doc["i"].str(), "");
    EXPECT_EQ(doc["s"].int64(), 0);
    EXPECT_TRUE(doc["s"].items().empty());
    EXPECT_TRUE(quild::json::at(doc, {"s", "deeper"}).isNull());
}

TEST(JsonValue, EqualityIsDeepAndNumericAcrossKinds) {
    EXPECT_EQ(parsed(R"({"a": [1, {"b": 2}]})"), parsed(R"({"a": [1.0, {"b": 2}]})"));
    EXPECT_EQ(parsed(R"({"x": 1, "y": 2})"), parsed(R"({"y": 2, "x": 1})"));
    EXPECT_FALSE(parsed("[1]") == parsed("[\"1\"]"));
    EXPECT_FALSE(parsed(R"({"a": null})") == parsed("{}"));
}

TEST(JsonValue, TruthinessFollowsTheFileFormat) {
    struct Case {
        const char* json;
        bool truthy;
    } cases[] = {{"null", false}, {"false", false}, {"0", false},  {"\"\"", false},
                 {"true", true},  {"1", true},      {"\"a\"", true}, {"[]", true},
                 {"{}", true},    {"0.0", false}};
    for (const Case& c : cases) EXPECT_EQ(parsed(c.json).truthy(), c.truthy) << c.json;
}
