/*
 * Tests the review-rule helpers against the built-in catalogue templates and small hand-written
 * JSON items. The helpers split a template's item_fields into a title key, meta fields and body
 * fields, and find the key that holds a review verdict. They render any item value as text and map
 * review, priority and tracker status values onto MarkClass colour classes. Later tests combine
 * these: itemBarMark picks between the status mark and the review/priority mark by template, and
 * reviewCounts walks groups and their children. findTemplate's result is dereferenced directly, so
 * every id used here must be in the catalogue.
 */
#include "core/review/review_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

using Keys = std::vector<std::string>;

// One row per built-in template. Only the design and requirements templates have a review key; the
// procedure and both trackers give nullopt. The title key is never repeated in the meta or body
// lists.
TEST(ReviewRules, SplitFieldsAndReviewKeyOfTheBuiltInTemplates) {
    struct Case {
        const char* id;
        std::optional<std::string> review;
        std::string title;
        Keys meta, body;
    };
    const Case cases[] = {
        {"work_procedure", std::nullopt, "item_name", {"result", "verdict"}, {"procedure", "expected", "note"}},
        {"issue_tracker_simple",
         std::nullopt,
         "title",
         {"requester", "assignee", "due_date", "completed_date", "result"},
         {"response", "additional_question"}},
        {"issue_tracker_full",
         std::nullopt,
         "title",
         {"category", "status", "priority", "importance", "target", "phase", "created_date", "requester", "assignee",
          "due_date", "completed_date"},
         {"content", "response"}},
        {"requirements_doc", "review", "title", {"priority", "review"}, {"content", "acceptance", "note"}},
        {"basic_design", "review", "item_name", {"review"}, {"content", "rationale", "note"}},
        {"detail_design", "review", "item_name", {"review"}, {"content", "note"}},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the template id, since the expectations
        // themselves print no id.
        SCOPED_TRACE(c.id);
        const Value& templ = *findTemplate(c.id);
        const ItemFieldSplit split = splitItemFields(templ);
        EXPECT_EQ(split.titleKey, c.title);
        EXPECT_EQ(split.metaFields, c.meta);
        EXPECT_EQ(split.bodyFields, c.body);
        EXPECT_EQ(reviewFieldKey(templ), c.review);
    }
}

TEST(ReviewRules, TitleFallsBackToTheFirstFieldThatIsNotNo) {
    const Value templ = json(R"({"item_fields":[{"key":"no"},{"key":"summary"},{"key":"body","lines":3},
                                 {"key":"memo","widget":"textarea"},{"key":"one","lines":1}]})");
    const ItemFieldSplit split = splitItemFields(templ);
    EXPECT_EQ(split.titleKey, "summary");
    EXPECT_EQ(split.metaFields, Keys({"one"}));
    EXPECT_EQ(split.bodyFields, Keys({"body", "memo"}));
    // With only "no", or with no item_fields at all, there is no title key.
    EXPECT_EQ(splitItemFields(json(R"({"item_fields":[{"key":"no"}]})")).titleKey, std::nullopt);
    EXPECT_EQ(splitItemFields(json("{}")).titleKey, std::nullopt);
}

// Strings come back bare and numbers and booleans in their JSON spelling. Null and missing keys
// both give an empty string, and arrays give compact JSON text.
TEST(ReviewRules, FieldTextGivesTextFormsOfEveryKind) {
    const Value item = json(R"({"a":"x","n":12,"d":1.5,"b":true,"z":null,"l":[1,"y"]})");
    EXPECT_EQ(fieldText(item, "a"), "x");
    EXPECT_EQ(fieldText(item, "n"), "12");
    EXPECT_EQ(fieldText(item, "d"), "1.5");
    EXPECT_EQ(fieldText(item, "b"), "true");
    EXPECT_EQ(fieldText(item, "z"), "");
    EXPECT_EQ(fieldText(item, "absent"), "");
    EXPECT_EQ(fieldText(item, "l"), R"([1,"y"])");
}

// The review value decides first, matched case-sensitively after trimming: " OK" is Done, but "ok"
// matches nothing, so priority 中 decides and gives Hold. An empty or non-string review also falls
// to priority; "その他" maps to nothing, so the result is None. An item with neither key is None too.
TEST(ReviewRules, ItemStateMarkReadsReviewThenPriority) {
    struct Case {
        const char* item;
        MarkClass mark;
    };
    const Case cases[] = {
        {R"({"review":"","priority":"高"})", MarkClass::Active},
        {R"({"review":"OK","priority":"高"})", MarkClass::Done},
        {R"({"review":"NG"})", MarkClass::Active},
        {R"({"review":"却下"})", MarkClass::Active},
        {R"({"review":"保留"})", MarkClass::Hold},
        {R"({"review":"ok","priority":"中"})", MarkClass::Hold},
        {R"({"review":" OK","priority":"低"})", MarkClass::Done},
        {R"({"review":1,"priority":"その他"})", MarkClass::None},
        {R"({"result":"対応中"})", MarkClass::None},
    };
    for (const Case& c : cases) EXPECT_EQ(itemStateMark(json(c.item)), c.mark) << c.item;
}

