/*
 * Tests impact analysis over a project of trace-linked records, and the creation of impact issues
 * in an issue tracker document. A helper builds projects of one group per slot from short item
 * specs; analyzeImpact then runs from an origin rid and is checked for the order of affected
 * records, each one's predecessor and depth, the path texts and excerpts, and warnings about
 * repeated rids and broken links, which TraceLinks also lists as problems. Affected records are
 * those whose links lead back to the origin, found breadth first. The second part checks
 * addImpactIssue, which creates, finds or flags one issue per origin and target, with the title
 * and message helpers around it.
 */
#include "core/trace/impact_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/trace/impact_issues.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;
using Rids = std::vector<std::string>;

// A project of three design documents written as one group per slot: each item is "rid" or
// "rid<links" with comma-separated links ("b1<r1,r2"); numbers are "1-1", "1-2" ... per slot.
Value project(std::vector<std::string> req, std::vector<std::string> basic, std::vector<std::string> detail) {
    // Builds one slot's document as a single group holding the items in the order given.
    auto document = [](const std::vector<std::string>& items) {
        std::vector<Value> list;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string& spec = items[i];
            // Without '<' cut is npos, so substr(0, cut) yields the whole spec as the rid.
            const std::size_t cut = spec.find('<');
            // Numbers follow position: the third item is "1-3".
            Value item = Value::object({{"rid", spec.substr(0, cut)},
                                        {"no", "1-" + std::to_string(i + 1)},
                                        {"title", "件名" + spec.substr(0, cut)}});
            if (cut != std::string::npos) {
                std::vector<Value> links;
                // Runs while at <= size: for "b1<r1,r2" it takes "r1" at 3..5 and "r2" at 6..8,
                // then at becomes 9 and stops; a spec ending in '<' or ',' yields one empty link.
                for (std::size_t at = cut + 1; at <= spec.size();) {
                    const std::size_t end = std::min(spec.find(',', at), spec.size());
                    links.emplace_back(spec.substr(at, end - at));
                    at = end + 1;
                }
                item = item.set("links", Value::array(std::move(links)));
            }
            list.push_back(item);
        }
        return Value::object({{"groups", Value::array({Value::object({{"items", Value::array(std::move(list))}})})}});
    };
    // One document for each of the three slots, under the keys the analysis reads.
    return Value::object({{"documents", Value::object({{"requirements", document(req)},
                                                       {"basic_design", document(basic)},
                                                       {"detail_design", document(detail)}})}});
}

// Sets rid, slot, number and label, leaving every other field at its default.
RecordRef ref(const char* rid, SlotKey slot, const char* no, const char* label) {
    RecordRef r;
    r.rid = rid;
    r.docKey = slot;
    r.no = no;
    r.label = label;
    return r;
}

// Keeps the order of result.affected, which the tests compare exactly.
Rids affectedRids(const ImpactResult& result) {
    Rids rids;
    for (const RecordRef& r : result.affected) rids.push_back(r.rid);
    return rids;
}

