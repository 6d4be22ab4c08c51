/*
 * Tests sheetRows, which lays a document out as spreadsheet rows for a template, and calendarDate,
 * which decides whether a text is a real day. The header comes from the template's field labels,
 * with label_overrides replacing captions, followed by group, child group, table and figure
 * columns where the template has them. Each item, own or in a child group, gives one row as wide
 * as the header. A separate info block lists the template's doc_meta fields. Status cells carry
 * the editor's mark class, and date fields become typed dates only for real days.
 */
#include "core/interchange/sheet_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "json_fixture.h"

namespace quild::interchange {
namespace {

using fixtures::json;
using Texts = std::vector<std::string>;

// On a missing id this records a failure and returns a static empty Value, so the calling test
// carries on without dereferencing null.
const Value& templateOf(const char* id) {
    const Value* templ = findTemplate(id);
    EXPECT_NE(templ, nullptr) << id;
    static const Value none;
    return templ ? *templ : none;
}

// Reduces cells to their texts, so a whole row compares as one string vector.
Texts texts(const std::vector<SheetCell>& cells) {
    Texts out;
    for (const SheetCell& cell : cells) out.push_back(cell.text);
    return out;
}

// label_overrides.item_fields maps field keys to captions: in the simple tracker "no" becomes 管理番号
// and "result" becomes 結果 in place. The design and requirements headers add a child group column
// after the group and table and figure columns at the end; the procedure and the tracker do not.
TEST(SheetRows, HeaderFollowsTheTemplateWithLabelOverrides) {
    struct Case {
        const char* templateId;
        const char* overrides;
        Texts header;
    };
    const Case cases[] = {
        {"work_procedure", "{}", {"項番", "カテゴリ名", "作業名", "手順内容", "確認内容", "確認結果", "判定", "備考"}},
        {"issue_tracker_simple",
         R"({"item_fields": {"no": "管理番号", "result": "結果"}})",
         {"管理番号", "区分名", "確認事項", "起票者", "対応者", "対応予定", "対応完了日", "対応内容", "結果", "追加質問"}},
        {"requirements_doc",
         "{}",
         {"項番", "要件分類", "子グループ名", "要件名", "要件内容", "優先度", "受入基準", "承諾", "備考", "表", "図"}},
        {"detail_design",
         R"({"item_fields": {"content": "処理内容"}})",
         {"項番", "設計区分", "子グループ名", "設計項目", "処理内容", "レビュー結果", "備考", "表", "図"}},
    };
    for (const Case& c : cases) {
        // The groups are empty, so only the header is under test.
        const Value document = json(std::string(R"({"groups": [], "label_overrides": )") + c.overrides + "}");
        EXPECT_EQ(sheetRows(document, templateOf(c.templateId)).header, c.header) << c.templateId;
    }
}

// The second group's string item "壊れた項目" yields no row, leaving 3. A child item shows its parent's
// name in the group column and the child's name beside it. Tables become "表<no> <name>" followed
// by lines joined with " | ", with the number 20 printed as 20. A figure with an empty caption
// shows only "図2".
TEST(SheetRows, OneRowPerItemWithGroupChildGroupTablesAndFigures) {
    const Value document = json(R"({
      "report_title": "勤怠 要件定義書",
      "doc_meta": {"タイトル": "勤怠", "更新日": "2026-12-01", "概要": "一行目\n二行目"},
      "groups": [
        {"major_category": "機能要件", "items": [
           {"no": "1-1", "title": "打刻", "review": "OK",
            "tables": [{"table_no": "1-1", "table_name": "種別",
                        "columns": [{"label": "種別"}, {"label": "上限"}],
                        "rows": [["有給", 20], ["夏季", "3"]]}],
            "figures": [{"figure_no": "1", "caption": "画面"}, {"figure_no": "2", "caption": ""}]}],
         "children": [{"major_category": "帳票", "items": [{"no": "1-2-1", "title": "月次", "review": "NG"}]}]},
        {"major_category": "非機能要件", "items": [{"no": "2-1", "title": "性能", "priority": "高"}, "壊れた項目"]}
      ]})");
    const SheetRows sheet = sheetRows(document, templateOf("requirements_doc"));
    EXPECT_EQ(sheet.title, "勤怠 要件定義書");
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(texts(sheet.rows[0]), (Texts{"1-1", "機能要件", "", "打刻", "", "", "", "OK", "",
                                           "表1-1 種別\n種別 | 上限\n有給 | 20\n夏季 | 3", "図1 画面\n図2"}));
    EXPECT_EQ(texts(sheet.rows[1]), (Texts{"1-2-1", "機能要件", "帳票", "月次", "", "", "", "NG", "", "", ""}));
    EXPECT_EQ(texts(sheet.rows[2]), (Texts{"2-1", "非機能要件", "", "性能", "", "高", "", "", "", "", ""}));
    for (const auto& row : sheet.rows) EXPECT_EQ(row.size(), sheet.header.size());

