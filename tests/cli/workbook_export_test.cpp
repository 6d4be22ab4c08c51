// quild export to .xlsx, read back with openpyxl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "core/json/parse.h"
#include "workbook_reader.h"

namespace {

using quild::json::Value;

// A cell with no string, such as an absent or empty one, reads as the empty string, so comparing
// with "" also covers missing cells.
std::string text(const Value& v) { return v.isString() ? std::string(v.str()) : std::string(); }

// Rows and columns count from zero, so row 6 is worksheet row 7 and column 2 is column C.
const Value& cell(const Value& sheet, std::size_t row, std::size_t column) { return sheet["rows"][row][column]; }

// Exporting a project writes one sheet for each slot that holds a document, in slot order, named
// by the document's label. Standard output names the written file.
TEST(WorkbookExport, ProjectWritesOneSheetPerFilledSlotLaidOutForReadingAndPrinting) {
    OutputFolder folder("xlsx-project");
    const std::string out = folder / "plan.xlsx";
    const CliRun run = runCli({"export", fixture("workbook.mlproj"), out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("plan.xlsx"), std::string::npos);
    const Value book = readWorkbook(out);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(text(book[0]["name"]), "要件定義");
    EXPECT_EQ(text(book[1]["name"]), "課題管理表");

    const Value& req = book[0];
    // The title, the document information, a gap, then the list: header on row 7 (A7).
    EXPECT_EQ(text(cell(req, 0, 0)["v"]), "勤怠 要件定義書");
    EXPECT_TRUE(cell(req, 0, 0)["bold"].boolean());
    EXPECT_EQ(text(cell(req, 2, 0)["v"]), "概要");
    EXPECT_EQ(text(cell(req, 2, 2)["v"]), "一行目\n二行目");
    // A date is written as a date cell with a yyyy-mm-dd format, not as text.
    EXPECT_EQ(text(cell(req, 4, 2)["v"]), "2026-12-01");
    EXPECT_EQ(text(cell(req, 4, 2)["fmt"]), "yyyy-mm-dd");
    const std::vector<std::string> header = {"項番", "要件分類", "子グループ名", "要件の名前", "要件内容", "優先度",
                                             "受入基準", "承諾", "備考", "表", "図"};
    // Every one of the 11 header cells, A7 to K7, is bold and filled.
    for (std::size_t c = 0; c < header.size(); ++c) {
        EXPECT_EQ(text(cell(req, 6, c)["v"]), header[c]);
        EXPECT_TRUE(cell(req, 6, c)["bold"].boolean());
        EXPECT_FALSE(cell(req, 6, c)["fill"].isNull()) << header[c];
    }
    EXPECT_EQ(text(cell(req, 7, 0)["v"]), "1-1");
    EXPECT_EQ(text(cell(req, 7, 4)["v"]), "PC から打刻する。\nサーバー時刻で記録する。");
    EXPECT_TRUE(cell(req, 7, 4)["wrap"].boolean());
    // An item's table is written as its caption followed by one line per row, with cells separated
    // by " | ".
    EXPECT_EQ(text(cell(req, 7, 9)["v"]), "表1-1 種別\n種別 | 上限\n有給 | 20");
    // An item in a child group numbers three levels deep and shows the child group's name in
    // column C.
    EXPECT_EQ(text(cell(req, 8, 0)["v"]), "1-2-1");
    EXPECT_EQ(text(cell(req, 8, 2)["v"]), "帳票");
    // The review column in the editor's colours: OK and NG differ, an unreviewed cell has none.
    EXPECT_FALSE(cell(req, 7, 7)["fill"].isNull());
    EXPECT_FALSE(cell(req, 8, 7)["fill"].isNull());
    EXPECT_NE(text(cell(req, 7, 7)["fill"]), text(cell(req, 8, 7)["fill"]));
    EXPECT_TRUE(cell(req, 7, 8)["fill"].isNull());

    // Freezing at A8 keeps the header in view. The filter spans the header and both items across
    // columns A to K, row 7 repeats on every printed page, and the page header &A prints the sheet
    // name.
    EXPECT_EQ(text(req["freeze"]), "A8");
    EXPECT_EQ(text(req["filter"]), "A7:K9");
    EXPECT_EQ(text(req["repeat"]), "$7:$7");
    EXPECT_EQ(text(req["orientation"]), "landscape");
    EXPECT_EQ(req["paper"].int64(), 9);  // A4
    EXPECT_EQ(text(req["header"]), "&A");
    // Each column width is kept between 6 and 49.
    for (const auto& [column, width] : req["widths"].members()) {
        EXPECT_GE(width.number(), 6.0) << text(column);
        EXPECT_LE(width.number(), 49.0) << text(column);
    }

    // A date field holds a date where the text is one and the text where it is not.
    const Value& issues = book[1];
    // In the issue tracker the header is row 6 and the deadline is column L (index 11).
    EXPECT_EQ(text(cell(issues, 5, 11)["v"]), "期限");
    EXPECT_EQ(text(cell(issues, 6, 11)["v"]), "2026-12-24");
    EXPECT_EQ(text(cell(issues, 6, 11)["fmt"]), "yyyy-mm-dd");
    EXPECT_EQ(text(cell(issues, 7, 11)["v"]), "未定");
    // This information value that is no date stays text.
    EXPECT_EQ(text(cell(issues, 3, 2)["v"]), "来週");
    EXPECT_NE(text(cell(issues, 6, 3)["fill"]), text(cell(issues, 7, 3)["fill"]));  // 完了, 未対応
}

// --slot picks a single slot from a project, and a loose document always gives one sheet. An
// upper-case ".XLSX" is accepted, and the extra options follow the output path.
TEST(WorkbookExport, SlotOrLooseDocumentWritesOneSheetNamedByItsLabel) {
    struct Case {
        std::vector<std::string> args;
        std::string sheet;
    };
    const Case cases[] = {
        {{fixture("workbook.mlproj"), "--slot", "issue_tracker"}, "課題管理表"},
        {{fixture("requirements_a.mld")}, "要件定義"},
        {{fixture("work_procedure.mld")}, "作業手順書"},
    };
    OutputFolder folder("xlsx-one");
    for (const Case& c : cases) {
        std::vector<std::string> args{"export", c.args[0], folder / "one.XLSX"};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const CliRun run = runCli(args);
        ASSERT_EQ(run.status, 0) << c.args[0] << run.err;
        const Value book = readWorkbook(folder / "one.XLSX");
        ASSERT_EQ(book.size(), 1u) << c.args[0];
        EXPECT_EQ(text(book[0]["name"]), c.sheet);
    }
}

// The document-information block lists the issue fields a document gives and its revision history,
// one revision a row; a history entry that is no record is left out.
TEST(WorkbookExport, InformationBlockListsIssueFieldsAndRevisions) {
    OutputFolder folder("xlsx-issue");
    std::ofstream(folder / "issue.mld") << R"({"template_id": "issue_tracker_simple", "groups": [],
        "doc_meta": {"タイトル": "課題", "文書番号": "QD-IT-001", "版数": "1.1", "承認欄": "部長/課長/担当", "表紙": "付ける"},
        "revision_history": [{"version": "1.0", "date": "2026-03-01", "description": "初版", "author": "山田"}, "壊れた行",
                             {"version": "1.1", "description": "追記"}]})";
    const CliRun run = runCli({"export", folder / "issue.mld", folder / "issue.xlsx"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Value book = readWorkbook(folder / "issue.xlsx");
    std::vector<std::pair<std::string, std::string>> info;
    // The information block ends at the first row whose column A is empty, which is the gap before
    // the list.
    for (std::size_t r = 1; r < book[0]["rows"].size() && !text(cell(book[0], r, 0)["v"]).empty(); ++r)
        info.emplace_back(text(cell(book[0], r, 0)["v"]), text(cell(book[0], r, 2)["v"]));
    // タイトル, 対象プロジェクト and 更新日 appear even when empty, while the given 承認欄 and 表紙 are not listed. A
    // revision joins its date, description and author with ideographic spaces, skips a missing
    // part, and the string entry gives no row.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"タイトル", "課題"}, {"対象プロジェクト", ""}, {"更新日", ""}, {"文書番号", "QD-IT-001"}, {"版数", "1.1"},
        {"改訂 1.0", "2026-03-01\u3000初版\u3000山田"}, {"改訂 1.1", "追記"}};
    EXPECT_EQ(info, expected);
}

TEST(WorkbookExport, TextBeyondACellsLimitIsCutAndReported) {
    OutputFolder folder("xlsx-long");
    std::string longText;
    for (int i = 0; i < 16000; ++i) longText += "あ";
    // 16,000 one-unit characters and 9,000 two-unit emoji make 34,000 UTF-16 units, beyond the
    // 32,767 a cell holds.
    for (int i = 0; i < 9000; ++i) longText += "😀";  // two UTF-16 units each, as Excel counts
    std::ofstream(folder / "long.mld") << R"({"template_id": "work_procedure", "groups": [{"major_category": "準備",
        "items": [{"item_name": "長い手順", "procedure": ")" << longText << R"("}]}]})";
    const CliRun run = runCli({"export", folder / "long.mld", folder / "long.xlsx"});
    // Cutting the text is no failure: the export exits 0 and reports the cut on standard error.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("32767 文字を超えた部分は出力していません"), std::string::npos) << run.err;
    const Value book = readWorkbook(folder / "long.xlsx");
    // Title, six information rows, a gap, the header, then the item.
    EXPECT_EQ(text(cell(book[0], 9, 2)["v"]), "長い手順");
    // 16,000 + 2 × 8,383 = 32,766 units: the next emoji would pass the limit.
    EXPECT_EQ(text(cell(book[0], 9, 3)["v"]), longText.substr(0, 16000 * 3 + 8383 * 4));
}

