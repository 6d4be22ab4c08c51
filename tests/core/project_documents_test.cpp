/*
 * Tests three tracing helpers against fixed fixture documents. The first is the order and
 * downstream relation of the design slots. The second is building a skeleton copy of a document
 * into another slot's template. The third is listing items whose review is not OK. The fixtures go
 * through loadDocument first, so they carry the numbers and defaults of an opened file, and they
 * are built once in function-local statics. A skeleton copy keeps only group names and item
 * titles, gives each item a fresh rid, and links back to the source item when the copy goes
 * downstream.
 */
#include "core/trace/project_documents.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/load/load_document.h"
#include "core/trace/incomplete_entries.h"
#include "json_fixture.h"

namespace quild {

// gtest finds this by argument-dependent lookup in namespace quild and uses it to print entries
// when the vector comparisons below fail.
void PrintTo(const IncompleteEntry& e, std::ostream* os) {
    *os << describe(e.at) << " no=" << e.no << " title=" << e.title
        << " status=" << e.status << " mk=" << markClassName(e.mk);
}

namespace {

using fixtures::json;
using Keys = std::vector<std::string>;

// Keys come out in their stored order, so tests can check member order as well as membership.
Keys keysOf(const Value& object) {
    Keys keys;
    for (const json::Member& m : object.members()) keys.emplace_back(m.key.str());
    return keys;
}

// Runs the text through document loading so a fixture looks like an opened file. On a load error
// it records a non-fatal failure and returns a default Value, so the test goes on and fails at its
// own checks.
Value loaded(std::string_view text) {
    auto document = loadDocument(json(text));
    if (!document) {
        ADD_FAILURE() << document.error().message;
        return Value();
    }
    return document.value().document;
}

// A requirements document with everything a skeleton copy must leave behind: body texts, review
// values, tables, links, group formats, short names, group meta, a child group, an empty title and
// a title that is not text.
const Value& requirements() {
    // The first group uses short-seq numbering with a short name, and it also has a child group.
    // The second group has numbering switched off and no items. Each of these must be dropped or
    // reset by the copy.
    static const Value doc = loaded(R"({"template_id":"requirements_doc","groups":[
        {"major_category":"機能要件","short_name":"RQ","no_format":"short-seq","group_meta":{"概要":"要約"},
         "items":[{"rid":"r1","title":"ログイン","content":"本文","priority":"高","review":"OK",
                   "links":["elsewhere"],"tables":[{"table_name":"表","columns":[],"rows":[]}],"memo":"独自"},
                  {"rid":"r2","title":""}],
         "children":[{"major_category":"子","no_format":"category-seq","items":[{"rid":"r3","title":42}]}]},
        {"major_category":"非機能","no_format":"","items":[]}]})");
    return doc;
}

const Value& basicDesign() {
    static const Value doc = loaded(R"({"template_id":"basic_design","groups":[
        {"major_category":"方式","items":[{"rid":"b1","item_name":"認証方式","links":["r1"],"review":"NG"}]}]})");
    return doc;
}

// The design slots come in the order requirements, basic design, detail design. The issue tracker
// has level -1 and is not a design slot.
TEST(DesignSlots, LevelsAndDownstreamDirections) {
    EXPECT_EQ(std::vector<SlotKey>(designSlots().begin(), designSlots().end()),
              (std::vector<SlotKey>{SlotKey::Requirements, SlotKey::BasicDesign, SlotKey::DetailDesign}));
    EXPECT_EQ(designLevel(SlotKey::IssueTracker), -1);
    EXPECT_FALSE(isDesignSlot(SlotKey::IssueTracker));

    using S = SlotKey;
    // Only these ordered pairs are downstream. The same slot to itself and any move to a higher
    // level are not.
    const std::set<std::pair<S, S>> downstream = {
        {S::Requirements, S::BasicDesign}, {S::Requirements, S::DetailDesign}, {S::BasicDesign, S::DetailDesign},
        // Any design slot lies below the issue tracker's level -1; no dialog offers that copy.
        {S::IssueTracker, S::Requirements}, {S::IssueTracker, S::BasicDesign}, {S::IssueTracker, S::DetailDesign}};
    // Every ordered pair of slots is checked, so a pair wrongly reported as downstream fails as
    // well as a missing one.
    for (S source : kSlotOrder)
        for (S target : kSlotOrder)
            EXPECT_EQ(isDownstreamSlot(source, target), downstream.contains({source, target}))
                << slotKeyName(source) << " → " << slotKeyName(target);
}

