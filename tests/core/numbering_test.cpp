/*
 * Tests the numbering passes over JSON document values, where groups hold items, child groups,
 * tables and figures. Small helpers build fixed templates and render each group or child group as
 * one outline line, so expected results read as short text. The tests check each pass on its own:
 * separator choice, format predicates, item text, container items, category numbers, child groups
 * and attachments. They then check the passes combined through renumberDocument,
 * renumberAfterGroupEdit and renumberInOneWalk. Later tests check that a pass with nothing to
 * change returns the value it was given, and that results remembered from earlier runs match runs
 * over a freshly parsed copy.
 */
#include "core/numbering/numbering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// A design template: automatic numbering with category numbers.
const Value& designTemplate() {
    // Built once on first use and then shared by every test. Separator "-" with category numbering
    // on, so group items take prefixes such as "1-2".
    static const Value t = json(R"({"template_id": "requirements_doc",
        "auto_numbering": {"enabled": true, "category_numbering": true, "separator": "-"}})");
    return t;
}

// An issue tracker: item numbers, but no category numbers.
const Value& trackerTemplate() {
    // Numbering is enabled but category_numbering is false, so groups get no category_no and item
    // prefixes fall back as the tracker case in WorkedExample shows.
    static const Value t = json(R"({"template_id": "issue_tracker_simple",
        "auto_numbering": {"enabled": true, "category_numbering": false}})");
    return t;
}

// A template without automatic numbering.
const Value& plainTemplate() {
    // Has no auto_numbering object, so renumberAfterGroupEdit leaves item numbers alone and only
    // attachments are numbered.
    static const Value t = json(R"({"template_id": "work_procedure"})");
    return t;
}

// Joins with single spaces. An empty vector gives "", which is why outline lines can end in "/ ".
// An empty first part adds no leading space.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

// Integers such as category_no 3 print as "3" and strings print as they are. Absent, null or any
// other value prints "-", which marks a group without a category or sub number.
std::string numberOrDash(const Value& v) {
    if (v.isInteger()) return std::to_string(v.int64());
    if (v.isString()) return std::string(v.str());
    return "-";
}

// "name #category-or-sub: item numbers / table numbers / figure numbers" for one container.
std::string line(const Value& container, std::string_view numberKey) {
    // Item numbers come only from items that have a "no" key, while tables and figures are
    // gathered from every item. An item holding only tables therefore adds nothing before the
    // first "/".
    std::vector<std::string> items, tables, figures;
    for (const Value& item : container["items"].items()) {
        // Reads with str(), so an item whose "no" is not a string is expected to give whatever
        // str() yields rather than being skipped.
        if (item.has("no")) items.emplace_back(item["no"].str());
        for (const Value& t : item["tables"].items()) tables.emplace_back(t["table_no"].str());
        for (const Value& f : item["figures"].items()) figures.emplace_back(f["figure_no"].str());
    }
    // Containers without major_category are expected to start with an empty name, giving lines
    // such as " #-: 1 2 3 / ".
    std::string out(container["major_category"].str());
    // Example for group A of the worked example: name "A", category_no 1, items "1-1 1-2 1-3",
    // tables "1-1 1-2", giving "A #1: 1-1 1-2 1-3 / 1-1 1-2".
    out += " #" + numberOrDash(container[numberKey]) + ": " + join(items) + " / " + join(tables);
    // The figures part appears only when at least one figure exists. The tables part always
    // appears, even when empty.
    if (!figures.empty()) out += " / " + join(figures);
    return out;
}

// One line per group and child group, in document order.
std::vector<std::string> outline(const Value& document) {
    // Top-level groups are shown by category_no. Their children are indented by two spaces and
    // shown by sub_no, and each child follows its parent directly.
    std::vector<std::string> out;
    for (const Value& group : document["groups"].items()) {
        out.push_back(line(group, "category_no"));
        for (const Value& child : group["children"].items())
            out.push_back("  " + line(child, "sub_no"));
    }
    return out;
}

// Loading followed by one edit in every group: each numbered group has been through
// renumberGroup.
Value loadAndTouchEveryGroup(const Value& document, const Value& templ) {
    // renumberDocument alone leaves "numeric" and "short-seq" items as they are, as
    // OnlyCategorySeqItemsFollowTheCategory shows. Editing each group in turn numbers them too.
    // doc is replaced on every step, so each edit sees the result of the one before.
    Value doc = renumberDocument(document, templ);
    for (std::size_t g = 0; g < doc["groups"].size(); ++g)
        doc = renumberAfterGroupEdit(doc, g, templ);
    return doc;
}

// Group B is switched off: its item numbers and its child's sub_no are whatever the file holds.
constexpr std::string_view kExampleGroups = R"("groups": [
    {"major_category": "A", "no_format": "category-seq", "items": [
        {"no": ""}, {"no": "", "tables": [{"table_no": ""}, {"table_no": ""}]}, {"no": ""}],
     "children": [
        {"major_category": "A1", "no_format": "category-seq", "items": [
            {"no": ""}, {"no": "", "tables": [{"table_no": ""}]}]},
        {"major_category": "A2", "no_format": "short-seq", "short_name": "RP-", "items": [
            {"no": ""}, {"no": ""}]}]},
    {"major_category": "B", "no_format": "", "items": [
        {"no": "B-a", "tables": [{"table_no": ""}]}, {"no": "B-b"}],
     "children": [
        {"major_category": "B1", "no_format": "category-seq", "sub_no": 9, "items": [
            {"no": "old", "tables": [{"table_no": ""}]}]}]},
    {"major_category": "C", "no_format": "numeric", "items": [
        {"no": ""}, {"no": "", "tables": [{"table_no": ""}]}]},
    {"major_category": "D", "no_format": "short-seq", "short_name": "C", "items": [
        {"no": ""}, {"no": ""}]}
])";

