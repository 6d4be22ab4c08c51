/*
 * Tests the document edit operations, each of which takes a document Value and a template and
 * returns a new document with items, tables and figures renumbered. A sample document is built
 * once by `numbered`, flattened by `outline` into one text line per group and child group, and
 * compared with expected lines. `same` tests whether two values are one shared value, while `==`
 * and EXPECT_EQ compare content; the tests use `same` to show that refused edits return their
 * input and that untouched branches are reused. The last test rebuilds copy, move and separator
 * edits from the lower-level passes and compares the file text.
 */
#include "core/operations/operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// The requirements_doc template; the result of findTemplate is dereferenced unchecked, so it must
// be in the catalogue.
const Value& design() {
    return *findTemplate("requirements_doc");
}
// The issue_tracker_simple template, used where a category-seq group gets no category number.
const Value& tracker() {
    return *findTemplate("issue_tracker_simple");
}
// The work_procedure template, used as the case without automatic item numbering.
const Value& plain() {
    return *findTemplate("work_procedure");
}

// "rid=no", followed by "+t…" per table and "+f…" per figure.
std::string itemText(const Value& item) {
    // Builds one item's text. For example, rid a2 with number 1-2 and one table numbered 1-1 gives
    // "a2=1-2+t1-1". An item with no tables or figures, like a1, adds nothing after its number.
    std::string out = std::string(item["rid"].str()) + "=" + std::string(item["no"].str());
    for (const Value& t : item["tables"].items()) out += "+t" + std::string(t["table_no"].str());
    for (const Value& f : item["figures"].items()) out += "+f" + std::string(f["figure_no"].str());
    return out;
}

// Writes the container name, then "#" and its integer number under numberKey, or "-" if that value
// is not an integer (e.g. "B#-" once B's format is cleared), then ":" and each item's text after a
// space.
std::string containerLine(const Value& container, std::string_view numberKey) {
    std::string out(container["major_category"].str());
    const Value& n = container[numberKey];
    out += "#" + (n.isInteger() ? std::to_string(n.int64()) : std::string("-")) + ":";
    for (const Value& item : container["items"].items()) out += " " + itemText(item);
    return out;
}

// One line per group and child group, in document order.
std::vector<std::string> outline(const Value& document) {
    // Groups use "category_no" and child groups use "sub_no", and each child line is indented by
    // two spaces so the tests can tell the two apart.
    std::vector<std::string> out;
    for (const Value& group : document["groups"].items()) {
        out.push_back(containerLine(group, "category_no"));
        for (const Value& child : group["children"].items())
            out.push_back("  " + containerLine(child, "sub_no"));
    }
    return out;
}

// The document after loading and one edit in every group, so every number is current.
Value numbered(const Value& document, const Value& templ) {
    // The document pass comes first. A later test states that it does not renumber numeric groups,
    // so each group also goes through the group-edit pass.
    Value doc = renumberDocument(document, templ);
    // The size is read again on every pass because `doc` is replaced by each call's result.
    for (std::size_t g = 0; g < doc["groups"].size(); ++g)
        doc = renumberAfterGroupEdit(doc, g, templ);
    return doc;
}

// A: category-seq with a child group; B: numeric, b2 traced upstream; C: short-seq.
const Value& sample() {
    // Static, so every test gets the same value, and `same(x, sample())` can detect an edit that
    // changed nothing. Group A is category-seq with one child, B is numeric, and C is short-seq
    // with short name "RP-".
    static const Value doc = numbered(json(R"({"template_id": "requirements_doc",
        "table_no_format": "category-seq", "groups": [
        {"major_category": "A", "no_format": "category-seq", "items": [
            {"rid": "a1", "no": ""}, {"rid": "a2", "no": "", "tables": [{"table_no": ""}]}],
         "children": [
            {"major_category": "A1", "no_format": "category-seq", "items": [
                {"rid": "c1", "no": "", "figures": [
                    {"figure_no": "", "mime": "image/png", "data": "iVBORw0KGgoAAAANSUhEUg=="}]}]}]},
        {"major_category": "B", "no_format": "numeric", "items": [
            {"rid": "b1", "no": ""}, {"rid": "b2", "no": "", "links": ["up-1"]}]},
        {"major_category": "C", "no_format": "short-seq", "short_name": "RP-", "items": [
            {"rid": "r1", "no": ""}]}]})"),
                                      design());
    return doc;
}

// In A, the items take 1-1 and 1-2 and the child takes the next slot, 3, so c1 is 1-3-1. B's
// numeric items count from 1. C puts its short name in front of the counter, giving RP-1. The
// tables and figures follow their item's category prefix.
const std::vector<std::string> kSampleOutline = {
    "A#1: a1=1-1 a2=1-2+t1-1", "  A1#3: c1=1-3-1+f1-3-1", "B#2: b1=1 b2=2", "C#3: r1=RP-1"};

// The sample with one stored number made stale, without any renumbering.
Value withStaleNumber(std::size_t g, std::size_t i, std::string_view no) {
    // Uses replaceItemAt, which ReplaceItemKeepsTheNumberItCarries shows does no renumbering at
    // all. The value placed here therefore survives until a later edit renumbers the group. Only a
    // group's own items can be reached, since the child index is nullopt.
    const Value& item = sample()["groups"][g]["items"][i];
    return replaceItemAt(sample(), Address::item(g, std::nullopt, i), item.set("no", Value(no)));
}

// Checks that `numbered` reaches exactly the outline that the other tests take as their starting
// point.
TEST(Operations, SampleIsNumbered) {
    EXPECT_EQ(outline(sample()), kSampleOutline);
}

// ---- shared steps ---------------------------------------------------------------------------

TEST(Operations, ContainerAt) {
    // A malformed document: the first group's children are a string and the second group is the
    // integer 7. containerAt must answer nullptr for these, not fail.
    const Value odd = json(R"({"groups": [{"major_category": "X", "children": "junk"}, 7]})");
    struct Case {
        const Value* document;
        std::size_t group;
        std::optional<std::size_t> child;
        const char* expected;  // name, or nullptr for no container
    };
    // The cases cover a valid group and child, a child index past the end, a group without
    // children, a group index past the three groups, and both malformed shapes.
    const Case cases[] = {
        {&sample(), 0, std::nullopt, "A"},
        {&sample(), 0, 0, "A1"},
        {&sample(), 0, 1, nullptr},
        {&sample(), 1, 0, nullptr},  // B has no child groups
        {&sample(), 3, std::nullopt, nullptr},
        {&odd, 0, std::nullopt, "X"},
        {&odd, 0, 0, nullptr},             // children not a list
        {&odd, 1, std::nullopt, nullptr},  // not a group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + (c.child ? std::to_string(*c.child) : "-"));
        // An Address with no item index names a container, not an item.
        const Value* found = containerAt(*c.document, Address{c.group, c.child, std::nullopt});
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ((*found)["major_category"].str(), c.expected);
        }
    }
}