TEST(SkeletonCopy, CarriesNamesAndTitlesOnlyWithFreshRidsAndNumbersFromLoading) {
    auto copy = buildSkeletonCopy(requirements(), SlotKey::Requirements, *findTemplate("basic_design"),
                                  SlotKey::BasicDesign);
    ASSERT_TRUE(copy.ok()) << copy.error().message;
    const Value& doc = copy->document;
    EXPECT_TRUE(copy->linked);
    EXPECT_EQ(doc["template_id"].str(), "basic_design");
    // The version is the target template's own, not the source's.
    EXPECT_EQ(doc["template_version"].str(), (*findTemplate("basic_design"))["template_version"].str());
    ASSERT_EQ(doc["groups"].size(), 2u);

    const Value& first = doc["groups"][0];
    EXPECT_EQ(first["major_category"].str(), "機能要件");
    // The group is renumbered as a plain sequence. Its position gives 1, whatever short-seq format
    // the source used.
    EXPECT_EQ(first["category_no"].int64(), 1);  // no format copied: numbered as a group ...
    EXPECT_FALSE(first.has("no_format"));
    EXPECT_EQ(first["short_name"].str(), "");
    // The group meta keeps its key, but the value is emptied.
    EXPECT_EQ(first["group_meta"], json(R"({"概要":""})"));
    EXPECT_EQ(doc["groups"][1]["category_no"].int64(), 2);  // the source's switched-off group too
    EXPECT_EQ(doc["groups"][1]["items"].size(), 0u);

    const Value& item = first["items"][0];
    // The link carries the stamp of the source record it was made against.
    EXPECT_EQ(keysOf(item), (Keys{"rid", "no", "item_name", "links", "link_stamps", "content", "rationale", "review", "note"}));
    EXPECT_EQ(item["no"].str(), "");  // ... but its items stay without numbers
    EXPECT_EQ(item["item_name"].str(), "ログイン");
    // The only link points at the source item r1; the source's own link to elsewhere is not
    // carried over.
    EXPECT_EQ(item["links"], json(R"(["r1"])"));
    EXPECT_EQ(item["content"].str(), "");
    EXPECT_EQ(item["review"].str(), "");
    EXPECT_EQ(first["items"][1]["item_name"].str(), "");  // an empty source title stays empty

    const Value& child = first["children"][0];
    EXPECT_EQ(child["major_category"].str(), "子");
    // The child is numbered after the parent group's items: two items give sub_no 3.
    EXPECT_EQ(child["sub_no"].int64(), 3);  // after the group's two own items
    EXPECT_FALSE(child.has("no_format"));
    EXPECT_EQ(child["items"][0]["item_name"].str(), "42");  // a number in its text form
    EXPECT_EQ(child["items"][0]["no"].str(), "");
    EXPECT_EQ(child["items"][0]["links"], json(R"(["r3"])"));

    // Every rid is new and well formed.
    std::set<std::string> rids;
    // Each rid must have 36 characters, differ from the others and differ from every source rid.
    for (const Value* it : {&item, &first["items"][1], &child["items"][0]}) {
        const std::string rid((*it)["rid"].str());
        EXPECT_EQ(rid.size(), 36u);
        EXPECT_TRUE(rids.insert(rid).second);
        EXPECT_FALSE(rid == "r1" || rid == "r2" || rid == "r3");
    }
}

// The title key follows the target template: title for requirements, item_name for the design
// templates. A copy links only when the target slot is downstream of the source. Upward and
// same-slot copies get no links key at all.
TEST(SkeletonCopy, LinksOnlyDownstreamAndMapsTitleKeys) {
    struct Case {
        const Value& source;
        SlotKey from;
        const char* templ;
        SlotKey to;
        bool linked;
        const char* titleKey;
        const char* firstTitle;
        const char* firstLinks;  // null: no links key
    };
    const Case cases[] = {
        {requirements(), SlotKey::Requirements, "basic_design", SlotKey::BasicDesign, true, "item_name", "ログイン",
         R"(["r1"])"},
        {requirements(), SlotKey::Requirements, "detail_design", SlotKey::DetailDesign, true, "item_name", "ログイン",
         R"(["r1"])"},
        {basicDesign(), SlotKey::BasicDesign, "detail_design", SlotKey::DetailDesign, true, "item_name", "認証方式",
         R"(["b1"])"},
        {basicDesign(), SlotKey::BasicDesign, "requirements_doc", SlotKey::Requirements, false, "title", "認証方式",
         nullptr},
        {basicDesign(), SlotKey::BasicDesign, "basic_design", SlotKey::BasicDesign, false, "item_name", "認証方式",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(slotKeyName(c.from)) + " → " + std::string(slotKeyName(c.to)));
        auto copy = buildSkeletonCopy(c.source, c.from, *findTemplate(c.templ), c.to);
        ASSERT_TRUE(copy.ok());
        EXPECT_EQ(copy->linked, c.linked);
        const Value& item = copy->document["groups"][0]["items"][0];
        EXPECT_EQ(item[c.titleKey].str(), c.firstTitle);
        if (c.firstLinks)
            EXPECT_EQ(item["links"], json(c.firstLinks));
        else
            EXPECT_FALSE(item.has("links"));
        // Whether linked or not, the copy never reuses the source item's rid.
        EXPECT_NE(item["rid"].str(), c.source["groups"][0]["items"][0]["rid"].str());
    }
}