TEST(ImpactAnalysis, BreadthFirstWithFirstPaths) {
    struct Case {
        const char* name;
        Value project;
        const char* origin;
        Rids affected;
        std::vector<Rids> paths;
    };
    // The cases cover breadth-first order, a record reached twice listed once by its first path,
    // no walk upstream, cycles and self links, and an origin nothing links to.
    const Case cases[] = {
        {"two-by-two fan-out",
         project({"r1"}, {"b1<r1", "b2<r1"}, {"d1<b1", "d2<b2"}),
         "r1",
         {"b1", "b2", "d1", "d2"},
         {{"r1", "b1"}, {"r1", "b2"}, {"r1", "b1", "d1"}, {"r1", "b2", "d2"}}},
        {"a detail record linked both ways is listed once, after the basic records",
         project({"r1"}, {"b1<r1", "b2<r1"}, {"d1<b1,r1"}),
         "r1",
         {"b1", "b2", "d1"},
         {{"r1", "b1"}, {"r1", "b2"}, {"r1", "d1"}}},
        {"from basic design never reaches upstream",
         project({"r1"}, {"b1<r1"}, {"d1<b1"}),
         "b1",
         {"d1"},
         {{"b1", "d1"}}},
        {"a cycle and a self link end",
         project({"r1<b1"}, {"b1<r1,b1"}, {"d1<b1"}),
         "r1",
         {"b1", "d1"},
         {{"r1", "b1"}, {"r1", "b1", "d1"}}},
        {"nothing links to the origin", project({"r1", "r2"}, {"b1<r1"}, {}), "r2", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImpactResult result = analyzeImpact(c.project, c.origin);
        ASSERT_TRUE(result.origin);
        EXPECT_EQ(result.origin->rid, c.origin);
        EXPECT_EQ(affectedRids(result), c.affected);
        // reachedFrom has one entry per affected record, so it has as many entries as there are
        // paths.
        ASSERT_EQ(result.reachedFrom.size(), c.paths.size());
        for (std::size_t i = 0; i < c.paths.size(); ++i) EXPECT_EQ(result.path(i), c.paths[i]) << i;
        EXPECT_TRUE(result.warnings.empty());
    }
}

TEST(ImpactAnalysis, AffectedRecordsCarryTheirPlaceAndPathText) {
    // b0 exists only to push b1 to number "1-2" and item index 1.
    const ImpactResult result = analyzeImpact(project({"r1"}, {"b0", "b1<r1"}, {"d1<b1"}), "r1");
    ASSERT_EQ(result.affected.size(), 2u);
    EXPECT_EQ(result.affected[0],
              (RecordRef{"b1", SlotKey::BasicDesign, "1-2", "件名b1", Address::item(0, std::nullopt, 1)}));
    EXPECT_EQ(result.pathText(0), "要件定義 1-1 → 基本設計 1-2");
    EXPECT_EQ(result.pathText(1), "要件定義 1-1 → 基本設計 1-2 → 詳細設計 1-1");
    // Positions are zero-based and padded to three digits; 999 becomes IMP-1000 with no padding
    // cut.
    EXPECT_EQ(impactRef(0), "IMP-001");
    EXPECT_EQ(impactRef(11), "IMP-012");
    EXPECT_EQ(impactRef(999), "IMP-1000");
}

TEST(ImpactAnalysis, ARecordIsNamedTheSameWayInPathsAndWarnings) {
    // A record without a number is named by its label, never by its document's name alone, and
    // no text ends in a space.
    struct Case {
        const char* no;
        const char* label;
        const char* place;
        const char* step;
    };
    // Without a label the place uses 「（無題）」; a path step uses the number when there is one,
    // otherwise the quoted label.
    const Case cases[] = {
        {"1-2", "認証方式", "基本設計 1-2「認証方式」", "基本設計 1-2"},
        {"", "認証方式", "基本設計「認証方式」", "基本設計「認証方式」"},
        {"", "", "基本設計「（無題）」", "基本設計「（無題）」"},
        {"1-2", "", "基本設計 1-2「（無題）」", "基本設計 1-2"},
    };
    for (const Case& c : cases) {
        const RecordRef record = ref("b", SlotKey::BasicDesign, c.no, c.label);
        EXPECT_EQ(recordPlaceText(record), c.place) << c.no << c.label;
        EXPECT_EQ(pathStepText(record), c.step) << c.no << c.label;
    }

    Value p = project({"r1"}, {"b1<r1"}, {"d1<b1"});
    // Replaces the detail document with d1, which has no number and links to a missing rid "gone".
    p = p.set("documents", p["documents"].set("detail_design",
                                              json(R"({"groups":[{"items":[{"rid":"d1","title":"照合","links":["b1","gone"]}]}]})")));
    const ImpactResult result = analyzeImpact(p, "r1");
    EXPECT_EQ(result.pathText(1), "要件定義 1-1 → 基本設計 1-1 → 詳細設計「照合」");
    EXPECT_EQ(result.warnings, Rids{"リンク切れ: レコード d1 が参照する上流 gone は存在しません — 詳細設計「照合」"});
}

// Each b_i links b_(i-1), so the last record is the end of a chain 9,999 links long.
TEST(ImpactAnalysis, ALongChainKeepsEachPathShortAndItsPredecessor) {
    // r1 ← b1 ← b2 ← … ← b9999: the last record is 9,999 links from the origin.
    constexpr std::size_t kChain = 9999;
    std::vector<std::string> basic;
    basic.reserve(kChain);
    basic.push_back("b1<r1");
    for (std::size_t i = 2; i <= kChain; ++i) basic.push_back("b" + std::to_string(i) + "<b" + std::to_string(i - 1));
    const ImpactResult result = analyzeImpact(project({"r1"}, basic, {}), "r1");
    ASSERT_EQ(result.affected.size(), kChain);
    const std::size_t last = kChain - 1;
    // Depth counts links from the origin; reachedFrom holds the predecessor's position, or
    // kFromOrigin for a record linked straight to the origin.
    EXPECT_EQ(result.depth[last], kChain);
    EXPECT_EQ(result.reachedFrom[last], last - 1);
    EXPECT_EQ(result.reachedFrom[0], ImpactResult::kFromOrigin);
    // Path steps include the origin: 9,999 records plus r1 gives 10000.
    EXPECT_EQ(result.pathSteps(last), 10000u);

    struct Case {
        std::size_t position;
        std::string text;
    };
    // Up to twelve steps are shown whole; position 11 has thirteen steps, so six are shown and 13
    // - 6 = 7 are left out, and the last path leaves out 10000 - 6 = 9,994.
    const Case texts[] = {
        {0, "要件定義 1-1 → 基本設計 1-1"},
        // Twelve steps: whole.
        {10, "要件定義 1-1 → 基本設計 1-1 → 基本設計 1-2 → 基本設計 1-3 → 基本設計 1-4 → 基本設計 1-5 → "
             "基本設計 1-6 → 基本設計 1-7 → 基本設計 1-8 → 基本設計 1-9 → 基本設計 1-10 → 基本設計 1-11"},
        // Thirteen: the first and last three.
        {11, "要件定義 1-1 → 基本設計 1-1 → 基本設計 1-2 → … 7 件 … → 基本設計 1-10 → 基本設計 1-11 → 基本設計 1-12"},
        {last, "要件定義 1-1 → 基本設計 1-1 → 基本設計 1-2 → … 9,994 件 … → 基本設計 1-9997 → 基本設計 1-9998 → "
               "基本設計 1-9999"},
    };
    for (const Case& c : texts) EXPECT_EQ(result.pathText(c.position), c.text) << c.position;

    // The JSON limits: whole up to 64 steps, else the first and last 32.
    const PathExcerpt whole = result.pathExcerpt(62, ImpactResult::kJsonPathSteps, ImpactResult::kJsonPathKeep);
    EXPECT_EQ(whole.head.size(), 64u);
    EXPECT_EQ(whole.leftOut, 0u);
    EXPECT_TRUE(whole.tail.empty());
    const PathExcerpt cut = result.pathExcerpt(last, ImpactResult::kJsonPathSteps, ImpactResult::kJsonPathKeep);
    // Beyond the limit head keeps r1 and b1 to b31, and tail keeps b9968 to b9999, 32 steps each.
    ASSERT_EQ(cut.head.size(), 32u);
    ASSERT_EQ(cut.tail.size(), 32u);
    EXPECT_EQ(cut.leftOut, 10000u - 64u);
    EXPECT_EQ(cut.head.front()->rid, "r1");
    EXPECT_EQ(cut.head.back()->rid, "b31");
    EXPECT_EQ(cut.tail.front()->rid, "b9968");
    EXPECT_EQ(cut.tail.back()->rid, "b9999");
    EXPECT_EQ(result.path(last).size(), 10000u);  // whole when asked for
    // groupedCount puts commas between groups of three digits.
    EXPECT_EQ(groupedCount(1234567), "1,234,567");
    EXPECT_EQ(groupedCount(999), "999");
}

TEST(ImpactAnalysis, WarningsCoverTheWholeProjectInOrder) {
    // r9 was deleted; b2 repeats b1's rid (and its link still counts for b1); d1's link entries
    // that are not non-empty text are ignored.
    Value p = project({"r1"}, {"b1<r9", "b1<r1", "b3<r9,r1"}, {});
    // d1 links b3 plus the ignored entries 7, "" and null.
    p = p.set(
        "documents",
        p["documents"].set("detail_design", json(R"({"groups":[{"items":[{"rid":"d1","links":["b3",7,"",null]}]}]})")));

    const ImpactResult fromR1 = analyzeImpact(p, "r1");
    // Each names its records by document, number and label, as they are found in the documents.
    const Rids warnings = {
        "重複した rid を検出しました（影響分析が不正確になる可能性）: b1 — 基本設計 1-2「件名b1」"
        "（最初のレコード: 基本設計 1-1「件名b1」）",
        "リンク切れ: レコード b1 が参照する上流 r9 は存在しません — 基本設計 1-1「件名b1」",
        "リンク切れ: レコード b3 が参照する上流 r9 は存在しません — 基本設計 1-3「件名b3」",
    };
    EXPECT_EQ(fromR1.warnings, warnings);
    // b1 is reached through the second b1's link to r1, and d1 through b3.
    EXPECT_EQ(affectedRids(fromR1), (Rids{"b1", "b3", "d1"}));
    EXPECT_EQ(fromR1.affected[0].at.ii, 0u);  // the repeated rid resolves to its first record

    // Any origin reports them; a missing origin adds its own warning and finds nothing.
    EXPECT_EQ(analyzeImpact(p, "d1").warnings, warnings);
    const ImpactResult missing = analyzeImpact(p, "r9");
    EXPECT_FALSE(missing.origin);
    EXPECT_TRUE(missing.affected.empty());
    // The three project warnings plus one for the missing origin.
    ASSERT_EQ(missing.warnings.size(), 4u);
    EXPECT_EQ(missing.warnings.back(), "起点レコード rid=r9 が見つかりません");

    // The problems name the record and its slot.
    const TraceLinks links(p);
    // problems()[0] is the repeated rid at item index 1, and problems()[2] is b3's broken link to
    // r9.
    ASSERT_EQ(links.problems().size(), 3u);
    EXPECT_EQ(links.problems()[0].kind, LinkProblemKind::DuplicateRid);
    EXPECT_EQ(links.problems()[0].record.at.ii, 1u);
    EXPECT_EQ(links.problems()[2].record.docKey, SlotKey::BasicDesign);
    EXPECT_EQ(links.problems()[2].record.no, "1-3");
    EXPECT_EQ(links.problems()[2].upstream, "r9");
}

TEST(ImpactAnalysis, DeletingALinkedRequirementBreaksEachLinkOnce) {
    // Before the deletion every link resolves, so there are no problems.
    const Value before = project({"r1", "r2"}, {"b1<r1", "b2<r2,r1"}, {"d1<b1"});
    EXPECT_TRUE(TraceLinks(before).problems().empty());
    const Value after = project({"r2"}, {"b1<r1", "b2<r2,r1"}, {"d1<b1"});
    // With r1 gone, b1 and b2 each get one broken-link warning; from r2 only b2 is affected.
    const ImpactResult result = analyzeImpact(after, "r2");
    EXPECT_EQ(result.warnings, (Rids{"リンク切れ: レコード b1 が参照する上流 r1 は存在しません — 基本設計 1-1「件名b1」",
                                     "リンク切れ: レコード b2 が参照する上流 r1 は存在しません — 基本設計 1-2「件名b2」"}));
    EXPECT_EQ(affectedRids(result), Rids{"b2"});
}

TEST(LinkRows, TextOfARecordRow) {
    struct Case {
        const char* no;
        const char* label;
        const char* text;
    } cases[] = {{"1-1", "ログイン", "1-1  ログイン"},
                 {"", "ログイン", "—  ログイン"},
                 {"1-1", "", "1-1"},
                 {"", "", "（無題）"}};
    // Number and label are joined by two spaces; an em dash stands in for a missing number, and
    // （無題） for a record with neither.
    for (const Case& c : cases) EXPECT_EQ(linkRowText(ref("r", SlotKey::Requirements, c.no, c.label)), c.text);
}

// ---- impact issues --------------------------------------------------------------------------

TEST(ImpactIssues, TitleAndStatusField) {
    const RecordRef origin = ref("r1", SlotKey::Requirements, "1-1", "ログイン機能");
    const RecordRef target = ref("b1", SlotKey::BasicDesign, "2-3", "認証方式");
    // The title quotes the origin's number and label, or its rid when the origin is not given.
    EXPECT_EQ(impactIssueTitle(origin, "r1", target), "[影響] 要件「1-1 ログイン機能」変更 → 基本設計 2-3 認証方式");
    EXPECT_EQ(impactIssueTitle(std::nullopt, "r1", target), "[影響] 要件「r1」変更 → 基本設計 2-3 認証方式");
    // Ideographic and ASCII spaces around the label are trimmed; a target with no number or label
    // is named by its slot alone.
    EXPECT_EQ(impactIssueTitle(ref("r1", SlotKey::BasicDesign, "", "\u3000方式 "), "r1",
                               ref("d1", SlotKey::DetailDesign, "", "")),
              "[影響] 要件「方式」変更 → 詳細設計");

    // Only the full tracker template uses "status"; any other template, or none, uses "result".
    EXPECT_EQ(impactStatusField(json(R"({"template_id":"issue_tracker_full"})")), "status");
    EXPECT_EQ(impactStatusField(json(R"({"template_id":"issue_tracker_simple"})")), "result");
    EXPECT_EQ(impactStatusField(json(R"({})")), "result");
}

TEST(ImpactIssues, CreatedThenExistsThenFlaggedOnceCompleted) {
    for (const char* field : {"result", "status"}) {
        SCOPED_TRACE(field);
        const Value empty = json(R"({"template_id":"t","groups":[{"major_category":"定例","no_format":"numeric",
                                     "items":[{"rid":"x","no":"9"}]}]})");
        // Creating appends a numeric 影響波及 group after the existing one, with an issue numbered "1"
        // and a generated 36-character rid.
        ImpactIssueChange first = addImpactIssue(empty, "r1", "b1", "件名", field);
        ASSERT_EQ(first.action, ImpactIssueAction::Created);
        const Value& group = first.document["groups"][1];
        EXPECT_EQ(group, json(std::string(R"({"major_category":"影響波及","no_format":"numeric","short_name":"",
                                             "group_meta":{},"items":[{"rid":")") +
                              std::string(group["items"][0]["rid"].str()) + R"(","no":"1","title":"件名",")" + field +
                              R"(":"影響あり","impact_origin":"r1","impact_target":"b1"}]})"));
        EXPECT_EQ(group["items"][0]["rid"].str().size(), 36u);
        // The existing group is shared, not rebuilt.
        EXPECT_TRUE(same(first.document["groups"][0], empty["groups"][0]));

        // Adding the same origin and target again finds the issue and returns the document
        // unchanged.
        ImpactIssueChange again = addImpactIssue(first.document, "r1", "b1", "件名", field);
        EXPECT_EQ(again.action, ImpactIssueAction::Exists);
        EXPECT_TRUE(same(again.document, first.document));

        // Completed: flagged once, nothing else changes; then it exists.
        const Value& issue = group["items"][0];
        const Value done = first.document.set(
            "groups", first.document["groups"].setAt(1, group.set("items", Value::array({issue.set(field, "完了")}))));
        // A completed issue gets impact_recurred set to true and nothing else; a later add then
        // reports Exists.
        ImpactIssueChange flagged = addImpactIssue(done, "r1", "b1", "件名", field);
        EXPECT_EQ(flagged.action, ImpactIssueAction::Flagged);
        EXPECT_EQ(flagged.document["groups"][1]["items"][0], issue.set(field, "完了").set("impact_recurred", true));
        EXPECT_EQ(addImpactIssue(flagged.document, "r1", "b1", "件名", field).action, ImpactIssueAction::Exists);

        // Reopened by the user after the flag: still the one issue, the flag stays.
        const Value& flaggedGroup = flagged.document["groups"][1];
        const Value reopened = flagged.document.set(
            "groups", flagged.document["groups"].setAt(
                          1, flaggedGroup.set("items", flaggedGroup["items"].setAt(
                                                           0, flaggedGroup["items"][0].set(field, "対応中")))));
        // Once flagged, any other status is left alone, and the document stays identical.
        ImpactIssueChange onReopened = addImpactIssue(reopened, "r1", "b1", "件名", field);
        EXPECT_EQ(onReopened.action, ImpactIssueAction::Exists);
        EXPECT_TRUE(same(onReopened.document, reopened));
    }
    const std::tuple<ImpactIssueAction, const char*, const char*> texts[] = {
        {ImpactIssueAction::Created, "created", "課題管理表（影響波及）に課題を作成しました。"},
        {ImpactIssueAction::Flagged, "flagged", "完了済み課題に「再波及」フラグを立てました。"},
        {ImpactIssueAction::Exists, "exists", "この影響は既に課題化済みです（重複作成なし）。"}};
    for (const auto& [action, name, message] : texts) {
        EXPECT_EQ(impactIssueActionName(action), name);
        EXPECT_EQ(impactIssueMessage(action), message);
    }
}

