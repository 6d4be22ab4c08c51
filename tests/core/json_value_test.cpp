#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/json/parse.h"
#include "core/json/value.h"
#include "core/json/write.h"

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

TEST(JsonValue, TheEmptyTextIsOneSharedValue) {
    // Loading fills every missing field of every record with "": those must cost nothing, and
    // putting "" where "" already stands is no change.
    EXPECT_TRUE(same(Value(""), Value(std::string())));
    EXPECT_EQ(Value("").str(), "");
    EXPECT_FALSE(Value("").truthy());
    const Value record = Value::emptyObject().set("a", Value(""));
    EXPECT_TRUE(same(record.set("a", Value("")), record));
    EXPECT_EQ(record, parsed(R"({"a": ""})"));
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
    EXPECT_EQ(parsed(R"({"x": 1, "y": 2, "z": 3})"), parsed(R"({"x": 1, "z": 3, "y": 2})"));
    EXPECT_FALSE(parsed(R"({"x": 1, "y": 2})") == parsed(R"({"x": 1, "z": 2})"));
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

namespace {

struct Note : quild::json::Memo {
    int n = 0;
};

const char kNoteOwner = 0;
const char kOtherOwner = 0;

std::shared_ptr<const Note> note(int n) {
    auto entry = std::make_shared<Note>();
    entry->owner = &kNoteOwner;
    entry->n = n;
    return entry;
}

int noteOf(const Value& v) {
    auto entry = std::static_pointer_cast<const Note>(v.memo(&kNoteOwner));
    return entry ? entry->n : -1;
}

}  // namespace

TEST(JsonValue, MemoBelongsToTheNodeAndIsNoPartOfTheValue) {
    Value doc = parsed(R"({"a": [1, 2], "b": {"c": 3}})");
    const std::string text = quild::json::fileFormText(doc);
    EXPECT_EQ(noteOf(doc), -1);  // empty until set

    doc.setMemo(note(7));
    EXPECT_EQ(noteOf(doc), 7);
    Value copy = doc;  // a copy of the handle sees the node's one slot
    EXPECT_EQ(noteOf(copy), 7);
    copy.setMemo(note(8));
    EXPECT_EQ(noteOf(doc), 8);
    EXPECT_EQ(doc.memo(&kOtherOwner), nullptr);  // another pass reads nothing

    // Equality and writing ignore the slot.
    EXPECT_EQ(doc, parsed(R"({"a": [1, 2], "b": {"c": 3}})"));
    EXPECT_EQ(quild::json::fileFormText(doc), text);

    // An edit that changes nothing is the node itself; any other edit is a node with an empty
    // slot, whose untouched members keep theirs.
    doc["a"].setMemo(note(1));
    EXPECT_EQ(noteOf(doc.set("a", doc["a"])), 8);
    Value edited = doc.set("x", Value(true));
    EXPECT_EQ(noteOf(edited), -1);
    EXPECT_EQ(noteOf(edited["a"]), 1);
    EXPECT_EQ(noteOf(doc["a"].append(Value(3))), -1);
    EXPECT_EQ(noteOf(doc["a"].removeAt(0)), -1);

    // Scalars have no slot.
    Value scalar("text");
    scalar.setMemo(note(3));
    EXPECT_EQ(scalar.memo(&kNoteOwner), nullptr);
    EXPECT_EQ(Value(5).memo(&kNoteOwner), nullptr);
}

TEST(JsonValue, MemoIsSafeToShareBetweenThreads) {
    const Value shared = parsed(R"({"list": [1, 2, 3]})");
    std::atomic<bool> consistent = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (i % 2 == 0) shared.setMemo(note(t * 10000 + i));
                const int seen = noteOf(shared);
                // Whatever was read is one whole entry some thread wrote: an even i of a
                // known thread.
                if (seen < 0 || seen % 2 != 0 || seen % 10000 >= 2000 || seen / 10000 > 3)
                    consistent = false;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(consistent);
}

TEST(JsonValue, ATreeBuiltInBulkOutlivesItsBuildAndFreesItsBlocksWithItsLastValue) {
    const std::size_t before = quild::json::bulkBlocksInUse();
    std::vector<Value> kept;
    {
        quild::json::BulkBuild bulk;
        // Enough records to fill several blocks, and one list too long to be carved from one.
        std::vector<Value> records;
        for (int i = 0; i < 40000; ++i)
            records.push_back(Value::object({{Value("no"), Value(i)}, {Value("title"), Value("t")}}));
        kept.push_back(Value::array(records));
        kept.push_back(records[123]);
        {
            quild::json::BulkBuild inner;  // nested: its own blocks, the outer ones untouched
            kept.push_back(Value::array({Value(1), Value::emptyObject()}));
        }
        kept.push_back(Value::array({Value("after the inner build")}));
    }
    if (quild::json::bulkBlocksInUse() == before) GTEST_SKIP() << "this build makes every node on its own";
    EXPECT_GT(quild::json::bulkBlocksInUse(), before + 2);
    ASSERT_EQ(kept[0].size(), 40000u);
    EXPECT_EQ(kept[0][39999]["no"].int64(), 39999);
    EXPECT_EQ(kept[1]["no"].int64(), 123);
    EXPECT_EQ(kept[2][1].size(), 0u);
    EXPECT_EQ(kept[3][0].str(), "after the inner build");
    // An edit made outside a build is a node of its own, and keeps the record it shares.
    Value edited = kept[0].setAt(5, kept[1].set("title", Value("u")));
    kept.erase(kept.begin());  // the list: the records stay alive through `edited`
    EXPECT_EQ(edited[5]["title"].str(), "u");
    EXPECT_EQ(edited[6]["no"].int64(), 6);
    // The last holders dropped on other threads free every block.
    std::vector<std::thread> threads;
    for (Value& v : kept) threads.emplace_back([v = std::move(v)]() mutable { v = Value(); });
    threads.emplace_back([v = std::move(edited)]() mutable { v = Value(); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(quild::json::bulkBlocksInUse(), before);
}

TEST(JsonValue, HasTextComparesWholeTexts) {
    const std::string withNul("ab\0c", 4);
    struct Case {
        Value value;
        std::string_view text;
        bool expected;
    } cases[] = {
        {Value("no"), "no", true},
        {Value("no"), "n", false},
        {Value("no"), "no_format", false},
        {Value("category_no"), "category_no", true},
        {Value("category_no"), "category_nx", false},  // differs after the kept bytes
        {Value("category_no"), "xategory_no", false},  // differs within them
        {Value("1234567"), "1234567", true},
        {Value("12345678"), "1234567", false},
        {Value(""), "", true},
        {Value(""), "a", false},
        {Value(withNul), std::string_view(withNul), true},
        {Value(withNul), "ab", false},
        {Value(7), "7", false},
        {Value(), "", false},
        {parsed(R"({"k": "表番号の長いテキスト"})")["k"], "表番号の長いテキスト", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.hasText(c.text), c.expected) << c.text;
}

TEST(JsonValue, SetSeveralKeysAtOnce) {
    Value doc = parsed(R"({"a": 1, "b": {"deep": true}, "c": 3})");
    std::pair<std::string_view, Value> changes[] = {
        {"c", Value(30)}, {"new", Value("n")}, {"a", Value(10)}, {"later", Value::emptyArray()}};
    Value next = doc.set(changes);
    EXPECT_EQ(next, parsed(R"({"a": 10, "b": {"deep": true}, "c": 30, "new": "n", "later": []})"));
    std::vector<std::string_view> order;
    for (const auto& m : next.members()) order.push_back(m.key.str());
    EXPECT_EQ(order, (std::vector<std::string_view>{"a", "b", "c", "new", "later"}));
    EXPECT_TRUE(same(next["b"], doc["b"]));
    EXPECT_EQ(doc, parsed(R"({"a": 1, "b": {"deep": true}, "c": 3})"));  // the input stays

    // A key named twice: the later value wins, in the one place.
    std::pair<std::string_view, Value> twice[] = {
        {"z", Value(1)}, {"b", Value(2)}, {"z", Value(3)}, {"b", Value(4)}};
    EXPECT_EQ(doc.set(twice), parsed(R"({"a": 1, "b": 4, "c": 3, "z": 3})"));
    EXPECT_EQ(doc.set(twice).size(), 4u);

    // Every key already holding its value: the object itself.
    std::pair<std::string_view, Value> unchanged[] = {{"b", doc["b"]}, {"a", doc["a"]}};
    EXPECT_TRUE(same(doc.set(unchanged), doc));
    // On another kind it acts on an empty object, as set() does.
    std::pair<std::string_view, Value> one[] = {{"k", Value(1)}};
    EXPECT_EQ(Value(3).set(one), parsed(R"({"k": 1})"));
}

TEST(JsonValue, KeysOfAnyLengthAndNumber) {
    // Many distinct keys, short and long: every one is found again and written as it was.
    std::vector<quild::json::Member> members;
    for (int i = 0; i < 5000; ++i) {
        std::string key =
            (i % 3 == 0 ? std::string(80, 'k') : std::string("key")) + std::to_string(i);
        members.push_back({Value(key), Value(i)});
    }
    const Value object = Value::object(members);
    for (int i = 0; i < 5000; i += 7) {
        std::string key =
            (i % 3 == 0 ? std::string(80, 'k') : std::string("key")) + std::to_string(i);
        ASSERT_NE(object.find(key), nullptr) << key;
        EXPECT_EQ(object[key].int64(), i);
    }
    EXPECT_EQ(object.set("key5", Value(-1))["key5"].int64(), -1);

    // Members taken out of a container outlive it.
    Value member;
    Value key;
    {
        Value owner = parsed(R"({"a rather long key for a test": ["x", {"y": "z"}]})");
        member = owner.members()[0].value;
        key = owner.members()[0].key;
    }
    EXPECT_EQ(key.str(), "a rather long key for a test");
    EXPECT_EQ(member, parsed(R"(["x", {"y": "z"}])"));
}

TEST(JsonValue, LargeContainersEditedAtEveryPlace) {
    std::vector<Value> items;
    for (int i = 0; i < 1000; ++i) items.push_back(parsed(R"({"n": 0})").set("n", Value(i)));
    const Value list = Value::array(items);
    EXPECT_EQ(list.removeAt(0)[0]["n"].int64(), 1);
    EXPECT_EQ(list.removeAt(999).size(), 999u);
    EXPECT_EQ(list.insertAt(500, Value("mid"))[500].str(), "mid");
    EXPECT_EQ(list.insertAt(500, Value("mid"))[501]["n"].int64(), 500);
    EXPECT_EQ(list.setAt(999, Value(true))[999], Value(true));
    EXPECT_TRUE(same(list.setAt(3, Value(true))[4], list[4]));
    EXPECT_EQ(list.append(Value(1)).size(), 1001u);
}