// documentKeys must end with a comma, because the groups text is appended right after it inside
// the braces.
Value exampleDocument(std::string_view documentKeys) {
    return json("{" + std::string(documentKeys) + std::string(kExampleGroups) + "}");
}

// Traces kExampleGroups. B has format "", so A, C and D get categories 1, 2 and 3. A's three items
// give A1 sub_no 4 and A2 sub_no 5. A2 and D are short-seq, numbered from their short names. B
// keeps "B-a", "B-b" and "old", and B1 keeps sub_no 9. B's tables still get plain counts.
TEST(Numbering, WorkedExample) {
    struct Case {
        const char* name;
        const char* documentKeys;
        std::vector<std::string> expected;
    };
    // Each case differs only in document-level keys. All run against the design template, whose
    // own separator is "-".
    const Case cases[] = {
        {"dash separator",
         R"("template_id": "requirements_doc", "table_no_format": "category-seq",)",
         {"A #1: 1-1 1-2 1-3 / 1-1 1-2", "  A1 #4: 1-4-1 1-4-2 / 1-4-1", "  A2 #5: RP-1 RP-2 / ",
          "B #-: B-a B-b / 1", "  B1 #9: old / 1", "C #2: 1 2 / 2-1", "D #3: C1 C2 / "}},
        {"dot separator",
         R"("template_id": "requirements_doc", "table_no_format": "category-seq",
            "numbering_separator": ".",)",
         {"A #1: 1.1 1.2 1.3 / 1.1 1.2", "  A1 #4: 1.4.1 1.4.2 / 1.4.1", "  A2 #5: RP-1 RP-2 / ",
          "B #-: B-a B-b / 1", "  B1 #9: old / 1", "C #2: 1 2 / 2.1", "D #3: C1 C2 / "}},
        {"tables counted through the document",
         R"("template_id": "requirements_doc", "table_no_format": "numeric",)",
         {"A #1: 1-1 1-2 1-3 / 1 2", "  A1 #4: 1-4-1 1-4-2 / 3", "  A2 #5: RP-1 RP-2 / ",
          "B #-: B-a B-b / 4", "  B1 #9: old / 5", "C #2: 1 2 / 6", "D #3: C1 C2 / "}},
        {"table format absent counts as category-seq",
         R"("template_id": "requirements_doc",)",
         {"A #1: 1-1 1-2 1-3 / 1-1 1-2", "  A1 #4: 1-4-1 1-4-2 / 1-4-1", "  A2 #5: RP-1 RP-2 / ",
          "B #-: B-a B-b / 1", "  B1 #9: old / 1", "C #2: 1 2 / 2-1", "D #3: C1 C2 / "}},
    };
    // SCOPED_TRACE labels a failing EXPECT with the case name, since all cases share one
    // assertion.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            outline(loadAndTouchEveryGroup(exampleDocument(c.documentKeys), designTemplate())),
            c.expected);
    }

    // Without category numbers, item numbers fall back to 1 while tables use the group's place.
    Value tracker = json(R"({"template_id": "issue_tracker_simple", "groups": [
        {"major_category": "X", "no_format": "numeric", "items": [{"no": "1"}]},
        {"major_category": "Y", "no_format": "category-seq", "items": [
            {"no": "", "tables": [{"table_no": ""}]}, {"no": ""}]}]})");
    // Y is the second group, so its table prefix is 2 ("2-1"). Its items still use prefix 1 ("1-1
    // 1-2") because no category number exists. X's numeric item stays "1".
    EXPECT_EQ(outline(loadAndTouchEveryGroup(tracker, trackerTemplate())),
              (std::vector<std::string>{"X #-: 1 / ", "Y #-: 1-1 1-2 / 2-1"}));
}

// The cases expect the document's numbering_separator to decide whenever it is a string: "." gives
// ".", and "/", "-" or "" give "-". Only a null or absent choice falls back to the template's
// auto_numbering.separator. With no template, or no separator in it, the result is "-".
TEST(Numbering, EffectiveSeparator) {
    struct Case {
        const char* document;
        const char* templ;  // nullptr: no template
        std::string_view expected;
    };
    const Case cases[] = {
        {R"({"numbering_separator": "."})", nullptr, "."},
        {R"({"numbering_separator": "/"})", R"({"auto_numbering": {"separator": "."}})", "-"},
        {R"({"numbering_separator": "-"})", R"({"auto_numbering": {"separator": "."}})", "-"},
        // An empty choice is still a choice: the template is not consulted.
        {R"({"numbering_separator": ""})", R"({"auto_numbering": {"separator": "."}})", "-"},
        {R"({"numbering_separator": null})", R"({"auto_numbering": {"separator": "."}})", "."},
        {R"({})", R"({"auto_numbering": {"separator": "."}})", "."},
        {R"({})", R"({"auto_numbering": {"separator": "-"}})", "-"},
        {R"({})", R"({"auto_numbering": {"enabled": true}})", "-"},
        {R"({})", R"({})", "-"},
        {R"({})", nullptr, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " / " + (c.templ ? c.templ : "no template"));
        std::optional<Value> templ;
        if (c.templ) templ = json(c.templ);
        // The optional keeps the parsed template alive for the call. A null pointer stands for
        // having no template at all.
        EXPECT_EQ(effectiveSeparator(json(c.document), templ ? &*templ : nullptr), c.expected);
    }
}