// itemAt returns a pointer into the document itself, as `same` shows. It gives nullptr for an
// index one past the end, a missing child, a missing group, or an address that names only a
// container.
TEST(Operations, ItemAtAddressesAnItemOfAContainer) {
    const Value& doc = sample();
    ASSERT_NE(itemAt(doc, Address::item(0, std::nullopt, 0)), nullptr);
    EXPECT_TRUE(same(*itemAt(doc, Address::item(0, std::nullopt, 0)), doc["groups"][0]["items"][0]));
    ASSERT_NE(itemAt(doc, Address::item(0, 0, 0)), nullptr);
    EXPECT_TRUE(same(*itemAt(doc, Address::item(0, 0, 0)), doc["groups"][0]["children"][0]["items"][0]));
    EXPECT_EQ(itemAt(doc, Address::item(0, std::nullopt, doc["groups"][0]["items"].size())), nullptr);
    EXPECT_EQ(itemAt(doc, Address::item(0, 1, 0)), nullptr);
    EXPECT_EQ(itemAt(doc, Address::item(9, std::nullopt, 0)), nullptr);
    EXPECT_EQ(itemAt(doc, Address::group(0)), nullptr);  // a container is no item
}

// withContainerItems rebuilds only the path to the addressed items list, so A's own items and
// groups B and C stay the same values.
TEST(Operations, WithContainerItemsSharesEverythingElse) {
    const Value& doc = sample();
    Value next = withContainerItems(doc, Address::child(0, 0), Value::emptyArray());
    EXPECT_EQ(next["groups"][0]["children"][0]["items"].size(), 0u);
    EXPECT_TRUE(same(next["groups"][0]["items"], doc["groups"][0]["items"]));
    EXPECT_TRUE(same(next["groups"][1], doc["groups"][1]));
    EXPECT_TRUE(same(next["groups"][2], doc["groups"][2]));

    // An address that names no container, such as a child of B or group 9, returns the input
    // document itself.
    EXPECT_TRUE(same(withContainerItems(doc, Address::child(1, 0), Value::emptyArray()), doc));
    EXPECT_TRUE(same(withContainerItems(doc, Address::group(9), Value::emptyArray()), doc));
}