// Exact-match table, with no trimming: "完了 " with its trailing space is None, unlike review
// values, which tolerate a leading space.
TEST(ReviewRules, IssueStatusMarkTable) {
    const std::pair<const char*, MarkClass> cases[] = {
        {"完了", MarkClass::Success}, {"受注", MarkClass::Success},   {"却下", MarkClass::Done},
        {"廃棄", MarkClass::Done},    {"対応中", MarkClass::Hold},    {"保留", MarkClass::Hold},
        {"提案中", MarkClass::Hold},  {"検討中", MarkClass::Hold},    {"見積", MarkClass::Hold},
        {"未対応", MarkClass::Active}, {"影響あり", MarkClass::Active}, {"初回連絡", MarkClass::Active},
        {"", MarkClass::None},        {"完了 ", MarkClass::None},
    };
    for (const auto& [value, mark] : cases) EXPECT_EQ(issueStatusMark(value), mark) << value;
}

// The same item under three templates: the simple tracker reads its "result" status column (対応中
// gives Hold), and the full tracker reads "status". requirements_doc has no status column, so with
// no review the priority 高 decides and gives Active.
TEST(ReviewRules, BarMarkUsesTheStatusColumnOnlyWhereTheTemplateHasOne) {
    const Value trackerItem = json(R"({"result":"対応中","priority":"高"})");
    EXPECT_EQ(itemBarMark(trackerItem, *findTemplate("issue_tracker_simple")), MarkClass::Hold);
    EXPECT_EQ(itemBarMark(json(R"({"status":"完了"})"), *findTemplate("issue_tracker_full")), MarkClass::Success);
    EXPECT_EQ(itemBarMark(trackerItem, *findTemplate("requirements_doc")), MarkClass::Active);
}

// The simple tracker has 4 columns, with its status "result" last. The full tracker has 5, with
// the status second. Widths are fixed pixel values per column, and a design template has no status
// columns.
TEST(ReviewRules, StatusColumnsOfTheTrackers) {
    const auto simple = statusColumns(*findTemplate("issue_tracker_simple"));
    ASSERT_EQ(simple.size(), 4u);
    EXPECT_EQ(simple[0].key, "requester");
    EXPECT_EQ(simple[0].widthPx(), 120);
    EXPECT_EQ(simple[2].widthPx(), 104);
    EXPECT_TRUE(simple[3].isStatus);
    EXPECT_EQ(simple[3].key, "result");
    const auto full = statusColumns(*findTemplate("issue_tracker_full"));
    ASSERT_EQ(full.size(), 5u);
    std::vector<int> widths;
    for (const auto& c : full) widths.push_back(c.widthPx());
    EXPECT_EQ(widths, (std::vector<int>{80, 96, 72, 112, 104}));
    EXPECT_TRUE(full[1].isStatus);
    EXPECT_TRUE(statusColumns(*findTemplate("basic_design")).empty());
}

// Counted recursively over groups and children: group 0 holds "OK", "ok" and a child's "OK", and
// group 1 holds one "OK". That gives total 4 and ok 3, because lowercase "ok" does not count.
TEST(ReviewRules, ReviewCountsAndAllReviewedOk) {
    const Value& basic = *findTemplate("basic_design");
    const Value doc = json(R"({"groups":[
        {"items":[{"review":"OK"},{"review":"ok"}],
         "children":[{"items":[{"review":"OK"}]},{"items":[]}]},
        {"items":[{"review":"OK"}]}]})");
    const ReviewCounts counts = reviewCounts(doc, basic);
    EXPECT_EQ(counts.key, "review");
    EXPECT_EQ(counts.ok, 3u);
    EXPECT_EQ(counts.total, 4u);

    const auto groups = doc["groups"].items();
    // groupAllItems includes the child groups' items: 2 own items plus 1 from the first child plus
    // 0 from the empty child gives 3.
    EXPECT_EQ(groupAllItems(groups[0]).size(), 3u);
    EXPECT_FALSE(allReviewedOk(groupAllItems(groups[0]), "review"));
    EXPECT_TRUE(allReviewedOk(groupAllItems(groups[1]), "review"));
    // An empty item list is not "all reviewed OK".
    EXPECT_FALSE(allReviewedOk({}, "review"));

    // The key comes from the template, so it is reported even when there are no items.
    const ReviewCounts empty = reviewCounts(json(R"({"groups":[]})"), basic);
    EXPECT_EQ(empty.total, 0u);
    EXPECT_EQ(empty.key, "review");
    for (const char* id : {"work_procedure", "issue_tracker_simple", "issue_tracker_full"})
        EXPECT_EQ(reviewCounts(doc, *findTemplate(id)).key, std::nullopt) << id;
}

}  // namespace
}  // namespace quild