// The table expects isNumberingFormat to accept only the exact strings "numeric", "category-seq"
// and "short-seq". isNumberedGroup also counts null and absent formats as numbered. The empty
// string, other casing and non-strings such as 1 are neither.
TEST(Numbering, FormatPredicates) {
    struct Case {
        const char* noFormat;  // JSON text; nullptr: key absent
        bool numberingFormat;
        bool numberedGroup;
    };
    const Case cases[] = {
        {R"("numeric")", true, true},   {R"("category-seq")", true, true},
        {R"("short-seq")", true, true}, {R"("")", false, false},
        {R"("Numeric")", false, false}, {R"(1)", false, false},
        {R"(null)", false, true},       {nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noFormat ? c.noFormat : "absent");
        // The absent case parses "{}", so group["no_format"] reads a key that does not exist.
        Value group =
            c.noFormat ? json(std::string(R"({"no_format": )") + c.noFormat + "}") : json("{}");
        EXPECT_EQ(isNumberingFormat(group["no_format"]), c.numberingFormat);
        EXPECT_EQ(isNumberedGroup(group), c.numberedGroup);
    }
}

// Expected results: "numeric" and unknown or empty formats give n alone. "category-seq" gives
// prefix, separator and n, such as "1.4" + "." + 2 = "1.4.2". "short-seq" gives shortName followed
// by n, or n alone when shortName is empty.
TEST(Numbering, ItemNumberText) {
    struct Case {
        std::string_view format, shortName, prefix;
        std::size_t n;
        std::string_view separator, expected;
    };
    const Case cases[] = {
        {"numeric", "RP-", "2", 7, ".", "7"},         {"category-seq", "RP-", "2", 7, "-", "2-7"},
        {"category-seq", "", "1.4", 2, ".", "1.4.2"}, {"short-seq", "RP-", "2", 12, ".", "RP-12"},
        {"short-seq", "", "2", 3, "-", "3"},          {"", "RP-", "2", 4, "-", "4"},
        {"bogus", "RP-", "2", 4, "-", "4"},
    };
    // The streamed format and n identify the failing row, since there is no SCOPED_TRACE here.
    for (const Case& c : cases)
        EXPECT_EQ(itemNumberText(c.format, c.shortName, c.prefix, c.n, c.separator), c.expected)
            << c.format << " " << c.n;
}

// The three spellings are spliced in before "items", so each one needs its own trailing comma, or
// nothing.
TEST(Numbering, ContainerItems) {
    // A short-seq container without a short name numbers plainly, whether the name is empty,
    // absent or null.
    for (const char* shortName : {R"("short_name": "",)", "", R"("short_name": null,)"}) {
        SCOPED_TRACE(shortName);
        Value c = json(std::string(R"({"no_format": "short-seq", )") + shortName +
                       R"("items": [{"no": ""}, {"no": "x"}, {"no": ""}]})");
        // The item "x" becomes "2", so existing numbers in a numbered container are overwritten by
        // position. The container has neither major_category nor sub_no, hence " #-".
        EXPECT_EQ(line(renumberContainerItems(c, "1", "-"), "sub_no"), " #-: 1 2 3 / ");
    }

    // A container that numbers nothing keeps its item numbers, whatever the reason.
    for (const char* format :
         {R"("no_format": "",)", "", R"("no_format": null,)", R"("no_format": "roman",)"}) {
        SCOPED_TRACE(format);
        Value c = json(std::string("{") + format + R"("items": [{"no": "7"}, {"no": ""}]})");
        // Covers empty, absent, null and unknown formats. The expected result is the very input
        // value, not an equal copy.
        EXPECT_TRUE(same(renumberContainerItems(c, "1", "-"), c));
    }

    // An item that already holds its number stays the very same value; the others are copied
    // with every other key kept.
    Value c = json(R"({"no_format": "category-seq", "items": [
        {"no": "3-1", "title": "a"}, {"no": "9", "title": "b", "custom": {"k": 1}}]})");
    // Prefix "3" and separator "-": item 0 already reads "3-1" and is expected back untouched.
    // Item 1 is at position 2, so "9" becomes "3-2".
    Value out = renumberContainerItems(c, "3", "-");
    EXPECT_TRUE(same(out["items"][0], c["items"][0]));
    EXPECT_EQ(out["items"][1], json(R"({"no": "3-2", "title": "b", "custom": {"k": 1}})"));
    // The copied item still shares its untouched nested values with the input.
    EXPECT_TRUE(same(out["items"][1]["custom"], c["items"][1]["custom"]));
}

// Expected: P keeps 1, Q (format "") loses its stored 2, R moves from 3 to 2 and its item is
// rewritten from "3-1" to "2-1". S takes 3 and keeps its numeric item "1".
TEST(Numbering, CategoryNumbers) {
    // Switching a group off keeps its item numbers, drops its category number and closes the
    // gap for the numbered groups after it.
    Value doc = json(R"({"groups": [
        {"major_category": "P", "no_format": "category-seq", "category_no": 1, "items": [{"no": "1-1"}]},
        {"major_category": "Q", "no_format": "", "category_no": 2, "items": [{"no": "2-1"}]},
        {"major_category": "R", "no_format": "category-seq", "category_no": 3, "items": [{"no": "3-1"}]},
        {"major_category": "S", "no_format": "numeric", "category_no": 4, "items": [{"no": "1"}]}]})");
    Value out = renumberDocument(doc, designTemplate());
    EXPECT_EQ(outline(out), (std::vector<std::string>{"P #1: 1-1 / ", "Q #-: 2-1 / ",
                                                      "R #2: 2-1 / ", "S #3: 1 / "}));
    // P's stored category and item number already match, so its node is expected back as is.
    EXPECT_TRUE(same(out["groups"][0], doc["groups"][0]));
    EXPECT_FALSE(out["groups"][1].has("category_no"));

    // Absent, null and unknown formats still take a category number; "" never does.
    Value groups = json(R"([{"items": []}, {"no_format": null}, {"no_format": ""},
                            {"no_format": "roman"}, {"no_format": "short-seq"}])");
    // Only the "" group is skipped, so the five groups get 1, 2, -, 3, 4. Absent, null and "roman"
    // each count.
    Value numbered = assignCategoryNumbers(groups);
    std::vector<std::string> categories;
    for (const Value& g : numbered.items()) categories.push_back(numberOrDash(g["category_no"]));
    EXPECT_EQ(categories, (std::vector<std::string>{"1", "2", "-", "3", "4"}));
    // Group 2 held no category_no, so nothing changes and the same node is expected.
    EXPECT_TRUE(same(numbered[2], groups[2]));  // nothing to remove
    // A second assignment finds every number in place and is expected to return its input.
    EXPECT_TRUE(same(assignCategoryNumbers(numbered), numbered));

    // Without the template's category flag, the groups are left alone.
    EXPECT_TRUE(same(applyCategoryNumbering(doc, trackerTemplate(), "-"), doc));
    EXPECT_TRUE(same(applyCategoryNumbering(doc, plainTemplate(), "-"), doc));
}

