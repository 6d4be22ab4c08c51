#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/write.h"
#include "core/project/project.h"
#include "core/search/document_search.h"
#include "core/store/document_store.h"
#include "json_fixture.h"

namespace quild {
// Matches read as "offset+length" in a failure.
void PrintTo(const TextMatch& match, std::ostream* out) { *out << match.offset << "+" << match.length; }
}  // namespace quild

using namespace quild;

namespace {

// ---- the matching rule --------------------------------------------------------------------------

struct MatchCase {
    const char* text;
    const char* needle;
    bool caseSensitive;
    std::vector<TextMatch> matches;  // byte offsets and lengths in the text
};

const MatchCase kMatchCases[] = {
    {"出退勤の打刻", "打刻", false, {{12, 6}}},
    {"Login ログイン login", "LOGIN", false, {{0, 5}, {19, 5}}},
    {"Login ログイン login", "LOGIN", true, {}},
    {"Login ログイン login", "Login", true, {{0, 5}}},
    // Full-width letters and digits match their half-width forms, both ways, and within a word.
    {"ＡＰＩ連携", "api", false, {{0, 9}}},
    {"API連携", "ａｐｉ", false, {{0, 3}}},
    {"ＡＰＩ連携", "API", true, {{0, 9}}},
    {"ＡＰＩ連携", "api", true, {}},
    {"手順１２と12", "12", false, {{6, 6}, {15, 2}}},
    {"v1.2 と ｖ1.2", "V1.2", false, {{0, 4}, {9, 6}}},
    // Kana are no letters of either width: no folding between them.
    {"ｶﾀｶﾅ カタカナ", "カタカナ", false, {{13, 12}}},
    {"aaaa", "aa", false, {{0, 2}, {2, 2}}},
    // One character typed alone: another character ending in the same byte ("っ" and "監" both end
    // in A3) is no match, nor is the first half of a repeated start.
    {"っ監査っ監", "監", false, {{3, 3}, {12, 3}}},
    {"監監査と監査", "監査", false, {{3, 6}, {12, 6}}},
    {"監", "監査", false, {}},
    {"", "a", false, {}},
    {"abc", "", false, {}},
    // A stray byte is no character: it matches only itself and never hides a match after it.
    {"x\xff打刻", "打刻", false, {{2, 6}}},
    {"x\xff" "y", "\xff", false, {{1, 1}}},
};

class MatchRule : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchRule, FindsEachMatchAtItsBytes) {
    const MatchCase& c = GetParam();
    const TextMatcher matcher(c.needle, c.caseSensitive);
    std::vector<TextMatch> found;
    matcher.forEach(c.text, [&](const TextMatch& m) { found.push_back(m); });
    EXPECT_EQ(found, c.matches);
}

INSTANTIATE_TEST_SUITE_P(Texts, MatchRule, ::testing::ValuesIn(kMatchCases));

TEST(MatchRuleReplace, ReplacesEveryMatchWhateverItsWidth) {
    std::size_t replaced = 0;
    EXPECT_EQ(TextMatcher("ok").replaceAll("OK と ｏｋ と ok?", "済", replaced), "済 と 済 と 済?");
    EXPECT_EQ(replaced, 3u);
}

// ---- hits over a document -----------------------------------------------------------------------

// Every kind of text once: information, a group and its information, items with a table and a
// figure, a child group with an item of its own.
constexpr const char* kRequirements = R"({"template_id": "requirements_doc", "report_title": "勤怠 要件定義書",
  "doc_meta": {"タイトル": "勤怠", "概要": "打刻を一元管理する", "更新日": "2026-12-01"},
  "groups": [
   {"major_category": "打刻機能", "group_meta": {"概要": "ＰＣとスマホの打刻"},
    "items": [
     {"no": "1-1", "rid": "r-1-1", "title": "出退勤の打刻", "content": "一行目\nPC から打刻できる", "note": "ok",
      "tables": [{"table_no": "1-1", "table_name": "打刻の種別", "columns": [{"label": "種別"}, {"label": "打刻数"}],
                  "rows": [["出勤", "1"], ["退勤打刻", "1"]]}],
      "figures": [{"figure_no": "1-1", "caption": "打刻画面", "data": "打刻"}]}],
    "children": [{"major_category": "帳票", "items": [{"no": "1-2-1", "rid": "r-1-2-1", "title": "月次の打刻一覧"}]}]},
   {"major_category": "非機能", "items": [{"no": "2-1", "rid": "r-2-1", "title": "応答", "content": "pc でも 2 秒"}]}]})";

