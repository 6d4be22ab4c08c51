/*
 * Tests the comparison of two loaded documents and of two projects. Each document case edits the
 * JSON text of a base document, loads both sides without assigning record ids, diffs them, and
 * checks the one-line-per-change text rendering, the structured change values or the JSON form.
 * Project cases compare slot by slot, including slots on only one side and slots whose stored
 * entry cannot be read. The word diff cases check which spans of a text come back marked as
 * changed, including the fallback for texts too long to compare word by word.
 */
#include "core/compare/document_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compare/diff_text.h"
#include "core/compare/word_diff.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/project/project.h"
#include "tests/core/json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// Two groups of a requirements document; every kind of content once.
constexpr std::string_view kBase = R"({"template_id": "requirements_doc", "report_title": "勤怠",
 "doc_meta": {"タイトル": "勤怠"}, "groups": [
 {"major_category": "機能要件", "no_format": "category-seq", "items": [
  {"rid": "r1", "title": "打刻", "content": "c1", "links": ["u1"]},
  {"rid": "r2", "title": "休暇申請", "content": "c2",
   "tables": [{"table_name": "種別", "columns": [{"label": "種別"}, {"label": "単位"}], "rows": [["有給", "半日"]]}],
   "figures": [{"caption": "画面", "mime": "image/png", "data": "AAAA"}]},
  {"rid": "r3", "title": "残業申請", "content": "c3"}]},
 {"major_category": "帳票", "no_format": "category-seq", "items": [
  {"rid": "r4", "title": "月次", "content": "c4"}]}]})";

// The text with each `from` replaced by its `to` (each must occur exactly once).
std::string edited(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
    // Edits apply in order, each to the text left by the ones before, so a later `from` must match
    // the already edited text rather than kBase.
    for (const auto& [from, to] : edits) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // Searching again from one past the match fails the test when `from` occurs twice, so a
        // replacement can never land on an unintended copy.
        EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
        // A missing `from` is reported by the EXPECT above and leaves the text as it was, so the
        // remaining edits still run.
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

Value loaded(std::string_view text) {
    // Record ids are not assigned, so records whose rid was stripped stay without one; the tests
    // that compare records by place depend on this.
    return loadDocument(json(text), LoadOptions{.assignRecordIds = false}).value().document;
}

std::string textDiff(std::string_view before, std::string_view after) {
    // Wraps the single document diff in a Diff whose second member is empty, so diffText renders
    // only the lines of this one document.
    return diffText(Diff{{diffDocuments(loaded(before), loaded(after))}, {}});
}

struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string text;
};