TEST(Numbering, GroupWithoutFormatKeepsItemNumbers) {
    // As in files from before groups had formats: a category number, child positions, but the
    // group's own items are never renumbered.
    Value doc = json(R"({"groups": [
        {"major_category": "P", "items": [{"no": "a"}, {"no": "b"}],
         "children": [{"major_category": "P1", "no_format": "category-seq", "items": [{"no": ""}]}]},
        {"major_category": "Q", "no_format": "category-seq", "items": [{"no": ""}]}]})");
    // P has no no_format key: it gets category 1 and keeps items "a b". Its child P1 is placed
    // after P's two items, giving sub_no 3 and item "1-3-1". Q takes category 2.
    Value loaded = renumberDocument(doc, designTemplate());
    EXPECT_EQ(outline(loaded),
              (std::vector<std::string>{"P #1: a b / ", "  P1 #3: 1-3-1 / ", "Q #2: 2-1 / "}));
    // Editing P changes nothing, because P's own items are never renumbered.
    EXPECT_EQ(outline(renumberAfterGroupEdit(loaded, 0, designTemplate())), outline(loaded));
}

TEST(Numbering, ChildGroups) {
    // The children continue the count of the group's own items; a child that numbers nothing
    // still gets its position.
    Value doc = json(R"({"groups": [{"major_category": "P", "no_format": "category-seq",
        "category_no": 1, "items": [{"no": "1-1"}, {"no": "1-2"}, {"no": "1-3"}],
        "children": [
            {"major_category": "P1", "no_format": "category-seq", "sub_no": 4, "items": [{"no": "1-4-1"}]},
            {"major_category": "P2", "no_format": "", "sub_no": 5, "items": [{"no": "kept"}]},
            {"major_category": "P3", "items": [{"no": "also kept"}]},
            {"major_category": "P4", "no_format": "short-seq", "short_name": "S", "sub_no": 7,
             "items": [{"no": "S1"}]}]}]})");
    // Appends an empty item to P's list. Each call returns a new value, so the path is rebuilt
    // from the root down: item list, group, groups list, document.
    Value grown = doc.set(
        "groups", doc["groups"].setAt(
                      0, doc["groups"][0].set(
                             "items", doc["groups"][0]["items"].append(json(R"({"no": ""})")))));
    // P now has four own items, so its new item becomes "1-4" and every child moves up by one, P1
    // to P4 taking 5 to 8. P2 ("") and P3 (no format) change position only and keep their items.
    Value out = renumberAfterGroupEdit(grown, 0, designTemplate());
    EXPECT_EQ(outline(out), (std::vector<std::string>{"P #1: 1-1 1-2 1-3 1-4 / ",
                                                      "  P1 #5: 1-5-1 / ", "  P2 #6: kept / ",
                                                      "  P3 #7: also kept / ", "  P4 #8: S1 / "}));

    // renumberChildGroups moves only the children; the group's own new item stays unnumbered.
    Value g = renumberChildGroups(grown["groups"][0], "-");
    EXPECT_TRUE(same(g["items"], grown["groups"][0]["items"]));
    EXPECT_EQ(line(g["children"][0], "sub_no"), "P1 #5: 1-5-1 / ");

    // A switched-off group leaves its children alone.
    Value off = json(R"({"no_format": "", "items": [{"no": "x"}],
        "children": [{"no_format": "category-seq", "sub_no": 9, "items": [{"no": "x"}]}]})");
    // A group with format "" is expected back unchanged by both passes, stale child sub_no 9
    // included.
    EXPECT_TRUE(same(renumberGroup(off, "-"), off));
    EXPECT_TRUE(same(renumberChildGroups(off, "-"), off));

    // `children` that is not a list is ignored by every pass.
    for (const char* children : {R"("children": {"a": 1})", R"("children": "x")",
                                 R"("children": null)", R"("children": [])"}) {
        SCOPED_TRACE(children);
        Value d = json(std::string(R"({"groups": [{"no_format": "category-seq", "category_no": 1,
            "items": [{"no": "1-1", "tables": [{"table_no": "1-1"}]}], )") +
                       children + "}]}");
        EXPECT_TRUE(same(renumberDocument(d, designTemplate()), d));
        EXPECT_TRUE(same(renumberAfterGroupEdit(d, 0, designTemplate()), d));
    }
}