TEST(SkeletonCopy, OddSourcesAndTargets) {
    // A source whose template is not in the catalogue: no title key, the default name key.
    const Value foreign = json(R"({"template_id":"vendor_addon","groups":[
        {"major_category":"外部","items":[{"rid":"x1","title":"見出し"},"not an item"]}]})");
    // The source template is unknown, so no title key is read and item_name stays empty. The
    // string in the items array is dropped.
    auto copy = buildSkeletonCopy(foreign, SlotKey::Requirements, *findTemplate("basic_design"), SlotKey::BasicDesign);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(copy->document["groups"][0]["major_category"].str(), "外部");
    ASSERT_EQ(copy->document["groups"][0]["items"].size(), 1u);
    EXPECT_EQ(copy->document["groups"][0]["items"][0]["item_name"].str(), "");
    // The link to the source rid is still made, because the slots are downstream.
    EXPECT_EQ(copy->document["groups"][0]["items"][0]["links"], json(R"(["x1"])"));

    // A target that is not a catalogue template fails with loading's message.
    auto refused = buildSkeletonCopy(requirements(), SlotKey::Requirements, json(R"({"template_id":"nope"})"),
                                     SlotKey::BasicDesign);
    ASSERT_FALSE(refused.ok());
    // The same message that loading gives for an unknown template_id.
    EXPECT_EQ(refused.error().message, "このファイルには追加モジュールが必要です（template_id: nope）。");
}

// Any item whose review is not exactly OK is listed, so "ok" and " OK" are listed too. The review
// value sets the mark: the hold value gives Hold, 却下 and NG give Active, and anything else gives
// None. Numbers follow category-seq: group 1, item 2 is "1-2". The child group comes after the six
// items, so its first item is "1-7-1".
TEST(IncompleteEntries, EveryItemNotReviewedOkWithItsMark) {
    const Value doc = loaded(R"({"template_id":"requirements_doc","groups":[
        {"major_category":"A","no_format":"category-seq","items":[
            {"rid":"1","title":"済","review":"OK"},
            {"rid":"2","title":"保留中","review":"保留","priority":"低"},
            {"rid":"3","title":"却下","review":"却下"},
            {"rid":"4","title":"","review":"","priority":"高"},
            {"rid":"5","title":"小文字","review":"ok"},
            {"rid":"6","title":"空白","review":" OK"}],
         "children":[{"major_category":"子","no_format":"category-seq","items":[{"rid":"7","title":"子項目","review":"NG"}]}]}]})");
    const auto entries = incompleteEntries(doc, *findTemplate("requirements_doc"));
    const std::vector<IncompleteEntry> expected = {
        {Address::item(0, std::nullopt, 1), "1-2", "保留中", "保留", MarkClass::Hold},
        {Address::item(0, std::nullopt, 2), "1-3", "却下", "却下", MarkClass::Active},
        {Address::item(0, std::nullopt, 3), "1-4", "", "", MarkClass::None},  // priority 高 is never used
        {Address::item(0, std::nullopt, 4), "1-5", "小文字", "ok", MarkClass::None},
        {Address::item(0, std::nullopt, 5), "1-6", "空白", " OK", MarkClass::None},
        {Address::item(0, 0, 0), "1-7-1", "子項目", "NG", MarkClass::Active},
    };
    // Entries come in document order, with a child group's items after its parent's own items.
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(incompleteCount(doc, *findTemplate("requirements_doc")), expected.size());

    // The same entries one at a time, from their places.
    const auto places = incompletePlaces(doc, *findTemplate("requirements_doc"));
    ASSERT_EQ(places.size(), expected.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(incompleteEntryAt(doc, *findTemplate("requirements_doc"), places[i]), expected[i]) << i;
}

TEST(IncompleteEntries, TitleKeysAndTemplatesWithoutReview) {
    // A copy of the shared fixture, taken by value.
    const Value basic = basicDesign();
    const auto entries = incompleteEntries(basic, *findTemplate("basic_design"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "認証方式");  // item_name is the title of the design templates
    // The NG review gives the Active mark.
    EXPECT_EQ(entries[0].mk, MarkClass::Active);

    const Value tracker = loaded(R"({"template_id":"issue_tracker_simple","groups":[
        {"major_category":"A","items":[{"rid":"1","title":"課題","result":"対応中"}]}]})");
    // The issue tracker template has no review, so no item is incomplete. This holds even for an
    // item whose result is still open.
    EXPECT_TRUE(incompleteEntries(tracker, *findTemplate("issue_tracker_simple")).empty());
    EXPECT_EQ(incompleteCount(tracker, *findTemplate("issue_tracker_simple")), 0u);
    EXPECT_TRUE(incompletePlaces(tracker, *findTemplate("issue_tracker_simple")).empty());
    EXPECT_TRUE(incompleteEntries(loaded(R"({"template_id":"detail_design","groups":[]})"),
                                  *findTemplate("detail_design"))
                    .empty());
}

}  // namespace
}  // namespace quild