// A trailing "(digits)" preceded by one white-space character is taken as a copy number. The
// search starts at that number plus one, or at 1 if there is none, and returns the first "base
// (k)" not among the siblings.
TEST(UniqueCopyName, Examples) {
    struct Case {
        std::string name;
        std::vector<std::string> siblings;
        std::string expected;
    };
    // Worked cases: "A (1)" with A (1) and A (2) taken gives A (3), and "A" with 1, 2 and 4 taken
    // gives A (3). "007" is read as 7, and a 23-digit number still increments without overflow.
    // Only the last suffix is stripped, so "A (1) (2)" becomes "A (1) (3)".
    const Case cases[] = {
        {"A", {"A"}, "A (1)"},
        {"A (1)", {"A", "A (1)", "A (2)"}, "A (3)"},
        {"A (1) (2)", {"A (1) (2)"}, "A (1) (3)"},
        {"", {""}, " (1)"},
        {"A", {"A", "A (1)", "A (2)", "A (4)"}, "A (3)"},
        {"A (9)", {}, "A (10)"},
        {"A (007)", {}, "A (8)"},
        {"A (99999999999999999999999)", {}, "A (100000000000000000000000)"},
        {"A (99)", {"A (100)", "A (101)"}, "A (102)"},
        // Any white space may precede the number; the new name always uses an ASCII space.
        {"仕様\u3000(4)", {}, "仕様 (5)"},
        {"A\t(1)", {}, "A (2)"},
        {"A\u00a0(1)", {}, "A (2)"},
        {"A  (1)", {}, "A  (2)"},  // one space belongs to the base
        {" (1)", {}, " (2)"},
        // Not a copy number: no white space, no digits, non-ASCII digits or brackets.
        {"A(1)", {}, "A(1) (1)"},
        {"(1)", {}, "(1) (1)"},
        {"A ()", {}, "A () (1)"},
        {"A (x1)", {}, "A (x1) (1)"},
        {"A (１)", {}, "A (１) (1)"},
        {"A（1）", {}, "A（1） (1)"},
        {"A (1) ", {}, "A (1)  (1)"},
        // Sibling names must match exactly.
        {"A", {"a (1)", "A (1) "}, "A (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation also covers the white-space rule: only one white-space character before
        // the bracket is consumed. So "A  (1)" keeps one space in its base, and a full-width or
        // tab separator is written back as an ASCII space.
        EXPECT_EQ(uniqueCopyName(c.name, c.siblings), c.expected);
    }
}

// Items compared without their rids.
Value ridless(const Value& items) {
    // Drops each item's rid, so copies with fresh rids can be compared by content.
    std::vector<Value> out;
    for (const Value& item : items.items()) out.push_back(item.remove("rid"));
    return Value::array(out);
}

// regenerateRecordIds gives every item, in the group and in its child groups, a new 36-character
// rid. It returns new containers even where nothing else changed.
TEST(Operations, RegenerateRecordIds) {
    const Value& group = sample()["groups"][0];
    const Value copy = regenerateRecordIds(group);

    EXPECT_FALSE(same(copy, group));
    std::vector<std::string_view> rids;
    // The copied group's own items and its single child's items together hold three items: a1, a2
    // and c1.
    for (const Value* items : {&copy["items"], &copy["children"][0]["items"]})
        for (const Value& item : items->items()) rids.push_back(itemRid(item));
    ASSERT_EQ(rids.size(), 3u);
    for (std::string_view rid : rids) {
        EXPECT_EQ(rid.size(), 36u);
        EXPECT_NE(rid, "a1");
    }
    EXPECT_NE(rids[0], rids[1]);
    EXPECT_FALSE(same(copy["children"][0], group["children"][0]));

    // Apart from the rids the copy is the source.
    EXPECT_EQ(ridless(copy["items"]), ridless(group["items"]));
    EXPECT_EQ(ridless(copy["children"][0]["items"]), ridless(group["children"][0]["items"]));
    // Apart from the two item lists, the group's own fields must be unchanged.
    EXPECT_EQ(copy.remove("items").remove("children"), group.remove("items").remove("children"));

    // An empty group gives a new value that is still equal in content to the original, which is
    // why `same` and EXPECT_EQ disagree here.
    const Value empty = json(R"({"major_category": "E", "items": []})");
    EXPECT_FALSE(same(regenerateRecordIds(empty), empty));
    EXPECT_EQ(regenerateRecordIds(empty), empty);
}

// ---- refusals -------------------------------------------------------------------------------

TEST(Operations, RefusedEditsReturnTheDocumentItself) {
    // Each case is an edit that must be refused. The refusal shows as the edit returning the very
    // input value, not just an equal one.
    const Value& d = sample();
    const Value& t = design();
    const Value item = json(R"({"rid": "new", "no": ""})");
    const Value entry = json(R"({"table_no": ""})");
    const Value child = json(R"({"major_category": "N", "items": []})");
    const Value junkChildren =
        json(R"({"groups": [{"major_category": "X", "children": {"keep": true}, "items": []}]})");
    // A nullopt child index addresses a group's own items rather than a child group's items.
    constexpr auto own = std::nullopt;
    const auto table = Attachment::Table;

    struct Case {
        const char* name;
        // Wrapped in std::function so that each edit runs inside the loop, under its own
        // SCOPED_TRACE.
        std::function<Value()> edit;
        const Value* input;
    };
    // Examples of why these are refused. "swapGroup far" moves index 1 by 5, outside the three
    // groups. B has no child groups. A has only one child, so child index 1 is missing. a2 has one
    // table, so table index 1 is missing. a1 has no tables. a2 has no figures. Moving an item to
    // its own position, or to the position just after itself, leaves the order unchanged.
    const Case cases[] = {
        {"swapGroup first up", [&] { return swapGroup(d, 0, -1, t); }, &d},
        {"swapGroup last down", [&] { return swapGroup(d, 2, 1, t); }, &d},
        {"swapGroup far", [&] { return swapGroup(d, 1, 5, t); }, &d},
        {"copyGroup", [&] { return copyGroup(d, 3, t); }, &d},
        {"appendChildGroup", [&] { return appendChildGroup(d, 3, t, child); }, &d},
        {"appendChildGroup over junk", [&] { return appendChildGroup(junkChildren, 0, t, child); }, &junkChildren},
        {"patchChildGroup", [&] { return patchChildGroup(d, 1, 0, child, t); }, &d},
        {"deleteChildGroup without children", [&] { return deleteChildGroup(d, 1, 0, t); }, &d},
        {"deleteChildGroup", [&] { return deleteChildGroup(d, 0, 1, t); }, &d},
        {"swapChildGroup", [&] { return swapChildGroup(d, 0, 0, 1, t); }, &d},
        {"swapChildGroup bad index", [&] { return swapChildGroup(d, 0, 1, -1, t); }, &d},
        {"copyChildGroup", [&] { return copyChildGroup(d, 0, 1, t); }, &d},
        {"appendItem", [&] { return appendItem(d, Address::child(1, 0), t, item); }, &d},
        {"replaceItem", [&] { return replaceItem(d, Address::item(1, own, 2), item, t); }, &d},
        {"deleteItem", [&] { return deleteItem(d, Address::item(0, 0, 1), t); }, &d},
        {"swapItem up", [&] { return swapItem(d, Address::item(1, own, 0), -1, t); }, &d},
        {"swapItem down", [&] { return swapItem(d, Address::item(1, own, 1), 1, t); }, &d},
        {"copyItem", [&] { return copyItem(d, Address::item(2, own, 1), t); }, &d},
        {"replaceItemAt", [&] { return replaceItemAt(d, Address::item(2, own, 1), item); }, &d},
        {"moveItemTo bad item", [&] { return moveItemTo(d, Address::item(1, own, 2), Address::group(0), 0, t); }, &d},
        {"moveItemTo bad target", [&] { return moveItemTo(d, Address::item(1, own, 0), Address::child(1, 0), 0, t); },
         &d},
        {"moveItemTo onto itself", [&] { return moveItemTo(d, Address::item(1, own, 0), Address::group(1), 0, t); },
         &d},
        {"moveItemTo just after itself",
         [&] { return moveItemTo(d, Address::item(1, own, 0), Address::group(1), 1, t); }, &d},
        {"appendAttachment bad item", [&] { return appendAttachment(d, table, Address::item(0, own, 2), entry); }, &d},
        {"replaceAttachment bad index", [&] { return replaceAttachment(d, table, Address::item(0, own, 1), 1, entry); },
         &d},
        {"replaceAttachment on an item without",
         [&] { return replaceAttachment(d, table, Address::item(0, own, 0), 0, entry); }, &d},
        {"deleteAttachment bad index", [&] { return deleteAttachment(d, table, Address::item(0, own, 1), 1); }, &d},
        {"deleteAttachment of the other kind",
         [&] { return deleteAttachment(d, Attachment::Figure, Address::item(0, own, 1), 0); }, &d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling `edit()` here evaluates the lambda, which captures `d` and `t` by reference.
        EXPECT_TRUE(same(c.edit(), *c.input));
    }
}

// ---- groups ---------------------------------------------------------------------------------

TEST(Operations, AppendGroup) {
    // The template's blank group numbers d1 as 4-1, the category-seq form. It lands as the fourth
    // group, after A, B and C.
    Value group = blankGroup(design())
                      .set("major_category", Value("D"))
                      .set("items", json(R"([{"rid": "d1", "no": ""}])"));
    Value next = appendGroup(sample(), design(), group);
    EXPECT_EQ(outline(next).back(), "D#4: d1=4-1");
    // Appending touches only the group list, so the three existing groups stay the same values.
    for (std::size_t g = 0; g < 3; ++g) EXPECT_TRUE(same(next["groups"][g], sample()["groups"][g]));
}

TEST(Operations, PatchGroupWithAFormatThatNumbersNothing) {
    for (const char* patch : {R"({"no_format": null})", R"({"no_format": "bogus"})",
                              R"({"no_format": ""})", R"({"no_format": 2})"}) {
        SCOPED_TRACE(patch);
        Value next = patchGroup(sample(), 1, json(patch), design());
        // A null, unknown, empty or non-string format is stored as "". With no rule, B loses its
        // category number (B#-), and C moves from 3 to 2 because only numbered groups are counted.
        // B's items keep the numbers they held.
        EXPECT_TRUE(next["groups"][1]["no_format"] == Value(""));
        EXPECT_EQ(outline(next),
                  (std::vector<std::string>{"A#1: a1=1-1 a2=1-2+t1-1", "  A1#3: c1=1-3-1+f1-3-1",
                                            "B#-: b1=1 b2=2", "C#2: r1=RP-1"}));
    }
}

TEST(Operations, PatchGroupRenumbersItsItemsOnlyWhenItsRuleChanged) {
    // Group B's numeric items are not renumbered by the document pass, so a stale number shows
    // whether the group itself went through renumbering.
    const Value stale = withStaleNumber(1, 0, "x");
    struct Case {
        const char* patch;
        const char* expectedB;
    };
    // Setting the name, or the format B already has, does not renumber, so b1 stays x. Adding a
    // short_name that was absent counts as a change, so numeric gives 1 again. short-seq with "N-"
    // gives N-1 and N-2. category-seq uses B's category 2, giving 2-1 and 2-2.
    const Case cases[] = {
        {R"({"major_category": "B"})", "B#2: b1=x b2=2"},
        {R"({"no_format": "numeric"})", "B#2: b1=x b2=2"},
        {R"({"short_name": "Z"})", "B#2: b1=1 b2=2"},  // absent before: a change
        {R"({"no_format": "short-seq", "short_name": "N-"})", "B#2: b1=N-1 b2=N-2"},
        {R"({"no_format": "category-seq"})", "B#2: b1=2-1 b2=2-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        EXPECT_EQ(outline(patchGroup(stale, 1, json(c.patch), design()))[2], c.expectedB);
    }

    // Only the short name of a short-seq group.
    Value renamed = patchGroup(sample(), 2, json(R"({"short_name": "REQ-"})"), design());
    EXPECT_EQ(outline(renamed)[3], "C#3: r1=REQ-1");
    EXPECT_TRUE(renamed["groups"][2]["short_name"] == Value("REQ-"));
}

TEST(Operations, PatchGroupOutsideTheListStillRenumbersTheDocument) {
    const Value stale = withStaleNumber(0, 0, "x");
    Value next = patchGroup(stale, 7, json(R"({"major_category": "Z"})"), design());
    EXPECT_EQ(outline(next), kSampleOutline);
    // Group 7 does not exist, so nothing is patched. The document pass still runs and fixes a1's
    // stale "x", and on the already-numbered sample that pass hands back the sample itself.
    EXPECT_TRUE(
        same(patchGroup(sample(), 7, json(R"({"major_category": "Z"})"), design()), sample()));
}

TEST(Operations, DeleteGroup) {
    EXPECT_EQ(outline(deleteGroup(sample(), 0, design())),
              (std::vector<std::string>{"B#1: b1=1 b2=2", "C#2: r1=RP-1"}));

    // Nothing removed, but the pass still runs.
    Value next = deleteGroup(withStaleNumber(0, 1, "x"), 3, design());
    EXPECT_EQ(outline(next), kSampleOutline);
}

TEST(Operations, SwapGroup) {
    struct Case {
        std::size_t index;
        int delta;
        std::vector<std::string> expected;
    };
    // Swapping A down makes it category 2, so all of A's numbers become 2-…, while its child keeps
    // slot 3. A delta of 2 exchanges groups 0 and 2 and leaves B in the middle.
    const Case cases[] = {
        {0,
         1,
         {"B#1: b1=1 b2=2", "A#2: a1=2-1 a2=2-2+t2-1", "  A1#3: c1=2-3-1+f2-3-1", "C#3: r1=RP-1"}},
        {2,
         -1,
         {"A#1: a1=1-1 a2=1-2+t1-1", "  A1#3: c1=1-3-1+f1-3-1", "C#2: r1=RP-1", "B#3: b1=1 b2=2"}},
        // Larger deltas exchange the two places.
        {0,
         2,
         {"C#1: r1=RP-1", "B#2: b1=1 b2=2", "A#3: a1=3-1 a2=3-2+t3-1", "  A1#3: c1=3-3-1+f3-3-1"}},
    };
    // Every case starts from the shared sample, so the cases are independent.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " by " + std::to_string(c.delta));
        EXPECT_EQ(outline(swapGroup(sample(), c.index, c.delta, design())), c.expected);
    }
}

TEST(Operations, CopyGroupInADesignDocument) {
    const Value& templ = *findTemplate("basic_design");
    const Value doc =
        numbered(json(R"({"template_id": "basic_design", "table_no_format": "category-seq",
        "groups": [
        {"major_category": "A", "no_format": "category-seq", "items": [{"rid": "a1", "no": ""}]},
        {"major_category": "B", "no_format": "category-seq", "group_meta": {"備考": "m"}, "items": [
            {"rid": "b1", "no": "", "links": ["req-1", "req-2"], "tables": [{"table_no": ""}]},
            {"rid": "b2", "no": "", "links": ["req-3"], "impact_origin": "x"}]},
        {"major_category": "C", "no_format": "category-seq", "items": [{"rid": "c1", "no": ""}]}]})"),
                 templ);

    // The copy is inserted right after its source at index 2, and C moves to category 4.
    Value next = copyGroup(doc, 1, templ);
    ASSERT_EQ(next["groups"].size(), 4u);
    const Value& source = next["groups"][1];
    const Value& copy = next["groups"][2];
    EXPECT_TRUE(same(next["groups"][0], doc["groups"][0]));
    EXPECT_TRUE(same(source, doc["groups"][1]));
    // The copy is named by uniqueCopyName, so "B" becomes "B (1)". group_meta is compared with
    // `==` because only its content has to match.
    EXPECT_EQ(copy["major_category"].str(), "B (1)");
    EXPECT_TRUE(copy["group_meta"] == source["group_meta"]);

    std::vector<std::string> lines = outline(next);
    // The copy's rids are fresh and unknown, so its line is built from the copy's own items. Only
    // the numbers are fixed: 3-1 and 3-2.
    EXPECT_EQ(lines, (std::vector<std::string>{"A#1: a1=1-1", "B#2: b1=2-1+t2-1 b2=2-2",
                                               "B (1)#3: " + itemText(copy["items"][0]) + " " +
                                                   itemText(copy["items"][1]),
                                               "C#4: c1=4-1"}));
    // Each copied item takes the copy's category, 3, in front of its position. It gets a fresh
    // 36-character rid and keeps equal trace links.
    for (std::size_t i = 0; i < 2; ++i) {
        const Value& original = source["items"][i];
        const Value& copied = copy["items"][i];
        EXPECT_EQ(copied["no"].str(), "3-" + std::to_string(i + 1));
        EXPECT_NE(itemRid(copied), itemRid(original));
        EXPECT_EQ(itemRid(copied).size(), 36u);
        EXPECT_TRUE(copied["links"] == original["links"]);
    }
    EXPECT_EQ(copy["items"][0]["tables"][0]["table_no"].str(), "3-1");
    EXPECT_TRUE(copy["items"][1]["impact_origin"] == Value("x"));
}

TEST(Operations, CopyGroupNamesTheCopyAmongAllGroups) {
    const Value doc = json(R"j({"groups": [{"major_category": "A", "items": []},
        {"major_category": "A (1)", "items": []}, {"major_category": "A (2)", "items": []}]})j");
    // Copying "A (1)" inserts the copy right after it, at index 2.
    Value next = copyGroup(doc, 1, plain());
    std::vector<std::string> names;
    for (const Value& g : next["groups"].items()) names.emplace_back(g["major_category"].str());
    // Among A, A (1) and A (2), the next free name after A (1) is A (3), so every group's name
    // takes part in the check.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A (1)", "A (3)", "A (2)"}));
}