TEST(Numbering, OnlyCategorySeqItemsFollowTheCategory) {
    // renumberDocument leaves "numeric" and "short-seq" items to the next edit in their group.
    Value doc = json(R"({"groups": [
        {"major_category": "N", "no_format": "numeric", "items": [{"no": "5"}, {"no": "5"}]},
        {"major_category": "S", "no_format": "short-seq", "short_name": "K", "items": [{"no": "x"}]},
        {"major_category": "C", "no_format": "category-seq", "items": [{"no": "x"}]}]})");
    // Only C's item follows its category ("x" becomes "3-1"). N's duplicate "5 5" and S's "x" wait
    // for an edit in their own group.
    Value loaded = renumberDocument(doc, designTemplate());
    EXPECT_EQ(outline(loaded),
              (std::vector<std::string>{"N #1: 5 5 / ", "S #2: x / ", "C #3: 3-1 / "}));
    // Editing group 0, then group 1, renumbers N to "1 2" and S to "K1" from short_name "K".
    EXPECT_EQ(outline(renumberAfterGroupEdit(renumberAfterGroupEdit(loaded, 0, designTemplate()), 1,
                                             designTemplate())),
              (std::vector<std::string>{"N #1: 1 2 / ", "S #2: K1 / ", "C #3: 3-1 / "}));

    // A group edit does not reassign category numbers: the stored one is used.
    Value stale = json(R"({"groups": [{"major_category": "C", "no_format": "category-seq",
        "category_no": 6, "items": [{"no": ""}]}]})");
    // The stored category_no 6 is kept even though C is the only group. Its item becomes "6-1".
    EXPECT_EQ(outline(renumberAfterGroupEdit(stale, 0, designTemplate())),
              (std::vector<std::string>{"C #6: 6-1 / "}));

    // Without automatic numbering only attachments are numbered, and an index past the end
    // renumbers no group.
    Value plain = json(R"({"groups": [{"major_category": "W", "no_format": "numeric",
        "items": [{"no": "z", "tables": [{"table_no": ""}]}]}]})");
    // With the plain template, item "z" is kept. The table prefix falls back to W's position 1,
    // giving "1-1".
    EXPECT_EQ(outline(renumberAfterGroupEdit(plain, 0, plainTemplate())),
              (std::vector<std::string>{"W #-: z / 1-1"}));
    // Index 3 is past the single group, so no items change, but attachments are still numbered.
    EXPECT_EQ(outline(renumberAfterGroupEdit(plain, 3, designTemplate())),
              (std::vector<std::string>{"W #-: z / 1-1"}));
}

TEST(Numbering, Attachments) {
    // Unnumbered group under "category-seq": plain counts, each child starting again at 1.
    Value unnumbered = json(R"({"groups": [{"major_category": "U", "no_format": "",
        "items": [{"tables": [{"table_no": ""}]}, {}, {"tables": [{"table_no": "q"}]}],
        "children": [
            {"major_category": "U1", "sub_no": 4, "items": [{"tables": [{"table_no": ""}]}]},
            {"major_category": "U2", "sub_no": 5, "items": [
                {"tables": [{"table_no": ""}, {"table_no": ""}]}]}]}]})");
    // With table_no_format absent, an unnumbered group counts tables plainly: "" and "q" become 1
    // and 2. Each child restarts at 1.
    EXPECT_EQ(outline(numberTables(unnumbered, "-")),
              (std::vector<std::string>{"U #-:  / 1 2", "  U1 #4:  / 1", "  U2 #5:  / 1 2"}));
    // Any other table format keeps the prefix, which falls back to the group's position.
    EXPECT_EQ(outline(numberTables(unnumbered.set("table_no_format", "other"), ".")),
              (std::vector<std::string>{"U #-:  / 1.1 1.2", "  U1 #4:  / 1.4.1",
                                        "  U2 #5:  / 1.5.1 1.5.2"}));

    // Missing numbers fall back to the group's position and to own items + child position.
    Value unassigned = json(R"({"groups": [
        {"major_category": "P", "no_format": "category-seq", "items": []},
        {"major_category": "Q", "no_format": "category-seq", "items": [{}, {}],
         "children": [{"major_category": "Q1", "items": [{"tables": [{"table_no": ""}]}]}]}]})");
    // Q is the second group without a category, so its prefix is 2. Q1 has no sub_no, so it takes
    // Q's two own items plus its position 1, which is 3, giving "2-3-1". Index 2 is Q1's line
    // after P and Q.
    EXPECT_EQ(outline(numberTables(unassigned, "-"))[2], "  Q1 #-:  / 2-3-1");

    // Tables and figures count independently, each under its own format.
    Value both = json(R"({"table_no_format": "numeric", "groups": [
        {"major_category": "P", "no_format": "category-seq", "category_no": 1, "items": [
            {"tables": [{"table_no": ""}], "figures": [{"figure_no": ""}, {"figure_no": ""}]}]},
        {"major_category": "Q", "no_format": "category-seq", "category_no": 2, "items": [
            {"tables": [{"table_no": ""}], "figures": [{"figure_no": ""}]}]}]})");
    // Tables are "numeric" and count across the document (1, 2). Figures have no format key and
    // count per container (1-1 1-2, then 2-1). The items have no "no", so the item part is empty.
    EXPECT_EQ(outline(numberAttachments(both, "-")),
              (std::vector<std::string>{"P #1:  / 1 / 1-1 1-2", "Q #2:  / 2 / 2-1"}));
    // numberFigures alone leaves tables as "", so the tables part is blank. Figures count 1 2 3
    // across the document.
    EXPECT_EQ(outline(numberFigures(both.set("figure_no_format", "numeric"), "-")),
              (std::vector<std::string>{"P #1:  /  / 1 2", "Q #2:  /  / 3"}));

    // Nothing to number: the document comes back as it is, even with a format that would
    // count differently.
    for (const char* items : {R"([{"tables": []}, {}])", R"([{"tables": {"a": 1}}])", "[]"}) {
        SCOPED_TRACE(items);
        Value d = json(std::string(R"({"table_no_format": "numeric", "groups": [
            {"no_format": "", "items": )") +
                       items + "}]}");
        // An empty tables list, a tables object and no items all leave nothing to number, so both
        // passes must return d itself.
        EXPECT_TRUE(same(numberTables(d, "-"), d));
        EXPECT_TRUE(same(numberFigures(d, "-"), d));
    }
}