// Each failing export must leave the existing kept.xlsx holding "earlier".
TEST(WorkbookExport, FailuresExitWithTheirStatusAndLeaveTheOutputAlone) {
    OutputFolder folder("xlsx-fail");
    const std::string kept = folder / "kept.xlsx";
    std::ofstream(kept) << "earlier";
    std::filesystem::create_directories(folder / "folder.xlsx");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // The status is 2 for input that cannot be read or has nothing to export, 64 for an unknown
    // slot or a wrong number of paths, and 74 when the output cannot be written. That last case
    // includes a folder standing where the file should go.
    const Case cases[] = {
        {{"export", folder / "missing.mld", kept}, 2, "ファイルを開けませんでした"},
        {{"export", fixture("malformed.mld"), kept}, 2, "ファイルを開けませんでした"},
        {{"export", fixture("project.mlproj"), kept}, 2, "出力できる文書がプロジェクトにありません"},
        {{"export", fixture("workbook.mlproj"), kept, "--slot", "unknown"}, 64, "不明なスロット"},
        {{"export", fixture("workbook.mlproj")}, 64, "出力先"},
        {{"export", fixture("workbook.mlproj"), kept, "extra.xlsx"}, 64, "出力先"},
        {{"export", fixture("workbook.mlproj"), folder / "no-such-folder/out.xlsx"}, 74, "Excel 出力先を書き込めませんでした"},
        {{"export", fixture("workbook.mlproj"), folder / "folder.xlsx"}, 74, "Excel 出力先を書き込めませんでした"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(readAll(kept), "earlier");
    }
}

}  // namespace