TEST(Operations, CopyGroupRenumbersACopyThatTheCategoryPassSkips) {
    // A short-seq group's items are not the category pass's business; the copy is numbered anyway
    // while its source keeps what it holds.
    const Value stale = withStaleNumber(2, 0, "x");
    Value next = copyGroup(stale, 2, design());
    std::vector<std::string> lines = outline(next);
    // The source C keeps its stale x, which shows the category pass did not touch it. The copy, at
    // category 4, is still numbered RP-1 by its own group pass.
    EXPECT_EQ(lines[3], "C#3: r1=x");
    EXPECT_EQ(lines[4],
              "C (1)#4: " + std::string(itemRid(next["groups"][3]["items"][0])) + "=RP-1");

    // Without category numbers a category-seq copy keeps prefix 1; its tables follow its place.
    const Value tracked = numbered(json(R"({"groups": [
        {"major_category": "T", "no_format": "category-seq", "items": [
            {"rid": "t1", "no": "", "tables": [{"table_no": ""}]}]}]})"),
                                   tracker());
    // In the tracker template the original's items read 1-1 with no category number. The copy
    // keeps 1-1, while its table takes the group's place, 2, and becomes 2-1.
    Value copied = copyGroup(tracked, 0, tracker());
    EXPECT_EQ(copied["groups"][1]["items"][0]["no"].str(), "1-1");
    EXPECT_EQ(copied["groups"][1]["items"][0]["tables"][0]["table_no"].str(), "2-1");
}