TEST(ImpactIssues, OnlyTheImpactGroupsOwnItemsAreRenumbered) {
    // The separator of the document is "."; the impact group holds a stale number, a child group
    // and sits behind a group whose numbers are out of date too.
    const Value tracker = json(R"({"numbering_separator":".","groups":[
        {"major_category":"他","no_format":"numeric","items":[{"rid":"o","no":"7"}]},
        {"major_category":"影響波及","no_format":"category-seq","category_no":3,
         "items":[{"rid":"i1","no":"old","impact_origin":"r1","impact_target":"b2"}],
         "children":[{"no_format":"numeric","items":[{"rid":"c","no":"x","impact_origin":"r1","impact_target":"b3"}]}]}]})");
    // Only the impact group's own items are renumbered with its category number: the stale "old"
    // becomes 3-1 and the new issue 3-2.
    ImpactIssueChange change = addImpactIssue(tracker, "r1", "b1", "t", "result");
    ASSERT_EQ(change.action, ImpactIssueAction::Created);
    const Value& group = change.document["groups"][1];
    EXPECT_EQ(group["items"][0]["no"].str(), "3-1");
    EXPECT_EQ(group["items"][1]["no"].str(), "3-2");
    // Both the child groups and the other group's stale "7" are shared untouched.
    EXPECT_TRUE(same(group["children"], tracker["groups"][1]["children"]));
    EXPECT_TRUE(same(change.document["groups"][0], tracker["groups"][0]));

    // Issues in a child group and in a renamed group are still found.
    EXPECT_EQ(findImpactIssue(tracker, "r1", "b3"), Address::item(1, 0, 0));
    EXPECT_EQ(findImpactIssue(tracker, "r1", "b2"), Address::item(1, std::nullopt, 0));
    EXPECT_FALSE(findImpactIssue(tracker, "b2", "r1"));
    const Value renamed = tracker.set(
        "groups", tracker["groups"].setAt(1, tracker["groups"][1].set("major_category", "影響（旧）")));
    // In a renamed group the existing issue is still found, but a new issue goes into a fresh 影響波及
    // group appended at index 2 and numbered "1".
    EXPECT_EQ(addImpactIssue(renamed, "r1", "b2", "t", "result").action, ImpactIssueAction::Exists);
    ImpactIssueChange fresh = addImpactIssue(renamed, "r1", "b9", "t", "result");
    ASSERT_EQ(fresh.document["groups"].size(), 3u);
    EXPECT_EQ(fresh.document["groups"][2]["major_category"].str(), "影響波及");
    EXPECT_EQ(fresh.document["groups"][2]["items"][0]["no"].str(), "1");
}

}  // namespace
}  // namespace quild