TEST(Numbering, UnchangedDocumentIsReturnedItself) {
    for (const char* keys : {R"("table_no_format": "category-seq",)",
                             R"("table_no_format": "numeric", "numbering_separator": ".",)"}) {
        SCOPED_TRACE(keys);
        // The document is first numbered fully, under two separator and table-format combinations.
        Value numbered = loadAndTouchEveryGroup(exampleDocument(keys), designTemplate());
        EXPECT_TRUE(same(renumberDocument(numbered, designTemplate()), numbered));
        for (std::size_t g = 0; g < numbered["groups"].size(); ++g)
            EXPECT_TRUE(same(renumberAfterGroupEdit(numbered, g, designTemplate()), numbered)) << g;
        EXPECT_TRUE(
            same(numberAttachments(numbered, effectiveSeparator(numbered, &designTemplate())),
                 numbered));
    }
}

TEST(Numbering, EditInOneGroupSharesTheRest) {
    Value numbered = loadAndTouchEveryGroup(
        exampleDocument(R"("table_no_format": "category-seq",)"), designTemplate());
    // A new first item in group A shifts its own items, its children and their tables.
    const Value& a = numbered["groups"][0];
    Value edited = numbered.set(
        "groups",
        numbered["groups"].setAt(0, a.set("items", a["items"].insertAt(0, json(R"({"no": ""})")))));
    // A new item at index 0 pushes A's items to four, so A1 and A2 move to sub_no 5 and 6.
    Value out = renumberAfterGroupEdit(edited, 0, designTemplate());

    // The tables sit in the item that moved from index 1 to 2. Their per-container numbers "1-1
    // 1-2" do not depend on item position, so they stay.
    EXPECT_EQ(outline(out)[0], "A #1: 1-1 1-2 1-3 1-4 / 1-1 1-2");
    EXPECT_EQ(outline(out)[1], "  A1 #5: 1-5-1 1-5-2 / 1-5-1");
    // Groups after A must come back as the very nodes they were before the edit.
    for (std::size_t g = 1; g < numbered["groups"].size(); ++g)
        EXPECT_TRUE(same(out["groups"][g], numbered["groups"][g])) << g;
    // Inside the edited group, the item holding the tables kept its tables list.
    EXPECT_TRUE(same(out["groups"][0]["items"][2]["tables"], a["items"][1]["tables"]));
}

// ---- remembered results -------------------------------------------------------------------------

// The same document read afresh: equal, but sharing no node (and so nothing remembered) with it.
Value fresh(const Value& document) {
    // Writes the document out as text and parses it again, so the result is equal in content but
    // built from new nodes.
    return json(json::fileFormText(document));
}

Value withGroups(const Value& document, const Value& groups) {
    // Returns a new document with its groups replaced. The argument document is left as it was.
    return document.set("groups", groups);
}

Value withGroup(const Value& document, std::size_t g, const Value& group) {
    return withGroups(document, document["groups"].setAt(g, group));
}

// A design document with tables and figures in groups and child groups.
Value richDocument() {
    // Mixes every format, tables and figures at both levels, and a short-seq group with a child,
    // so the remembered-results tests exercise each path.
    return json(R"({"template_id": "requirements_doc", "groups": [
        {"major_category": "A", "no_format": "category-seq", "items": [
            {"no": ""}, {"no": "", "tables": [{"table_no": ""}, {"table_no": ""}]},
            {"no": "", "figures": [{"figure_no": ""}]}],
         "children": [
            {"major_category": "A1", "no_format": "category-seq", "items": [
                {"no": "", "tables": [{"table_no": ""}]}, {"no": ""}]},
            {"major_category": "A2", "no_format": "short-seq", "short_name": "RP-", "items": [
                {"no": "", "figures": [{"figure_no": ""}]}]}]},
        {"major_category": "B", "no_format": "numeric", "items": [
            {"no": "", "tables": [{"table_no": ""}]}, {"no": ""}]},
        {"major_category": "C", "no_format": "category-seq", "items": [
            {"no": ""}, {"no": "", "tables": [{"table_no": ""}], "figures": [{"figure_no": ""}]}]},
        {"major_category": "D", "no_format": "short-seq", "short_name": "D-", "items": [
            {"no": "", "tables": [{"table_no": ""}]}],
         "children": [{"major_category": "D1", "no_format": "category-seq", "items": [
            {"no": "", "tables": [{"table_no": ""}]}]}]}]})");
}