    // The document information: every doc_meta field of the template, dates typed.
    ASSERT_EQ(sheet.info.size(), 4u);
    // The info block follows the template's doc_meta fields. 概要 keeps its line break. The third
    // field is absent from the document, so it is empty. The fourth is typed as a Date because its
    // text is a real day.
    EXPECT_EQ(sheet.info[1].label, "概要");
    EXPECT_EQ(sheet.info[1].value.text, "一行目\n二行目");
    EXPECT_EQ(sheet.info[2].value.text, "");
    EXPECT_EQ(sheet.info[3].value.kind, CellKind::Date);
    EXPECT_EQ(sheet.info[3].value.date, (CalendarDate{2026, 12, 1}));
}

// The status column sits at 3 in the full tracker, 8 in the simple one and 6 in basic_design.
// Every item also has priority 高, yet an empty review gives None: this cell takes only the status
// or review mark and never falls back to priority.
TEST(SheetRows, TheMarkedColumnCarriesTheEditorsColourClass) {
    struct Case {
        const char* templateId;
        const char* key;
        const char* value;
        std::size_t column;
        MarkClass mark;
    };
    const Case cases[] = {
        {"issue_tracker_full", "status", "完了", 3, MarkClass::Success},
        {"issue_tracker_full", "status", "未対応", 3, MarkClass::Active},
        {"issue_tracker_full", "status", "なにか", 3, MarkClass::None},
        {"issue_tracker_simple", "result", "保留", 8, MarkClass::Hold},
        {"basic_design", "review", "OK", 6, MarkClass::Done},
        {"basic_design", "review", "却下", 6, MarkClass::Active},
        {"basic_design", "review", "", 6, MarkClass::None},
    };
    for (const Case& c : cases) {
        const Value item = Value::object({{Value(c.key), Value(c.value)}, {Value("priority"), Value("高")}});
        const Value document = Value::object(
            {{Value("groups"), Value::array({Value::object({{Value("items"), Value::array({item})}})})}});
        const SheetRows sheet = sheetRows(document, templateOf(c.templateId));
        ASSERT_EQ(sheet.rows.size(), 1u);
        const SheetCell& cell = sheet.rows[0].at(c.column);
        EXPECT_EQ(cell.kind, CellKind::Status) << c.templateId << " " << c.value;
        EXPECT_EQ(cell.text, c.value);
        EXPECT_EQ(cell.mark, c.mark) << c.templateId << " " << c.value;
    }
}

// Only zero-padded YYYY-MM-DD on a real day counts. 1900 is not a leap year but 2000 is, and
// 1899-12-31 is refused.
TEST(SheetRows, DateFieldsBecomeDatesOnlyForRealDays) {
    struct Case {
        const char* text;
        std::optional<CalendarDate> date;
    };
    const Case cases[] = {
        {"2026-12-01", CalendarDate{2026, 12, 1}},
        {"2024-02-29", CalendarDate{2024, 2, 29}},
        {"2023-02-29", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2000-02-29", CalendarDate{2000, 2, 29}},
        {"2026-13-01", std::nullopt},
        {"2026-04-31", std::nullopt},
        {"1899-12-31", std::nullopt},
        {"2026/12/01", std::nullopt},
        {"2026-1-01", std::nullopt},
        {"来週まで", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calendarDate(c.text), c.date) << c.text;
        const Value item = Value::object({{Value("due_date"), Value(c.text)}});
        const Value document = Value::object(
            {{Value("groups"), Value::array({Value::object({{Value("items"), Value::array({item})}})})}});
        // Column 5 of the simple tracker holds due_date.
        const SheetCell cell = sheetRows(document, templateOf("issue_tracker_simple")).rows.at(0).at(5);
        EXPECT_EQ(cell.text, c.text);  // what was typed is kept, date or not
        EXPECT_EQ(cell.kind, c.date ? CellKind::Date : CellKind::Text) << c.text;
    }
}

}  // namespace
}  // namespace quild::interchange