// ---- child groups ---------------------------------------------------------------------------

TEST(Operations, AppendChildGroup) {
    const Value child = json(R"({"major_category": "B1", "no_format": "category-seq",
        "items": [{"rid": "n1", "no": ""}]})");
    // Added to numeric group B, the child takes the slot after B's two items, 3, and its item uses
    // B's category: 2-3-1.
    Value next = appendChildGroup(sample(), 1, design(), child);
    EXPECT_EQ(outline(next)[3], "  B1#3: n1=2-3-1");
    EXPECT_TRUE(same(next["groups"][1]["items"], sample()["groups"][1]["items"]));

    // Any template may hold child groups.
    Value plainDoc = json(R"({"groups": [{"major_category": "P", "items": []}]})");
    // Even the template without automatic numbering accepts a child group.
    EXPECT_EQ(appendChildGroup(plainDoc, 0, plain(), child)["groups"][0]["children"].size(), 1u);
}

TEST(Operations, PatchChildGroup) {
    struct Case {
        const char* patch;
        const char* expected;
    };
    // A null format is stored as "" but c1's number is kept. short-seq with "S" joins name and
    // counter with nothing between them, giving S1, while the figure keeps 1-3-1. Renaming changes
    // only the name.
    const Case cases[] = {
        {R"({"no_format": null})", "  A1#3: c1=1-3-1+f1-3-1"},  // stored "", numbers kept
        {R"({"no_format": "short-seq", "short_name": "S"})", "  A1#3: c1=S1+f1-3-1"},
        {R"({"major_category": "A9"})", "  A9#3: c1=1-3-1+f1-3-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        EXPECT_EQ(outline(patchChildGroup(sample(), 0, 0, json(c.patch), design()))[1], c.expected);
    }
    EXPECT_TRUE(patchChildGroup(sample(), 0, 0, json(R"({"no_format": null})"),
                                design())["groups"][0]["children"][0]["no_format"] == Value(""));

    // Renumbered even when nothing numbering-related changed.
    Value stale = replaceItemAt(sample(), Address::item(0, 0, 0),
                                sample()["groups"][0]["children"][0]["items"][0].set("no", Value("x")));
    // Patching an unrelated field still renumbers the child, so c1's stale "x" goes back to 1-3-1.
    EXPECT_EQ(outline(patchChildGroup(stale, 0, 0, json(R"({"note": "n"})"), design()))[1],
              "  A1#3: c1=1-3-1+f1-3-1");
}

TEST(Operations, DeleteChildGroupKeepsAnEmptyList) {
    // After its only child is deleted, A keeps "children" as an empty array rather than losing the
    // key.
    Value next = deleteChildGroup(sample(), 0, 0, design());
    ASSERT_TRUE(next["groups"][0]["children"].isArray());
    EXPECT_EQ(next["groups"][0]["children"].size(), 0u);
}

TEST(Operations, SwapAndCopyChildGroups) {
    const Value doc =
        numbered(json(R"j({"groups": [{"major_category": "G", "no_format": "category-seq",
        "items": [{"rid": "g1", "no": ""}], "children": [
            {"major_category": "X", "no_format": "category-seq", "items": [{"rid": "x1", "no": ""}]},
            {"major_category": "X (1)", "no_format": "category-seq", "items": [{"rid": "y1", "no": ""}]}]}]})j"),
                 design());
    // Swapping the children moves X (1) to slot 2 and X to slot 3, and each item's number follows
    // its child's slot.
    EXPECT_EQ(outline(swapChildGroup(doc, 0, 1, -1, design())),
              (std::vector<std::string>{"G#1: g1=1-1", "  X (1)#2: y1=1-2-1", "  X#3: x1=1-3-1"}));

    // The copy of X goes right after X. Because X (1) already exists among the siblings, the copy
    // is named X (2), and X (1) moves to slot 4.
    Value copied = copyChildGroup(doc, 0, 0, design());
    const Value& copy = copied["groups"][0]["children"][1];
    EXPECT_EQ(
        outline(copied),
        (std::vector<std::string>{"G#1: g1=1-1", "  X#2: x1=1-2-1",
                                  "  X (2)#3: " + std::string(itemRid(copy["items"][0])) + "=1-3-1",
                                  "  X (1)#4: y1=1-4-1"}));
    EXPECT_NE(itemRid(copy["items"][0]), "x1");
    EXPECT_TRUE(same(copied["groups"][0]["children"][0], doc["groups"][0]["children"][0]));
}

// ---- items ----------------------------------------------------------------------------------

