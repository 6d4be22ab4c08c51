/*
 * Tests TraceMatrix, which lays the records of the requirements, basic design and detail design
 * documents of a project out in rows of link chains. The tests also check its coverage counts, gap
 * flags, warnings, review marks, filters and suspect-link bits, then the tab-text and CSV exports
 * and the quoting of single CSV fields. The helpers build projects from compact item specs.
 * `document` splits each spec into rid, label, review and upstream links, and `project` places up
 * to three documents under their slot keys. `rowText` renders a row as cell labels plus its gaps,
 * so each case states the expected matrix as lines.
 */
#include "core/trace/trace_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/interchange/csv_write.h"
#include "core/trace/link_stamps.h"
#include "core/trace/trace_matrix_text.h"

namespace quild {
namespace {

using Specs = std::vector<std::string>;
using Lines = std::vector<std::string>;

// One design document of one group: each item is "rid", "rid/label", "rid:review" or with links
// "rid<up1,up2" in that order ("b1/写し:NG<r1"); numbers are "1-1", "1-2" ... The label is the
// rid when none is given.
Value document(const char* templateId, const Specs& items) {
    std::vector<Value> list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string spec = items[i];
        std::vector<Value> links;
        // Links are cut off first because they come last in a spec. For example, "b1/写し:NG<r1"
        // yields links ["r1"] and leaves "b1/写し:NG".
        if (const std::size_t cut = spec.find('<'); cut != std::string::npos) {
            // Using `at <= size` lets the last link, which has no trailing comma, be taken. Its
            // find returns npos, and min clamps end to the size.
            for (std::size_t at = cut + 1; at <= spec.size();) {
                const std::size_t end = std::min(spec.find(',', at), spec.size());
                links.emplace_back(spec.substr(at, end - at));
                at = end + 1;
            }
            spec.resize(cut);
        }
        std::string review;
        // The review after ':' goes next, leaving "b1/写し". The label after '/' goes last, leaving
        // the rid "b1".
        if (const std::size_t cut = spec.find(':'); cut != std::string::npos) {
            review = spec.substr(cut + 1);
            spec.resize(cut);
        }
        std::string label = spec;
        if (const std::size_t cut = spec.find('/'); cut != std::string::npos) {
            label = spec.substr(cut + 1);
            spec.resize(cut);
        }
        // Numbers follow list position, so the third item is "1-3".
        list.push_back(Value::object({{"rid", spec},
                                      {"no", "1-" + std::to_string(i + 1)},
                                      {"title", label},
                                      {"review", review},
                                      {"links", Value::array(std::move(links))}}));
    }
    return Value::object({{"template_id", templateId},
                          {"groups", Value::array({Value::object({{"items", Value::array(std::move(list))}})})}});
}

// A project of the three design documents; a slot given as nullopt has no document.
Value project(const std::optional<Specs>& req, const std::optional<Specs>& basic, const std::optional<Specs>& detail) {
    // Documents are added in requirements, basic, detail order. A nullopt slot adds no member at
    // all.
    std::vector<json::Member> documents;
    if (req) documents.push_back({"requirements", document("requirements_doc", *req)});
    if (basic) documents.push_back({"basic_design", document("basic_design", *basic)});
    if (detail) documents.push_back({"detail_design", document("detail_design", *detail)});
    return Value::object({{"documents", Value::object(std::move(documents))}});
}

// "r1 | b1 | —  [下流なし]": each cell by its label, the row's gaps in brackets when it has some.
std::string rowText(const TraceMatrix& matrix, const MatrixRow& row) {
    std::string text;
    // kEmpty marks a column with no record in this row, and it prints as "—".
    for (std::uint32_t k : row.cells) {
        if (!text.empty()) text += " | ";
        text += k == MatrixRow::kEmpty ? "—" : matrix.record(k).label;
    }
    // gaps is a set of flags that gapText renders as one joined text. A row with none gets no
    // brackets.
    if (row.gaps != 0) text += "  [" + gapText(row.gaps) + "]";
    return text;
}

Lines rowTexts(const TraceMatrix& matrix) {
    Lines lines;
    for (const MatrixRow& row : matrix.rows()) lines.push_back(rowText(matrix, row));
    return lines;
}

TEST(TraceMatrix, RowsFollowTheChainsInWalkOrder) {
    struct Case {
        const char* name;
        Value project;
        Lines rows;
    };
    // Worked fan-out: b1 has two detail records and b2 has none, so r1 heads three rows. A record
    // that no upstream record reaches starts its own row with the earlier cells empty. A link to
    // the same record twice, or a link within one level or upwards, adds no row.
    const Case cases[] = {
        {"fan-out: a row per basic-design record, then per detail record",
         project(Specs{"r1"}, Specs{"b1<r1", "b2<r1"}, Specs{"d1<b1", "d2<b1"}),
         {"r1 | b1 | d1", "r1 | b1 | d2", "r1 | b2 | —  [下流なし]"}},
        {"fan-in: a basic-design record under each requirement it answers",
         project(Specs{"r1", "r2"}, Specs{"b1<r2,r1"}, Specs{"d1<b1"}),
         {"r1 | b1 | d1", "r2 | b1 | d1"}},
        {"records with no links either way: each its own row, upstream cells empty",
         project(Specs{"r1"}, Specs{"b1"}, Specs{"d1"}),
         {"r1 | — | —  [下流なし]", "— | b1 | —  [下流なし・上流なし]", "— | — | d1  [上流なし]"}},
        {"a basic-design record that no requirement reaches keeps its detail records",
         project(Specs{"r1"}, Specs{"b1<r1", "b2"}, Specs{"d1<b2", "d2<b2", "d3"}),
         {"r1 | b1 | —  [下流なし]", "— | b2 | d1  [上流なし]", "— | b2 | d2  [上流なし]", "— | — | d3  [上流なし]"}},
        {"a link into a missing record marks the rows of its record",
         project(Specs{"r1"}, Specs{"b1<gone,r1"}, Specs{"d1<b1"}),
         {"r1 | b1 | d1  [リンク切れ]"}},
        {"a link named twice gives one row",
         project(Specs{"r1"}, Specs{"b1<r1,r1"}, Specs{"d1<b1,b1"}),
         {"r1 | b1 | d1"}},
        {"a detail record linked to the requirement directly sits beside it, unless a basic record brings it",
         project(Specs{"r1"}, Specs{"b1<r1"}, Specs{"d1<b1,r1", "d2<r1"}),
         {"r1 | b1 | d1", "r1 | — | d2  [上流なし]"}},
        {"a missing basic-design document leaves its column empty",
         project(Specs{"r1", "r2"}, std::nullopt, Specs{"d1<r1", "d2"}),
         {"r1 | — | d1  [下流なし・上流なし]", "r2 | — | —  [下流なし]", "— | — | d2  [上流なし]"}},
        {"a record repeating a rid is left out of the links and gets a row of its own",
         project(Specs{"r1"}, Specs{"b1<r1", "b1/写し<r1"}, Specs{"d1<b1"}),
         {"r1 | b1 | d1", "— | 写し | —  [下流なし・上流なし]"}},
        {"links within a level or upwards form no chain",
         project(Specs{"r1<b1"}, Specs{"b1", "b2<b1"}, Specs{}),
         {"r1 | — | —  [下流なし]", "— | b1 | —  [下流なし・上流なし]", "— | b2 | —  [下流なし・上流なし]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceMatrix matrix(c.project);
        EXPECT_EQ(rowTexts(matrix), c.rows);
        // Every record of the three documents appears at least once.
        std::vector<bool> shown(matrix.recordCount(), false);
        for (const MatrixRow& row : matrix.rows())
            for (std::uint32_t k : row.cells)
                if (k != MatrixRow::kEmpty) shown[k] = true;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 0);
    }
}

TEST(TraceMatrix, CoverageCountsRecordsWithAResolvedLinkEachWay) {
    struct Case {
        const char* name;
        Value project;
        MatrixCoverage coverage;
        Lines lines;
    };
    // Coverage pairs are {covered, total}, in the same order as the lines. Worked case: b3 links
    // only to "gone", so 2 of 3 basic records have a requirement. d3 links straight to r3, so 2 of
    // 3 detail records have a basic one. Percentages are truncated, so 2/3 reads 66%. A missing
    // document reads 0 / 0 as 0%.
    const Case cases[] = {
        {"fan-out",
         project(Specs{"r1", "r2", "r3"}, Specs{"b1<r1", "b2<r1", "b3<gone"}, Specs{"d1<b1", "d2<b1", "d3<r3"}),
         {{1, 3}, {2, 3}, {1, 3}, {2, 3}},
         {"要件定義: 基本設計あり 1 / 3（33%）", "基本設計: 要件あり 2 / 3（66%）", "基本設計: 詳細設計あり 1 / 3（33%）",
          "詳細設計: 基本設計あり 2 / 3（66%）"}},
        {"every record covered reads 100%, a missing document 0 of 0",
         project(Specs{"r1"}, Specs{"b1<r1"}, std::nullopt),
         {{1, 1}, {1, 1}, {0, 1}, {0, 0}},
         {"要件定義: 基本設計あり 1 / 1（100%）", "基本設計: 要件あり 1 / 1（100%）",
          "基本設計: 詳細設計あり 0 / 1（0%）", "詳細設計: 基本設計あり 0 / 0（0%）"}},
        {"a repeated rid counts as a record of its document, its links as the first record's",
         project(Specs{"r1"}, Specs{"b1", "b1<r1"}, Specs{}),
         {{1, 1}, {1, 2}, {0, 2}, {0, 0}},
         {"要件定義: 基本設計あり 1 / 1（100%）", "基本設計: 要件あり 1 / 2（50%）",
          "基本設計: 詳細設計あり 0 / 2（0%）", "詳細設計: 基本設計あり 0 / 0（0%）"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceMatrix matrix(c.project);
        EXPECT_EQ(matrix.coverage(), c.coverage);
        Lines lines;
        for (const CoverageLine& line : coverageLines(matrix.coverage())) lines.push_back(line.text());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TraceMatrix, GapListsWarningsAndReviewMarks) {
    // The flags here come from these facts: r2 has no basic record below it, b2 links upward to
    // nothing, and with no detail document both b1 and b2 lack downstream records. b1's link to
    // "gone" is the only unresolved one.
    const TraceMatrix matrix(project(Specs{"r1:OK", "r2:却下"}, Specs{"b1:NG<r1,gone", "b2:保留"}, std::nullopt));
    auto rids = [&](SlotKey slot, MatrixGap gap) {
        std::vector<std::string> out;
        for (std::uint32_t k : matrix.recordsWith(slot, gap)) out.push_back(matrix.record(k).rid);
        return out;
    };
    EXPECT_EQ(rids(SlotKey::Requirements, kNoDownstream), std::vector<std::string>{"r2"});
    EXPECT_EQ(rids(SlotKey::BasicDesign, kNoUpstream), std::vector<std::string>{"b2"});
    EXPECT_EQ(rids(SlotKey::BasicDesign, kNoDownstream), (std::vector<std::string>{"b1", "b2"}));
    ASSERT_EQ(matrix.unresolvedLinks().size(), 1u);
    EXPECT_EQ(matrix.record(matrix.unresolvedLinks()[0].record).rid, "b1");
    EXPECT_EQ(matrix.unresolvedLinks()[0].target, "gone");
    // The missing detail document is warned about before the broken link. The broken-link warning
    // names the record's document, number and label.
    EXPECT_EQ(matrix.warnings(), (Lines{"詳細設計の文書がありません（その列は空です）",
                                        "リンク切れ: レコード b1 が参照する上流 gone は存在しません — 基本設計 1-1「b1」"}));

    // The review value and its mark, as the incomplete list reads them; "OK" is done.
    const MatrixRow& first = matrix.rows()[0];
    // Per these expectations, "OK" is Done, "NG" and "却下" are Active, and "保留" is Hold.
    EXPECT_EQ(matrix.reviewText(first.cells[0]), "OK");
    EXPECT_EQ(matrix.reviewMark(first.cells[0]), MarkClass::Done);
    EXPECT_EQ(matrix.reviewText(first.cells[1]), "NG");
    EXPECT_EQ(matrix.reviewMark(first.cells[1]), MarkClass::Active);
    EXPECT_EQ(matrix.reviewMark(matrix.rows()[1].cells[0]), MarkClass::Active);  // 却下
    EXPECT_EQ(matrix.reviewMark(matrix.rows()[2].cells[1]), MarkClass::Hold);
    // What a click on a cell needs to go to the record.
    const RecordRef b1 = matrix.record(first.cells[1]);
    EXPECT_EQ(b1.docKey, SlotKey::BasicDesign);
    // A cell leads to its record through the document slot and the item address: group 0, item 0
    // of basic design.
    EXPECT_EQ(b1.at, Address::item(0, std::nullopt, 0));
}

TEST(TraceMatrix, FiltersByGapAndByTextOverNumbersAndLabels) {
    const TraceMatrix matrix(project(Specs{"r1/Login 画面", "r2/帳票"}, Specs{"b1/認証<r1", "b2/印刷<r2,gone"},
                                     Specs{"d1/照合<b1", "d2/Token"}));
    auto shown = [&](MatrixFilter filter, std::string_view text) {
        Lines lines;
        for (std::size_t position : matrix.filtered(filter, text)) lines.push_back(rowText(matrix, matrix.rows()[position]));
        return lines;
    };
    const Lines all = rowTexts(matrix);
    // Row 1 is flagged as a broken link because b2 also names the missing record "gone".
    EXPECT_EQ(all, (Lines{"Login 画面 | 認証 | 照合", "帳票 | 印刷 | —  [下流なし・リンク切れ]", "— | — | Token  [上流なし]"}));
    EXPECT_EQ(shown(MatrixFilter::All, ""), all);
    EXPECT_EQ(shown(MatrixFilter::NoDownstream, ""), Lines{all[1]});
    EXPECT_EQ(shown(MatrixFilter::NoUpstream, ""), Lines{all[2]});
    EXPECT_EQ(shown(MatrixFilter::BrokenLink, ""), Lines{all[1]});
    // Labels of any cell, letters in either case; numbers; never the rid.
    EXPECT_EQ(shown(MatrixFilter::All, "login"), Lines{all[0]});
    EXPECT_EQ(shown(MatrixFilter::All, "TOKEN"), Lines{all[2]});
    EXPECT_EQ(shown(MatrixFilter::All, "照合"), Lines{all[0]});
    // "1-2" matches r2 and b2 in row 1 and d2 in row 2. These are the second items of their
    // documents.
    EXPECT_EQ(shown(MatrixFilter::All, "1-2"), (Lines{all[1], all[2]}));
    EXPECT_EQ(shown(MatrixFilter::All, "b1"), Lines{});
    // The filter and the text must both match. The 帳票 row has no upstream gap.
    EXPECT_EQ(shown(MatrixFilter::NoUpstream, "帳票"), Lines{});
    // The number and the label are separate texts: a query does not run from one into the other.
    EXPECT_EQ(shown(MatrixFilter::All, "1-1\nLogin"), Lines{});
    // gapRows lists the positions of the rows that have any gap flag.
    EXPECT_EQ(matrix.gapRows(), (std::vector<std::size_t>{1, 2}));
}

// The project with the item at `index` of the slot's one group given `link_stamps`.
Value withStamps(const Value& project, const char* slot, std::size_t index, Value stamps) {
    // Each level is rebuilt with set from the item outward, and the result becomes the slot's
    // document. Only group 0 is kept, which is the one group these helper documents have.
    const Value& document = project["documents"][slot];
    const Value& group = document["groups"][0];
    std::vector<Value> items(groupItems(group).begin(), groupItems(group).end());
    items[index] = items[index].set("link_stamps", std::move(stamps));
    const Value groups = Value::array({group.set("items", Value::array(std::move(items)))});
    return project.set("documents", project["documents"].set(slot, document.set("groups", groups)));
}

std::string fingerprintOf(const Value& project, const char* slot, std::size_t index) {
    const Value& document = project["documents"][slot];
    // The item's fingerprint is taken under the template named by its document's template_id.
    return fingerprintText(recordFingerprint(groupItems(document["groups"][0])[index],
                                             findTemplate(document["template_id"].str())));
}

TEST(TraceMatrix, MarksSuspectLinksBetweenTheCellsOfARow) {
    Value linked = project(Specs{"r1", "r2"}, Specs{"b1<r1", "b2<r1,r2"}, Specs{"d1<b1", "d2<b2"});
    const std::string r1 = fingerprintOf(linked, "requirements", 0);
    const std::string stale = "0000000000000000";  // no content has this fingerprint here
    ASSERT_NE(r1, stale);
    ASSERT_NE(fingerprintOf(linked, "basic_design", 1), stale);
    // b1's stamp of r1 is current; b2's stamp of r1 is stale, of r2 current; d2's stamp of b2 stale.
    linked = withStamps(linked, "basic_design", 0, Value::object({{"r1", r1}}));
    linked = withStamps(linked, "basic_design", 1,
                        Value::object({{"r1", stale}, {"r2", fingerprintOf(linked, "requirements", 1)}}));
    linked = withStamps(linked, "detail_design", 1, Value::object({{"b2", stale}}));
    const TraceMatrix matrix(linked);
    // b2 links to both r1 and r2, so it sits under each, and d2 follows it in both rows.
    ASSERT_EQ(rowTexts(matrix), (Lines{"r1 | b1 | d1", "r1 | b2 | d2", "r2 | b2 | d2"}));
    std::vector<int> cells;
    for (const MatrixRow& row : matrix.rows()) cells.push_back(matrix.suspectCells(row));
    // Bit 1: the basic cell's link to the requirement; bit 2: the detail cell's link to the basic one.
    EXPECT_EQ(cells, (std::vector<int>{0, 0b110, 0b100}));
    std::vector<std::size_t> suspect = matrix.filtered(MatrixFilter::Suspect, "");
    EXPECT_EQ(suspect, (std::vector<std::size_t>{1, 2}));
    // "r2" matches here because r2 has no label of its own, so its label is its rid.
    EXPECT_EQ(matrix.filtered(MatrixFilter::Suspect, "r2"), std::vector<std::size_t>{2});
    // The last table field names the documents whose cells in the row carry a suspect link.
    EXPECT_EQ(matrixTableFields(matrix, matrix.rows()[1]).back(), "基本設計・詳細設計");
    EXPECT_EQ(matrixTableFields(matrix, matrix.rows()[0]).back(), "");
}

TEST(TraceMatrixText, TabTextAndCsv) {
    const TraceMatrix matrix(project(Specs{"r1/ログイン\tする:OK"}, Specs{"b1/\"認証\", 方式<r1"}, Specs{"d1/=1+1<b1", "d2"}));
    const std::vector<std::size_t> rows{0, 1};
    // In tab text, a TAB in a label becomes a space, an empty cell is blank, "=1+1" stays as
    // typed, and the coverage lines follow the rows.
    EXPECT_EQ(matrixTabText(matrix, rows),
              "1-1\tログイン する\t1-1\t\"認証\", 方式\t1-1\t=1+1\n"
              "\t\t\t\t1-2\td2\n"
              "要件定義: 基本設計あり 1 / 1（100%）\n基本設計: 要件あり 1 / 1（100%）\n"
              "基本設計: 詳細設計あり 1 / 1（100%）\n詳細設計: 基本設計あり 1 / 2（50%）\n");
    // The CSV has a header row and CR LF line ends. It keeps the TAB, prints "—" for a missing
    // record's number, quotes and doubles the quotes of "認証", and gives =1+1 a leading apostrophe
    // inside quotes.
    EXPECT_EQ(matrixCsv(matrix, rows),
              "\xEF\xBB\xBF"
              "要件定義 番号,要件定義 名称,要件定義 レビュー,基本設計 番号,基本設計 名称,基本設計 レビュー,"
              "詳細設計 番号,詳細設計 名称,詳細設計 レビュー,ギャップ,要確認\r\n"
              "1-1,ログイン\tする,OK,1-1,\"\"\"認証\"\", 方式\",,1-1,\"'=1+1\",,,\r\n"
              "—,,,—,,,1-2,d2,,上流なし,\r\n");
}

TEST(CsvWrite, QuotesOnlyWhatMustBeQuoted) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"plain 日本語", "plain 日本語"},      {"a,b", "\"a,b\""},        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},      {"=SUM(A1)", "\"'=SUM(A1)\""}, {"+81", "\"'+81\""},
        {"-", "\"'-\""},                       {"@x", "\"'@x\""},         {"1-1", "1-1"},
        {"", ""},
    };
    // Fields with a comma, a quote or a line break are quoted with their quotes doubled. Text
    // starting with =, +, - or @ is also quoted, with a leading apostrophe. "1-1" starts with a
    // digit and stays plain.
    for (const Case& c : cases) EXPECT_EQ(interchange::csvField(c.text), c.field) << c.text;
}

}  // namespace
}  // namespace quild