// Each case applies its edits to kBase and expects exactly the rendered text; an empty string
// means no difference. For example, inserting r0 before r1 shifts the numbers of the later
// records, yet the only line is "+ 1-1 新規", so records are paired by rid rather than by position.
// Turning links ["u1"] into ["u1", "u1"] gives no line at all.
TEST(DocumentDiff, EveryKindOfChangeGivesItsLine) {
    const std::vector<Case> cases = {
        {"nothing", {}, ""},
        {"field", {{R"("content": "c2")", R"("content": "c2 改")"}}, "~ 1-2 休暇申請: content\n"},
        {"title and field", {{R"("title": "打刻", "content": "c1")", R"("title": "出勤打刻", "content": "c1'")"}},
         "~ 1-1 出勤打刻: title\n~ 1-1 出勤打刻: content\n"},
        {"added above: the later numbers change, nothing else",
         {{R"({"rid": "r1")", R"({"rid": "r0", "title": "新規"}, {"rid": "r1")"}}, "+ 1-1 新規\n"},
        {"removed above: no move, no change", {{R"({"rid": "r1", "title": "打刻", "content": "c1", "links": ["u1"]},)", ""}},
         "- 1-1 打刻\n"},
        {"moved to another group",
         {{R"(,
  {"rid": "r3", "title": "残業申請", "content": "c3"}]})", "]}"},
          {R"("items": [
  {"rid": "r4")", R"("items": [{"rid": "r3", "title": "残業申請", "content": "c3"},
  {"rid": "r4")"}},
         "→ 1-3 → 2-1 残業申請\n"},
        {"moved within its group: only the one taken out of order",
         {{R"({"rid": "r1", "title": "打刻", "content": "c1", "links": ["u1"]},)", ""},
          {R"("content": "c3"})", R"("content": "c3"}, {"rid": "r1", "title": "打刻", "content": "c1", "links": ["u1"]})"}},
         "→ 1-1 → 1-3 打刻\n"},
        {"table cells, name and headings",
         {{R"("table_name": "種別", "columns": [{"label": "種別"})", R"("table_name": "休暇種別", "columns": [{"label": "区分"})"},
          {R"(["有給", "半日"])", R"(["有給", "1日"])"}},
         "~ 1-2 休暇申請: table 1-1 休暇種別: name, headings, cells\n"},
        {"table added", {{R"("content": "c3")", R"("content": "c3", "tables": [{"table_name": "t", "rows": []}])"}},
         "~ 1-3 残業申請: table 1-2 t: added\n"},
        {"figure caption and image", {{R"("caption": "画面", "mime": "image/png", "data": "AAAA")",
                                       R"("caption": "画面例", "mime": "image/png", "data": "BBBB")"}},
         "~ 1-2 休暇申請: figure 1-1 画面例: caption, image\n"},
        {"links", {{R"("links": ["u1"])", R"("links": ["u2", "u3"])"}}, "~ 1-1 打刻: links +u2 +u3 -u1\n"},
        {"link order alone", {{R"("links": ["u1"])", R"("links": ["u1", "u1"])"}}, ""},
        {"group name and numbering format",
         {{R"("major_category": "帳票", "no_format": "category-seq")", R"("major_category": "出力帳票", "no_format": "seq")"}},
         "# 出力帳票: name\n# 出力帳票: no_format\n"},  // "seq" numbers no group
        {"group added", {{R"(]}]})", R"(]}, {"major_category": "連携", "items": []}]})"}}, "# 3 連携: added\n"},
        {"document information",
         {{R"("report_title": "勤怠",)", R"("report_title": "勤怠管理",)"}, {R"({"タイトル": "勤怠"})", R"({"タイトル": "勤怠管理"})"}},
         "* report_title\n* タイトル\n"},
    };
    // The case name is streamed into the failure message so a mismatch shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(textDiff(kBase, edited(std::string(kBase), c.edits)), c.text) << c.name;
}

TEST(DocumentDiff, ChangesCarryTheirValues) {
    const std::string after = edited(std::string(kBase), {{R"("content": "c2")", R"("content": "c2 改")"},
                                                           {R"(["有給", "半日"])", R"(["有給", "1日"])"}});
    const DocumentDiff diff = diffDocuments(loaded(kBase), loaded(after));
    ASSERT_EQ(diff.changed.size(), 1u);
    const RecordChange& change = diff.changed[0];
    // The address names group 0, its own items rather than a child group (nullopt), and index 1,
    // which is the second item.
    EXPECT_EQ(change.record, (DiffRef{"r2", "1-2", "休暇申請", Address::item(0, std::nullopt, 1)}));
    EXPECT_EQ(change.fields, (std::vector<TextChange>{{"content", "c2", "c2 改"}}));
    ASSERT_EQ(change.tables.size(), 1u);
    // The cell change reads as row 0, column 1, old value, new value; the content change above is
    // key, old, new.
    EXPECT_EQ(change.tables[0].cells, (std::vector<CellChange>{{0, 1, "半日", "1日"}}));
}

// With all four rids removed, records are paired by their place. Appending 年次 after 月次 shows as "+
// 2-2", and the edit of c3 as a change at 1-3.
TEST(DocumentDiff, RecordsWithoutRidsAreComparedByPlace) {
    std::string before(kBase);
    for (const char* rid : {R"("rid": "r1", )", R"("rid": "r2", )", R"("rid": "r3", )", R"("rid": "r4", )"})
        before = edited(before, {{rid, ""}});
    const std::string after = edited(before, {{R"("content": "c3")", R"("content": "c3 改")"},
                                              {R"("content": "c4"})", R"("content": "c4"}, {"title": "年次"})"}});
    // The added line comes before the changed line even though the change lies in an earlier
    // group, so lines are ordered by kind first.
    EXPECT_EQ(textDiff(before, after), "+ 2-2 年次\n~ 1-3 残業申請: content\n");
}

TEST(DocumentDiff, JsonCarriesEveryCategory) {
    const std::string after = edited(std::string(kBase), {{R"("content": "c2")", R"("content": "c2 改")"},
                                                           {R"("links": ["u1"])", R"("links": ["u2"])"}});
    // The diff is converted to JSON; every category key must be present as an array, even when it
    // has no entries.
    const Value out = diffJson(Diff{{diffDocuments(loaded(kBase), loaded(after))}, {}});
    const Value& document = json::at(out, {"documents", "document"});
    for (std::string_view key : {"added", "removed", "changed", "moved", "groups", "info"})
        EXPECT_TRUE(document[key].isArray()) << key;
    // changed[1] is r2 and changed[0] is r1, following document order. Both sides go through
    // fileFormText, so only content matters, not formatting. The empty tables, figures and links
    // entries show that every change carries each section.
    EXPECT_EQ(json::fileFormText(document["changed"][1]), json::fileFormText(json(R"({"record": {"rid": "r2", "no": "1-2", "label": "休暇申請"},
        "fields": [{"key": "content", "old": "c2", "new": "c2 改"}], "tables": [], "figures": [],
        "links": {"added": [], "removed": []}})")));
    EXPECT_EQ(json::fileFormText(document["changed"][0]["links"]), json::fileFormText(json(R"({"added": ["u2"], "removed": ["u1"]})")));
}

// Before holds only a requirements slot; after holds only basic_design plus project_meta. The
// removed slot lists each of its records and groups as removed, the added slot gets "+" lines, and
// the project metadata gets its own "== project" section.
TEST(ProjectDiff, ASlotOnOneSideIsAddedOrRemovedWhole) {
    const std::string document(kBase);
    const Value before = readProject(json(R"({"schema": "orvikquild.project", "documents": {"requirements": )" + document + "}}"),
                                     LoadOptions{.assignRecordIds = false})
                             .project;
    const Value after =
        readProject(json(R"({"schema": "orvikquild.project", "project_meta": {"name": "p"}, "documents": {"basic_design": )" +
                         edited(document, {{"requirements_doc", "basic_design"}}) + "}}"),
                    LoadOptions{.assignRecordIds = false})
            .project;
    const Diff diff = diffProjects(before, after);
    const std::string text = diffText(diff);
    // Everything before the basic_design header is the requirements section, so that section is
    // rendered first and contains nothing else.
    EXPECT_EQ(text.substr(0, text.find("== basic_design")), "== requirements 要件定義\n- 1-1 打刻\n- 1-2 休暇申請\n- 1-3 残業申請\n- 2-1 月次\n"
                                                     "# 1 機能要件: removed\n# 2 帳票: removed\n");
    EXPECT_NE(text.find("== basic_design 基本設計\n+ "), std::string::npos);
    EXPECT_NE(text.find("== project\n* name\n"), std::string::npos);
    EXPECT_FALSE(diff.empty());
    // A project compared with itself gives an empty diff.
    EXPECT_TRUE(diffProjects(before, before).empty());
}

// The third and fourth arguments are the stored entries of slots. An unreadable slot is compared
// by its stored value: equal entries give an empty diff, while a changed "x" names the slot in
// unreadableChanged and renders a "!" line.
TEST(ProjectDiff, ASlotThatCannotBeReadIsComparedAsStored) {
    const Value project = readProject(json(R"({"schema": "orvikquild.project", "documents": {}})")).project;
    const Value stored = json(R"({"issue_tracker": {"template_id": "unknown", "x": 1}})");
    const Value edited = json(R"({"issue_tracker": {"template_id": "unknown", "x": 2}})");
    EXPECT_TRUE(diffProjects(project, project, stored, stored).empty());
    const Diff diff = diffProjects(project, project, stored, edited);
    EXPECT_EQ(diff.unreadableChanged, (std::vector<std::string>{"issue_tracker"}));
    EXPECT_EQ(diffText(diff), "! issue_tracker: 読み込めない文書の内容が変わっています\n");
}

// r1 is taken out of group 1 and appended to group 2, so the move goes from 1-1 to 2-2. Its
// recorded address is the new place, group 1, index 1.
TEST(DocumentDiff, AMoveNamesWhereTheRecordWasAndWhereItIs) {
    const std::string after = edited(std::string(kBase), {{R"({"rid": "r1", "title": "打刻", "content": "c1", "links": ["u1"]},)", ""},
                                                           {R"("content": "c4"})", R"("content": "c4"}, {"rid": "r1", "title": "打刻"})"}});
    const DocumentDiff diff = diffDocuments(loaded(kBase), loaded(after));
    ASSERT_EQ(diff.moved.size(), 1u);
    EXPECT_EQ(diff.moved[0].from, "1-1");
    EXPECT_EQ(diff.moved[0].to, "2-2");
    EXPECT_EQ(diff.moved[0].record.at, Address::item(1, std::nullopt, 1));
    // Its content changed too (the links and the text went): a change of its own.
    ASSERT_EQ(diff.changed.size(), 1u);
    EXPECT_EQ(diff.changed[0].record.no, "2-2");
}

// "[x]" marks a changed span.
std::string marked(const std::vector<TextSpan>& spans) {
    std::string out;
    // Changed spans are wrapped in brackets, so each case can state its expected marking as one
    // string.
    for (const TextSpan& span : spans) out += span.changed ? "[" + span.text + "]" : span.text;
    return out;
}

// A pure insertion leaves the before text unmarked and marks only the inserted span after. A
// replacement marks the differing span on both sides. A newline separates words like a space does.
TEST(WordDiff, MarksTheWordsThatChanged) {
    const struct {
        std::string before, after, markedBefore, markedAfter;
    } cases[] = {
        {"同じ", "同じ", "同じ", "同じ"},
        {"", "新しい", "", "[新しい]"},
        {"上長が承認できること。", "上長が承認・差戻しできること。", "上長が承認できること。", "上長が承認[・差戻し]できること。"},
        {"有給休暇を申請する", "特別休暇を申請する", "[有給]休暇を申請する", "[特別]休暇を申請する"},
        {"export to PDF now", "export to Word now", "export to [PDF] now", "export to [Word] now"},
        {"a\nb", "a\nc", "a\n[b]", "a\n[c]"},
    };
    for (const auto& c : cases) {
        const WordDiff diff = wordDiff(c.before, c.after);
        EXPECT_EQ(marked(diff.before), c.markedBefore) << c.before;
        EXPECT_EQ(marked(diff.after), c.markedAfter) << c.after;
    }
}

// Each of the 1500 repetitions adds "x", a space, "y" and a space. With input this long the diff
// falls back to keeping the common start and end and marking the whole middle as one changed span.
TEST(WordDiff, ATextTooLongToCompareWordByWordMarksItsMiddle) {
    // 6,000 words against 6,000: word by word, every "x" would be kept.
    std::string before = "始";
    std::string after = "始";
    for (int i = 0; i < 1500; ++i) before += "x y ", after += "x z ";
    before += "終", after += "終";
    const WordDiff diff = wordDiff(before, after);
    // Exactly three spans come back. The common start "始x " runs up to the first y/z difference,
    // and the common end " 終" starts just after the last one.
    ASSERT_EQ(diff.after.size(), 3u);
    EXPECT_TRUE(diff.after[1].changed);
    EXPECT_EQ(diff.after[0].text, "始x ");  // the common start and end stay unmarked
    EXPECT_EQ(diff.after[2].text, " 終");
}

}  // namespace
}  // namespace quild