TEST(Operations, ItemEditsRenumberTheirGroup) {
    const Value item = json(R"({"rid": "a3", "no": ""})");
    struct Case {
        const char* name;
        Value result;
        std::vector<std::string> expectedA;  // group A and its child
    };
    // The results are computed when the array is built. Appending a3 to A gives 1-3 and pushes the
    // child to slot 4. Appending to the child gives 1-3-2. Deleting a1 makes a2 1-1 and the child
    // slot 2. Swapping puts a2 first.
    const Case cases[] = {
        {"append",
         appendItem(sample(), Address::group(0), design(), item),
         {"A#1: a1=1-1 a2=1-2+t1-1 a3=1-3", "  A1#4: c1=1-4-1+f1-4-1"}},
        {"append to child",
         appendItem(sample(), Address::child(0, 0), design(), item),
         {"A#1: a1=1-1 a2=1-2+t1-1", "  A1#3: c1=1-3-1+f1-3-1 a3=1-3-2"}},
        {"delete",
         deleteItem(sample(), Address::item(0, std::nullopt, 0), design()),
         {"A#1: a2=1-1+t1-1", "  A1#2: c1=1-2-1+f1-2-1"}},
        {"swap",
         swapItem(sample(), Address::item(0, std::nullopt, 1), -1, design()),
         {"A#1: a2=1-1+t1-1 a1=1-2", "  A1#3: c1=1-3-1+f1-3-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = outline(c.result);
        // Only the first two outline lines, group A and its child, are compared.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), c.expectedA);
    }
}

TEST(Operations, CopyItem) {
    // The copy of b2 goes right after it, at index 2, and numeric B numbers it 3. The source stays
    // the same value.
    Value next = copyItem(sample(), Address::item(1, std::nullopt, 1), design());
    const Value& source = next["groups"][1]["items"][1];
    const Value& copy = next["groups"][1]["items"][2];
    EXPECT_TRUE(same(source, sample()["groups"][1]["items"][1]));
    EXPECT_EQ(itemRid(copy).size(), 36u);
    EXPECT_EQ(copy["no"].str(), "3");
    EXPECT_TRUE(copy["links"] == source["links"]);

    // Tables and figures travel with the copy and are numbered in their new place.
    Value withTable = copyItem(sample(), Address::item(0, std::nullopt, 1), design());
    // The copy of a2 becomes 1-3, and its table takes the next table number in category 1: 1-2.
    EXPECT_EQ(outline(withTable)[0], "A#1: a1=1-1 a2=1-2+t1-1 " +
                                         std::string(itemRid(withTable["groups"][0]["items"][2])) +
                                         "=1-3+t1-2");
}

TEST(Operations, ReplaceItemKeepsTheNumberItCarries) {
    const Value item =
        json(R"({"rid": "a1", "no": "99", "title": "t", "tables": [{"table_no": ""}]})");
    // replaceItem keeps the "99" the new item carries but numbers tables. a1's new table takes
    // 1-1, so a2's moves on to 1-2.
    Value next = replaceItem(sample(), Address::item(0, std::nullopt, 0), item, design());
    EXPECT_EQ(outline(next)[0], "A#1: a1=99+t1-1 a2=1-2+t1-2");
    EXPECT_TRUE(next["groups"][0]["items"][0]["title"] == Value("t"));

    // Trace-link edits do not even number tables.
    Value raw = replaceItemAt(sample(), Address::item(0, std::nullopt, 0), item);
    // replaceItemAt numbers nothing, so the table keeps an empty number (written "+t") and a2's
    // table stays 1-1.
    EXPECT_EQ(outline(raw)[0], "A#1: a1=99+t a2=1-2+t1-1");
}

TEST(Operations, MoveItemWithinItsContainer) {
    const Value doc = numbered(json(R"({"groups": [{"major_category": "G", "no_format": "numeric",
        "items": [{"rid": "a", "no": ""}, {"rid": "b", "no": ""}, {"rid": "c", "no": ""}]}]})"),
                               design());
    struct Case {
        std::size_t from;
        std::size_t to;
        const char* expected;  // nullptr: unchanged
    };
    // The target is an insertion position counted before removal, and values past the end are
    // clamped to 3. A target equal to `from` or `from`+1 keeps the order, and the doc comes back
    // unchanged. Moving a (0) to 2 places it before c, giving b a c.
    const Case cases[] = {
        {0, 0, nullptr},
        {0, 1, nullptr},
        {2, 2, nullptr},
        {2, 3, nullptr},
        {2, 99, nullptr},  // clamped to 3
        {0, 3, "G#1: b=1 c=2 a=3"},
        {0, 99, "G#1: b=1 c=2 a=3"},
        {0, 2, "G#1: b=1 a=2 c=3"},
        {2, 0, "G#1: c=1 a=2 b=3"},
        {1, 0, "G#1: b=1 a=2 c=3"},
        {1, 3, "G#1: a=1 c=2 b=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // Numeric group G numbers by position, so each outline shows the new order directly.
        Value next = moveItemTo(doc, Address::item(0, std::nullopt, c.from), Address::group(0), c.to, design());
        if (!c.expected)
            EXPECT_TRUE(same(next, doc));
        else
            EXPECT_EQ(outline(next)[0], c.expected);
    }
}

TEST(Operations, MoveItemBetweenContainers) {
    const auto own = std::nullopt;
    struct Case {
        const char* name;
        Value result;
        std::vector<std::string> expected;
    };
    // Moving c1 to A's position 0 makes it 1-1 and its figure f1-1. a1 and a2 move to 1-2 and 1-3,
    // and the emptied child takes slot 4. Moving a1 into B at 1 numbers it 2. The position 99 is
    // clamped to the end of C, giving RP-2.
    const Case cases[] = {
        {"child to its parent's own items",
         moveItemTo(sample(), Address::item(0, 0, 0), Address::group(0), 0, design()),
         {"A#1: c1=1-1+f1-1 a1=1-2 a2=1-3+t1-1", "  A1#4:", "B#2: b1=1 b2=2", "C#3: r1=RP-1"}},
        {"group to group",
         moveItemTo(sample(), Address::item(0, own, 0), Address::group(1), 1, design()),
         {"A#1: a2=1-1+t1-1", "  A1#2: c1=1-2-1+f1-2-1", "B#2: b1=1 a1=2 b2=3", "C#3: r1=RP-1"}},
        {"position clamped to the end",
         moveItemTo(sample(), Address::item(1, own, 0), Address::group(2), 99, design()),
         {"A#1: a1=1-1 a2=1-2+t1-1", "  A1#3: c1=1-3-1+f1-3-1", "B#2: b2=1",
          "C#3: r1=RP-1 b1=RP-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(c.result), c.expected);
    }

    // The moved item is the same value apart from its number.
    const Value& moved = cases[1].result["groups"][1]["items"][1];
    // The moved item is equal in content to a1 except for its number.
    EXPECT_EQ(moved.remove("no"), sample()["groups"][0]["items"][0].remove("no"));

    // Without automatic numbering only tables and figures follow.
    const Value doc = json(R"({"groups": [
        {"major_category": "P", "items": [{"rid": "p1", "no": "7", "tables": [{"table_no": "1-1"}]}]},
        {"major_category": "Q", "items": [{"rid": "q1", "no": "8"}]}]})");
    // Under the template without automatic numbering, p1 keeps 7 and q1 keeps 8. Its table takes
    // Q's place, 2, becoming t2-1, although neither group shows a category number.
    EXPECT_EQ(outline(moveItemTo(doc, Address::item(0, own, 0), Address::group(1), 0, plain())),
              (std::vector<std::string>{"P#-:", "Q#-: p1=7+t2-1 q1=8"}));
}

// ---- tables and figures ---------------------------------------------------------------------