const Value& requirementsTemplate() { return *findTemplate("requirements_doc"); }

// "g0/i0 title 打刻": the place, the field as the command line names it (with the table cell's row
// and column), and the matched text.
std::string described(const Value& document, const SearchHit& hit) {
    std::string place = hit.part == HitPart::Info ? "info" : describe(hit.at);
    std::string field(hitFieldName(hit));
    if (hit.part == HitPart::TableCell)
        field += "[" + std::to_string(hit.row) + "," + std::to_string(hit.column) + "]";
    if (hit.part == HitPart::TableHeading) field += "[h" + std::to_string(hit.column) + "]";
    const std::string_view text = hitText(document, hit);
    return place + " " + field + " " + std::string(text.substr(hit.match.offset, hit.match.length));
}

std::vector<std::string> describedHits(const Value& document, const std::vector<SearchHit>& hits) {
    std::vector<std::string> out;
    for (const SearchHit& hit : hits) out.push_back(described(document, hit));
    return out;
}

struct HitCase {
    const char* needle;
    bool caseSensitive;
    std::vector<std::string> hits;
};

const HitCase kHitCases[] = {
    {"打刻", false,
     {"info info 打刻", "g0 group 打刻", "g0 group 打刻", "g0/i0 title 打刻", "g0/i0 content 打刻", "g0/i0 table 打刻",
      "g0/i0 table[h1] 打刻", "g0/i0 table[1,0] 打刻", "g0/i0 figure 打刻", "g0/c0/i0 title 打刻"}},
    // Full-width ＰＣ and half-width PC, upper and lower case.
    {"pc", false, {"g0 group ＰＣ", "g0/i0 content PC", "g1/i0 content pc"}},
    {"PC", true, {"g0 group ＰＣ", "g0/i0 content PC"}},
    // Numbers are found (they are shown), rids are not.
    {"1-1", false, {"g0/i0 no 1-1"}},
    {"r-1", false, {}},
    {"種別", false, {"g0/i0 table 種別", "g0/i0 table[h0] 種別"}},
    {"2026", false, {"info info 2026"}},
    {"存在しない", false, {}},
};

class DocumentHits : public ::testing::TestWithParam<HitCase> {};

TEST_P(DocumentHits, ListsEveryShownTextInDocumentOrder) {
    const HitCase& c = GetParam();
    const Value document = fixtures::json(kRequirements);
    const auto hits = searchDocument(document, requirementsTemplate(), TextMatcher(c.needle, c.caseSensitive));
    EXPECT_EQ(describedHits(document, hits), c.hits);
}

INSTANTIATE_TEST_SUITE_P(Needles, DocumentHits, ::testing::ValuesIn(kHitCases));

TEST(DocumentHitsText, GivesTheLineAndCaptionOfAHit) {
    const Value document = fixtures::json(kRequirements);
    const auto hits = searchDocument(document, requirementsTemplate(), TextMatcher("打刻"));
    const SearchHit& content = hits[4];
    const HitLine line = hitLine(hitText(document, content), content.match);
    EXPECT_EQ(line.line, "PC から打刻できる");
    EXPECT_EQ(line.line.substr(line.match.offset, line.match.length), "打刻");
    EXPECT_EQ(hitFieldCaption(document, requirementsTemplate(), content), "要件内容");
    EXPECT_EQ(hitFieldCaption(document, requirementsTemplate(), hits[7]), "表1-1 2行目「種別」");
    EXPECT_EQ(hitFieldCaption(document, requirementsTemplate(), hits[8]), "図1-1 キャプション");
    EXPECT_EQ(hitDocKey(content), "document");
}

TEST(ProjectHits, NameTheirSlotAndFollowSlotOrder) {
    const Value requirements = fixtures::json(kRequirements);
    const Value project = blankProject()
                              .set("documents", Value::emptyObject()
                                                    .set("issue_tracker", fixtures::json(R"({"template_id": "issue_tracker_simple",
                                                        "groups": [{"major_category": "課題", "items": [{"title": "打刻漏れ"}]}]})"))
                                                    .set("requirements", requirements));
    const auto hits = searchProject(project, TextMatcher("打刻漏れ"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].slot, SlotKey::IssueTracker);
    EXPECT_EQ(hitDocKey(hits[0]), "issue_tracker");
    EXPECT_EQ(searchProject(project, TextMatcher("打刻")).front().slot, SlotKey::Requirements);
}