// Edits are applied one after another to a document renumbered so far. Each result is compared, as
// text, with the same pass run on a freshly parsed copy, so remembered results cannot drift from a
// full run.
TEST(Numbering, RememberedPassesGiveWhatFreshPassesGive) {
    const Value& templ = designTemplate();
    const Value extra = json(R"({"major_category": "N", "no_format": "category-seq", "items": [
        {"no": "", "tables": [{"table_no": ""}]}, {"no": ""}]})");
    struct Edit {
        const char* name;
        // A plain function pointer, so each edit is a captureless lambda. x is the extra group,
        // used only by the inserting edits.
        Value (*apply)(const Value&, const Value&);
    };
    const Edit edits[] = {
        {"group inserted",
         [](const Value& d, const Value& x) { return withGroups(d, d["groups"].insertAt(1, x)); }},
        {"first group removed",
         [](const Value& d, const Value&) { return withGroups(d, d["groups"].removeAt(0)); }},
        {"groups exchanged",
         [](const Value& d, const Value&) {
             // Swaps groups 1 and 2 by two setAt calls on the same original list.
             return withGroups(d, d["groups"].setAt(1, d["groups"][2]).setAt(2, d["groups"][1]));
         }},
        {"dot separator",
         [](const Value& d, const Value&) { return d.set("numbering_separator", Value(".")); }},
        {"tables counted through the document",
         [](const Value& d, const Value&) { return d.set("table_no_format", Value("numeric")); }},
        {"table added in the first group",
         [](const Value& d, const Value&) {
             const Value& item = d["groups"][0]["items"][0];
             // The first item may have no tables list, so an empty array is used as the base
             // before appending.
             const Value tables = item["tables"].isArray() ? item["tables"] : Value::emptyArray();
             Value changed = item.set("tables", tables.append(json(R"({"table_no": ""})")));
             const Value& group = d["groups"][0];
             return withGroup(d, 0, group.set("items", group["items"].setAt(0, changed)));
         }},
        {"tables counted per container again",
         [](const Value& d, const Value&) {
             return d.set("table_no_format", Value("category-seq"));
         }},
        {"figures counted through the document",
         [](const Value& d, const Value&) { return d.set("figure_no_format", Value("numeric")); }},
        {"second group switched off",
         [](const Value& d, const Value&) {
             return withGroup(d, 1, d["groups"][1].set("no_format", Value("")));
         }},
        {"second group numbered again",
         [](const Value& d, const Value&) {
             return withGroup(d, 1, d["groups"][1].set("no_format", Value("category-seq")));
         }},
        {"dash separator",
         [](const Value& d, const Value&) { return d.set("numbering_separator", Value("-")); }},
        {"group appended",
         [](const Value& d, const Value& x) { return withGroups(d, d["groups"].append(x)); }},
    };

    Value doc = renumberDocument(richDocument(), templ);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const Value edited = edit.apply(doc, extra);
        const Value remembered = renumberDocument(edited, templ);
        EXPECT_EQ(json::fileFormText(remembered),
                  json::fileFormText(renumberDocument(fresh(edited), templ)));
        // A second run finds nothing to do, and says so with the very same value.
        EXPECT_TRUE(same(renumberDocument(remembered, templ), remembered));
        for (std::size_t g = 0; g < remembered["groups"].size(); ++g) {
            SCOPED_TRACE(g);
            const Value afterEdit = renumberAfterGroupEdit(remembered, g, templ);
            EXPECT_EQ(json::fileFormText(afterEdit),
                      json::fileFormText(renumberAfterGroupEdit(fresh(remembered), g, templ)));
            // Repeating the same group edit must return its own input, since nothing is left to
            // change.
            EXPECT_TRUE(same(renumberAfterGroupEdit(afterEdit, g, templ), afterEdit));
        }
        for (std::string_view separator : {"-", "."}) {
            EXPECT_EQ(json::fileFormText(numberTables(remembered, separator)),
                      json::fileFormText(numberTables(fresh(remembered), separator)));
            EXPECT_EQ(json::fileFormText(numberFigures(remembered, separator)),
                      json::fileFormText(numberFigures(fresh(remembered), separator)));
        }
        // The renumbered result becomes the base for the next edit, so later steps reuse results
        // remembered from earlier ones.
        doc = remembered;
    }
}