TEST(Operations, Attachments) {
    const auto own = std::nullopt;
    // Both entries start with empty numbers, and the edits number them. The extra fields check
    // that the entries are stored whole.
    const Value table = json(R"({"table_no": "", "table_name": "T"})");
    const Value figure = json(R"({"figure_no": "", "data": "AAAA"})");
    struct Case {
        const char* name;
        Value result;
        const char* expectedLine;
        std::size_t line;
    };
    // A table on b1 in numeric B still gets 2-1. a2's second table gets 1-2 and a1's first figure
    // 1-1. The replacement figure takes its slot's number 1-3-1. Removing a2's only table drops
    // "+t" from its text.
    const Case cases[] = {
        {"table on an item without any",
         appendAttachment(sample(), Attachment::Table, Address::item(1, own, 0), table), "B#2: b1=1+t2-1 b2=2", 2},
        {"second table", appendAttachment(sample(), Attachment::Table, Address::item(0, own, 1), table),
         "A#1: a1=1-1 a2=1-2+t1-1+t1-2", 0},
        {"figure", appendAttachment(sample(), Attachment::Figure, Address::item(0, own, 0), figure),
         "A#1: a1=1-1+f1-1 a2=1-2+t1-1", 0},
        {"replaced figure", replaceAttachment(sample(), Attachment::Figure, Address::item(0, 0, 0), 0, figure),
         "  A1#3: c1=1-3-1+f1-3-1", 1},
        {"last table removed", deleteAttachment(sample(), Attachment::Table, Address::item(0, own, 1), 0),
         "A#1: a1=1-1 a2=1-2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(c.result)[c.line], c.expectedLine);
    }

    // The stored entries keep their other fields: the table name T and the figure data AAAA.
    EXPECT_TRUE(cases[0].result["groups"][1]["items"][0]["tables"][0]["table_name"] == Value("T"));
    EXPECT_TRUE(cases[3].result["groups"][0]["children"][0]["items"][0]["figures"][0]["data"] ==
                Value("AAAA"));
    // Deleting the last table leaves an empty "tables" array, and the item is otherwise equal to
    // the original.
    const Value& emptied = cases[4].result["groups"][0]["items"][1];
    ASSERT_TRUE(emptied.has("tables"));
    EXPECT_TRUE(emptied["tables"].isArray());
    EXPECT_EQ(emptied["tables"].size(), 0u);
    EXPECT_EQ(emptied.remove("tables"), sample()["groups"][0]["items"][1].remove("tables"));
}

TEST(Operations, ChangeSeparator) {
    // The separator is stored on the document. Category-seq numbers and attachments use it, while
    // numeric and short-seq numbers do not (RP-1's dash is part of the short name).
    Value dotted = changeSeparator(sample(), design(), ".");
    EXPECT_TRUE(dotted["numbering_separator"] == Value("."));
    EXPECT_EQ(outline(dotted),
              (std::vector<std::string>{"A#1: a1=1.1 a2=1.2+t1.1", "  A1#3: c1=1.3.1+f1.3.1",
                                        "B#2: b1=1 b2=2", "C#3: r1=RP-1"}));
    // Changing back to "-" restores the sample outline exactly.
    EXPECT_EQ(outline(changeSeparator(dotted, design(), "-")), kSampleOutline);

    // Without automatic numbering item numbers stay; tables follow the separator.
    const Value doc = json(R"({"groups": [{"major_category": "P", "items": [
        {"rid": "p1", "no": "1-1", "tables": [{"table_no": "1-1"}]}]}]})");
    // Without automatic numbering, p1 keeps 1-1 while its table is rewritten to 1.1.
    EXPECT_EQ(outline(changeSeparator(doc, plain(), ".")),
              (std::vector<std::string>{"P#-: p1=1-1+t1.1"}));
}

// ---- structural sharing ---------------------------------------------------------------------