TEST(NarrowHits, TypingOnFindsWhatASearchAfreshFinds) {
    // "aab" overlaps the hit of "aa" before it in "aaab": the text is searched again, not the hits.
    const Value document = fixtures::json(R"({"template_id": "requirements_doc", "groups": [
        {"major_category": "aaab", "items": [{"title": "aa aab", "content": "ab"}, {"title": "ＡＡＢ"}]}]})");
    const struct {
        const char* before;
        const char* after;
    } steps[] = {{"a", "aa"}, {"aa", "aab"}, {"a", "ab"}, {"aab", "aabx"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.after);
        const auto before = searchDocument(document, requirementsTemplate(), TextMatcher(step.before));
        const TextMatcher after(step.after);
        EXPECT_EQ(narrowHits(document, before, after), searchDocument(document, requirementsTemplate(), after));
    }
}

// ---- replace ------------------------------------------------------------------------------------

TEST(Replace, AllLeavesNumbersRidsAndUntouchedItemsAsTheyAre) {
    const Value document = fixtures::json(kRequirements);
    const Replaced all = replaceAllHits(document, requirementsTemplate(), TextMatcher("1"), "X");
    // The table cells "1" (twice) and the date are text; "1-1", "1-2-1" and the rids are numbers and
    // identities.
    EXPECT_EQ(all.count, 4u);
    EXPECT_EQ(all.document["doc_meta"]["更新日"].str(), "2026-X2-0X");
    const Value& item = all.document["groups"][0]["items"][0];
    EXPECT_EQ(item["no"].str(), "1-1");
    EXPECT_EQ(item["rid"].str(), "r-1-1");
    EXPECT_EQ(item["tables"][0]["rows"][0][1].str(), "X");
    EXPECT_EQ(item["tables"][0]["table_no"].str(), "1-1");
    EXPECT_TRUE(same(all.document["groups"][1], document["groups"][1]));
    EXPECT_TRUE(same(replaceAllHits(document, requirementsTemplate(), TextMatcher("ない"), "X").document, document));
}

TEST(Replace, OneHitReplacesThatMatchAloneAndRefusesANumberOrAStaleHit) {
    const Value document = fixtures::json(kRequirements);
    const TextMatcher matcher("打刻");
    const auto hits = searchDocument(document, requirementsTemplate(), matcher);
    const Replaced one = replaceHit(document, hits[5], matcher, "打刻区分");
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.document["groups"][0]["items"][0]["tables"][0]["table_name"].str(), "打刻区分の種別");
    EXPECT_EQ(searchDocument(one.document, requirementsTemplate(), matcher).size(), hits.size());
    // The same hit again no longer stands on a match of its own text: nothing happens.
    SearchHit stale = hits[3];
    stale.match.offset += 3;
    EXPECT_EQ(replaceHit(document, stale, matcher, "x").count, 0u);
    const TextMatcher number("1-1");
    EXPECT_EQ(replaceHit(document, searchDocument(document, requirementsTemplate(), number).front(), number, "9").count, 0u);
}

struct ReplaceStore : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};
    void SetUp() override { ASSERT_TRUE(store.loadParsed(fixtures::json(kRequirements), "req.mld").ok()); }
};

TEST_F(ReplaceStore, ReplaceAllIsOneStepThatOneUndoTakesBack) {
    const Value before = store.state().document();
    const std::string beforeText = json::fileFormText(before);
    EXPECT_EQ(store.replaceMatches(TextMatcher("打刻"), "記録"), 10u);
    EXPECT_TRUE(searchDocument(store.state().document(), requirementsTemplate(), TextMatcher("打刻")).empty());
    EXPECT_EQ(store.state().undoSteps, 1u);
    store.undo();
    EXPECT_TRUE(same(store.state().document(), before));
    EXPECT_EQ(json::fileFormText(store.state().document()), beforeText);
    EXPECT_FALSE(store.state().dirty());
}

TEST_F(ReplaceStore, ReplacingOneHitOrNothingTakesOneStepOrNone) {
    const TextMatcher matcher("PC");
    const auto hits = searchDocument(store.state().document(), requirementsTemplate(), matcher);
    EXPECT_EQ(store.replaceMatches(matcher, "端末", hits[1]), 1u);
    EXPECT_EQ(store.state().document()["groups"][0]["items"][0]["content"].str(), "一行目\n端末 から打刻できる");
    EXPECT_EQ(store.state().document()["groups"][0]["group_meta"]["概要"].str(), "ＰＣとスマホの打刻");
    EXPECT_EQ(store.state().undoSteps, 1u);
    EXPECT_EQ(store.replaceMatches(TextMatcher("r-1-1"), "x"), 0u);
    EXPECT_EQ(store.state().undoSteps, 1u);
}

}  // namespace