TEST(Numbering, RememberedResultsFollowEveryInput) {
    // The separator: a group numbered with "-" is numbered again with ".".
    Value group = json(R"({"no_format": "category-seq", "category_no": 2, "items": [{"no": ""}],
        "children": [{"no_format": "category-seq", "items": [{"no": ""}]}]})");
    // The group has one own item, so its child sits at position 2.
    Value dashed = renumberGroup(group, "-");
    // Renumbering the "-" result with "." must rewrite "2-1" to "2.1", even though the group was
    // already numbered.
    EXPECT_EQ(line(renumberGroup(dashed, "."), "category_no"), " #2: 2.1 / ");
    // The child's number becomes category 2, position 2, item 1: "2.2.1".
    EXPECT_EQ(line(renumberGroup(dashed, ".")["children"][0], "sub_no"), " #2: 2.2.1 / ");
    EXPECT_TRUE(same(renumberGroup(dashed, "-"), dashed));

    // How far: child groups alone do not stand for the whole group.
    Value childrenOnly = renumberChildGroups(group, "-");
    EXPECT_EQ(line(childrenOnly, "category_no"), " #2:  / ");
    EXPECT_EQ(line(renumberGroup(childrenOnly, "-"), "category_no"), " #2: 2-1 / ");
    // dashed already has its children numbered with "-", so it is returned as is.
    EXPECT_TRUE(same(renumberChildGroups(dashed, "-"), dashed));

    // The count before a group: its own node is unchanged, yet its tables move on by one when a
    // table is added in front of it.
    Value counted = json(R"({"table_no_format": "numeric", "groups": [
        {"major_category": "P", "no_format": "category-seq", "items": [{"tables": []}]},
        {"major_category": "Q", "no_format": "category-seq", "items": [
            {"tables": [{"table_no": ""}, {"table_no": ""}]}]}]})");
    // P has no tables, so Q's tables count from 1: "1 2".
    counted = numberTables(counted, "-");
    EXPECT_EQ(outline(counted)[1], "Q #-:  / 1 2");
    const Value& p = counted["groups"][0];
    // Q's node is untouched, but P gains one table in front of it, so Q's tables must move on to
    // "2 3".
    Value grown =
        withGroup(counted, 0, p.set("items", json(R"([{"tables": [{"table_no": ""}]}])")));
    const Value renumbered = numberTables(grown, "-");
    EXPECT_EQ(outline(renumbered), (std::vector<std::string>{"P #-:  / 1", "Q #-:  / 2 3"}));

    // The position a group without a category number falls back to: removing the group in
    // front of it renumbers its tables although its node stays.
    Value placed = json(R"({"groups": [
        {"major_category": "P", "no_format": "numeric", "items": []},
        {"major_category": "Q", "no_format": "numeric", "items": [{"tables": [{"table_no": ""}]}],
         "children": [{"major_category": "Q1", "items": [{"tables": [{"table_no": ""}]}]}]}]})");
    // Neither group has a category, so Q's table prefix is its position 2.
    placed = numberAttachments(placed, "-");
    EXPECT_EQ(outline(placed)[1], "Q #-:  / 2-1");
    // After P is removed, Q is first ("1-1"). Q1 has no sub_no, so it takes Q's one item plus
    // position 1, which is 2, giving "1-2-1".
    const Value moved = numberAttachments(withGroups(placed, placed["groups"].removeAt(0)), "-");
    EXPECT_EQ(outline(moved), (std::vector<std::string>{"Q #-:  / 1-1", "  Q1 #-:  / 1-2-1"}));

    // New item numbers: a child group's place moved, so its tables follow although the last
    // table pass saw this group already.
    const Value staleChild = json(R"({"groups": [{"major_category": "S",
        "no_format": "category-seq", "category_no": 1, "items": [{"no": ""}],
        "children": [{"major_category": "S1", "no_format": "category-seq", "sub_no": 7,
            "items": [{"no": "", "tables": [{"table_no": ""}]}]}]}]})");
    // The table uses the stored sub_no 7, "1-7-1", while the item "no" stays empty.
    const Value tabled = numberAttachments(staleChild, "-");
    EXPECT_EQ(outline(tabled)[1], "  S1 #7:  / 1-7-1");
    // renumberGroup corrects S1's sub_no to 2 (one own item plus 1). The following attachment pass
    // must then rewrite the table to "1-2-1".
    const Value regrouped = withGroup(tabled, 0, renumberGroup(tabled["groups"][0], "-"));
    EXPECT_EQ(outline(numberAttachments(regrouped, "-"))[1], "  S1 #2: 1-2-1 / 1-2-1");
    // renumberAfterGroupEdit is expected to reach the same line in one call.
    EXPECT_EQ(outline(renumberAfterGroupEdit(tabled, 0, designTemplate()))[1],
              "  S1 #2: 1-2-1 / 1-2-1");

    // The category number: a group whose category moves gets new prefixes throughout.
    const Value numbered = renumberDocument(richDocument(), designTemplate());
    // A numbered group is inserted in front, so every original group moves up one category.
    const Value shifted = renumberDocument(
        withGroups(numbered, numbered["groups"].insertAt(0, json(R"({"no_format": "numeric"})"))),
        designTemplate());
    // A becomes category 2, so its items, tables and figure all take prefix 2.
    EXPECT_EQ(outline(shifted)[1], "A #2: 2-1 2-2 2-3 / 2-1 2-2 / 2-1");
    // A1 keeps sub_no 4 (three own items plus 1) but changes prefix to "2-4".
    EXPECT_EQ(outline(shifted)[2], "  A1 #4: 2-4-1 2-4-2 / 2-4-1");
}

TEST(Numbering, OneWalkEqualsThePassesInTurn) {
    // Indexed by group position modulo five, so groups cycle through all three choices.
    const std::vector<ItemRenumbering> choices = {
        ItemRenumbering::Group, ItemRenumbering::None, ItemRenumbering::ChildGroups,
        ItemRenumbering::Group, ItemRenumbering::ChildGroups};
    // Every stored number here is stale: category 9, items "old" and "z", table "x", child sub_no
    // 1. This is meant to check that both routes rewrite the same values.
    const Value stale = json(R"({"template_id": "requirements_doc", "table_no_format": "numeric",
        "groups": [
        {"major_category": "S", "no_format": "category-seq", "category_no": 9, "items": [
            {"no": "old", "tables": [{"table_no": "x"}]}],
         "children": [{"no_format": "numeric", "sub_no": 1, "items": [{"no": "z"}]}]}]})");
    for (const Value& start :
         {richDocument(), exampleDocument(R"("numbering_separator": ".",)"), stale}) {
        for (bool categories : {true, false}) {
            SCOPED_TRACE(categories);
            const std::string_view separator = effectiveSeparator(start, &designTemplate());
            auto choice = [&](std::size_t g) { return choices[g % choices.size()]; };

            Value groups = start["groups"];
            // Category assignment must come first, so that item prefixes use the new numbers.
            if (categories) groups = assignCategoryNumbers(groups);
            // None leaves a group as it is. Group renumbers the group and its children;
            // ChildGroups renumbers the children only.
            for (std::size_t g = 0; g < groups.size(); ++g) {
                if (choice(g) == ItemRenumbering::Group)
                    groups = groups.setAt(g, renumberGroup(groups[g], separator));
                if (choice(g) == ItemRenumbering::ChildGroups)
                    groups = groups.setAt(g, renumberChildGroups(groups[g], separator));
            }
            // Attachments are numbered last, after all item and sub numbers are settled.
            const Value inTurn = numberAttachments(withGroups(start, groups), separator);

            // The callback receives the group index and the group. Here it ignores the group and
            // returns the same choice as the loop above.
            const Value walked = renumberInOneWalk(
                start, categories, [&](std::size_t g, const Value&) { return choice(g); },
                separator);
            EXPECT_EQ(json::fileFormText(walked), json::fileFormText(inTurn));
            // Walking again over the walked result must find nothing to change and return that
            // value itself.
            EXPECT_TRUE(same(renumberInOneWalk(
                                 walked, categories,
                                 [&](std::size_t g, const Value&) { return choice(g); }, separator),
                             walked));
        }
    }
}

}  // namespace
}  // namespace quild