TEST(Operations, UntouchedPartsStayTheSameValues) {
    const Value& d = sample();
    const Value& groupA = d["groups"][0];
    const Value& childA1 = groupA["children"][0];
    const Value& figure = childA1["items"][0]["figures"][0];

    // An item added to B: A and C untouched, B's own numeric items keep their numbers.
    Value next = appendItem(d, Address::group(1), design(), json(R"({"rid": "b3", "no": ""})"));
    // B's numbers do not change, so both of its existing items stay the same values, as do groups
    // A and C.
    EXPECT_TRUE(same(next["groups"][0], groupA));
    EXPECT_TRUE(same(next["groups"][2], d["groups"][2]));
    EXPECT_TRUE(same(next["groups"][1]["items"][0], d["groups"][1]["items"][0]));
    EXPECT_TRUE(same(next["groups"][1]["items"][1], d["groups"][1]["items"][1]));

    // A table removed from a2: a1 and the child group are untouched.
    next = deleteAttachment(d, Attachment::Table, Address::item(0, std::nullopt, 1), 0);
    EXPECT_TRUE(same(next["groups"][0]["items"][0], groupA["items"][0]));
    EXPECT_TRUE(same(next["groups"][0]["children"][0], childA1));
    EXPECT_TRUE(same(next["groups"][1], d["groups"][1]));

    // An edit inside the child group leaves A's own items alone.
    next = patchChildGroup(d, 0, 0, json(R"({"major_category": "A1'"})"), design());
    EXPECT_TRUE(same(next["groups"][0]["items"], groupA["items"]));
    EXPECT_TRUE(same(next["groups"][0]["children"][0]["items"], childA1["items"]));

    // A figure whose number changes is a new value, but its image data is not copied.
    next = moveItemTo(d, Address::item(0, 0, 0), Address::group(0), 0, design());
    const Value& movedFigure = next["groups"][0]["items"][0]["figures"][0];
    EXPECT_EQ(movedFigure["figure_no"].str(), "1-1");
    EXPECT_TRUE(same(movedFigure["data"], figure["data"]));

    // A copied group shares no container with its source, yet the image data is not duplicated.
    next = copyGroup(d, 0, design());
    EXPECT_TRUE(same(next["groups"][0], groupA));
    const Value& copiedFigure = next["groups"][1]["children"][0]["items"][0]["figures"][0];
    EXPECT_EQ(copiedFigure["figure_no"].str(), "2-3-1");
    EXPECT_TRUE(same(copiedFigure["data"], figure["data"]));
    EXPECT_FALSE(same(next["groups"][1]["children"][0], childA1));

    // A new separator rewrites numbers but no image data.
    next = changeSeparator(d, design(), ".");
    EXPECT_TRUE(
        same(next["groups"][0]["children"][0]["items"][0]["figures"][0]["data"], figure["data"]));
    EXPECT_TRUE(same(next["groups"][1], d["groups"][1]));
}

// ---- one walk for several passes --------------------------------------------------------------

// The file text with every rid blanked: copies get fresh ones.
std::string textWithoutRids(const Value& value) {
    std::function<Value(const Value&)> blank = [&](const Value& v) -> Value {
        // Copies the value and rebuilds each array element recursively. Reassigning `out` is
        // needed because setAt and set return new values.
        Value out = v;
        if (v.isArray())
            for (std::size_t i = 0; i < v.size(); ++i) out = out.setAt(i, blank(v[i]));
        // Each object member is set again, with rid replaced by "" and every other value blanked
        // recursively.
        for (const json::Member& m : v.members())
            out = out.set(m.key.str(), m.key.str() == "rid" ? Value("") : blank(m.value));
        return out;
    };
    // Compares the serialized file text, so any difference in content or member order shows.
    return json::fileFormText(blank(value));
}

// A document with every kind of numbered group, tables and figures in groups and child groups,
// and stale numbers.
Value mixedDocument(std::string_view templateId) {
    // Covers every numbering case: category-seq A with a child and a stale "?", numeric B with a
    // stale category_no 7 and number 9, short-seq child K with stale sub_no 5, O with an empty
    // format and "kept", and short-seq C. Tables and figures are placed in each kind of group.
    return json(std::string(R"({"template_id": ")") + std::string(templateId) +
                R"(", "table_no_format": "category-seq", "figure_no_format": "numeric",
        "groups": [
        {"major_category": "A", "no_format": "category-seq", "items": [
            {"rid": "a1", "no": "?"}, {"rid": "a2", "no": "", "tables": [{"table_no": ""}]}],
         "children": [{"major_category": "A1", "no_format": "category-seq", "items": [
            {"rid": "c1", "no": "", "figures": [{"figure_no": ""}]}]}]},
        {"major_category": "B", "no_format": "numeric", "category_no": 7, "items": [
            {"rid": "b1", "no": "9", "tables": [{"table_no": ""}]}],
         "children": [{"major_category": "B1", "no_format": "short-seq", "short_name": "K",
            "sub_no": 5, "items": [{"rid": "k1", "no": "", "tables": [{"table_no": ""}]}]}]},
        {"major_category": "O", "no_format": "", "items": [
            {"rid": "o1", "no": "kept", "figures": [{"figure_no": ""}]}]},
        {"major_category": "C", "no_format": "short-seq", "short_name": "RP-", "items": [
            {"rid": "r1", "no": "", "tables": [{"table_no": ""}]}]}]})");
}

TEST(Operations, GroupListEditsGiveWhatTheirPassesGiveInTurn) {
    // Replaces one group in the group list and leaves the other groups in place.
    auto withGroupAt = [](const Value& doc, std::size_t g, const Value& group) {
        return doc.set("groups", doc["groups"].setAt(g, group));
    };
    // Three templates, one of which has no automatic numbering, so the item-renumbering steps
    // below depend on the template.
    for (const char* id : {"requirements_doc", "issue_tracker_simple", "work_procedure"}) {
        SCOPED_TRACE(id);
        const Value& templ = *findTemplate(id);
        // Whether the template numbers items automatically. This decides whether the hand-built
        // versions renumber whole groups.
        const bool items = json::at(templ, {"auto_numbering", "enabled"}).truthy();
        // The field that holds a group's label for this template. The copy's label is read through
        // it.
        const std::string_view nameKey = groupLabelField(templ);
        // Once straight from the file, once after its numbers were brought up to date (and the
        // passes had a chance to remember them).
        for (const Value& doc : {mixedDocument(id), renumberDocument(mixedDocument(id), templ)}) {
            // The separator the passes use for this document and template.
            const std::string_view separator = effectiveSeparator(doc, &templ);
            for (std::size_t g = 0; g < 4; ++g) {
                SCOPED_TRACE(g);
                // Duplicate: the copy inserted, category numbers, the copy's own numbers unless
                // the category pass gave them, then tables and figures.
                const Value copied = copyGroup(doc, g, templ);
                // The copy's label is taken from copyGroup's result because the naming rule is
                // tested elsewhere. Its rids are random, so the comparison below blanks them.
                const Value copy = regenerateRecordIds(doc["groups"][g])
                                       .set(nameKey, copied["groups"][g + 1][nameKey]);
                // The copy goes right after its source, as copyGroup places it.
                Value inTurn = doc.set("groups", doc["groups"].insertAt(g + 1, copy));
                inTurn = applyCategoryNumbering(inTurn, templ, separator);
                const Value& placed = inTurn["groups"][g + 1];
                // A category-seq copy was already numbered by the category pass. Any other format
                // needs its own group pass.
                if (!placed["no_format"].hasText("category-seq"))
                    inTurn = withGroupAt(inTurn, g + 1, renumberGroup(placed, separator));
                // Tables and figures are numbered last, once every item and group number is in
                // place.
                inTurn = numberAttachments(inTurn, separator);
                EXPECT_EQ(textWithoutRids(copied), textWithoutRids(inTurn));

                // An item moved to the next group: both groups renumbered, then attachments.
                const std::size_t target = (g + 1) % 4;
                // The target wraps around, so the last group (3) sends its first item to group 0.
                const Value moved =
                    moveItemTo(doc, Address::item(g, std::nullopt, 0), Address::group(target), 0, templ);
                // The item as a value, taken from the unedited document.
                const Value item = doc["groups"][g]["items"][0];
                // Removal comes before insertion, matching moveItemTo. For example, g=3 and target
                // 0 are different containers, so the indexes do not shift.
                Value byHand =
                    withContainerItems(doc, Address::group(g), doc["groups"][g]["items"].removeAt(0));
                byHand = withContainerItems(byHand, Address::group(target),
                                            byHand["groups"][target]["items"].insertAt(0, item));
                // Both the source and target groups are renumbered, but only when the template
                // numbers items automatically.
                if (items)
                    for (std::size_t h : {g, target})
                        byHand =
                            withGroupAt(byHand, h, renumberGroup(byHand["groups"][h], separator));
                // Attachments are numbered after all item numbers are settled, as in the copy
                // case.
                byHand = numberAttachments(byHand, separator);
                EXPECT_EQ(json::fileFormText(moved), json::fileFormText(byHand));
            }

            // A new separator: every group renumbered with it, then attachments.
            for (const char* chosen : {".", "-"}) {
                // "-" may match the document's current separator, which checks that the pass still
                // runs.
                SCOPED_TRACE(chosen);
                const Value changed = changeSeparator(doc, templ, chosen);
                // The separator is stored first, and every following step uses the chosen value.
                Value byHand = doc.set("numbering_separator", Value(chosen));
                // Every group is renumbered with the new separator, but only when items are
                // numbered automatically. Otherwise the item numbers stay as they were.
                if (items)
                    for (std::size_t g = 0; g < byHand["groups"].size(); ++g)
                        byHand = withGroupAt(byHand, g, renumberGroup(byHand["groups"][g], chosen));
                byHand = numberAttachments(byHand, chosen);
                // The serialized texts must match exactly, including the stored separator.
                EXPECT_EQ(json::fileFormText(changed), json::fileFormText(byHand));
            }
        }
    }
}

}  // namespace
}  // namespace quild
