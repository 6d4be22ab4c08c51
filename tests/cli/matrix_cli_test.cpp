// `quild matrix`, driven end to end as a separate process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "core/json/parse.h"
#include "core/json/value.h"
#include "workbook_reader.h"

namespace {

using quild::json::Value;

const std::string kCoverage =
    "要件定義: 基本設計あり 1 / 2（50%）\n基本設計: 要件あり 2 / 2（100%）\n"
    "基本設計: 詳細設計あり 2 / 2（100%）\n詳細設計: 基本設計あり 2 / 2（100%）\n";

// Text output has one tab-separated row per requirement and basic-design pair: number and label
// for the requirement, the basic design and the detail design, so six fields per row. A
// requirement linked to two basic designs appears on two rows.
TEST(CliMatrix, TextHasSixColumnsPerRowThenTheCoverage) {
    // runCli runs the binary as a separate process. Status 0 with an empty error stream means this
    // fixture raises no warnings.
    const CliRun run = runCli({"matrix", fixture("trace.mlproj")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // A line break inside a label becomes a space; an empty cell is an empty field.
    EXPECT_EQ(run.out,
              "1-1\tログイン機能\t1-1\t認証方式\t1-1\tパスワード照合\n"
              "1-1\tログイン機能\t1-2\tセッション 管理\t1-2\t\n"
              "1-2\tログアウト\t\t\t\t\n" +
                  kCoverage);

    // With --gaps only rows missing a column are kept, here the requirement with no basic design,
    // but the coverage block is still printed in full.
    const CliRun gaps = runCli({"matrix", "--gaps", fixture("trace.mlproj")});
    ASSERT_EQ(gaps.status, 0) << gaps.err;
    EXPECT_EQ(gaps.out, "1-2\tログアウト\t\t\t\t\n" + kCoverage);
}

// The fixture's three problems show up together. bas-auth is listed twice under
// basic_without_detail because the repeated rid is counted once per record. Detail coverage is 0
// of 0 because there is no detail-design document. The comparison is between parsed values, so
// whitespace in the expected text does not matter.
TEST(CliMatrix, JsonHasRowsCoverageGapsAndWarnings) {
    // A repeated rid, a link to a deleted requirement and no detail-design document.
    const CliRun run = runCli({"matrix", fixture("trace_problems.mlproj"), "--json"});
    // Gaps, broken links and warnings are reported in the output and do not turn the exit status
    // into a failure.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parsed(run.out), parsed(R"({
        "rows": [
          {"requirement": {"rid": "req-login", "docKey": "requirements", "no": "1-1", "label": "ログイン機能"},
           "basic": {"rid": "bas-auth", "docKey": "basic_design", "no": "1-1", "label": "認証方式"},
           "detail": null},
          {"requirement": {"rid": "req-login", "docKey": "requirements", "no": "1-1", "label": "ログイン機能"},
           "basic": {"rid": "bas-session", "docKey": "basic_design", "no": "1-2", "label": "セッション管理"},
           "detail": null},
          {"requirement": null,
           "basic": {"rid": "bas-auth", "docKey": "basic_design", "no": "1-3", "label": "認証方式（写し）"},
           "detail": null}],
        "coverage": {"requirements": {"covered": 1, "total": 1}, "basic_up": {"covered": 2, "total": 3},
                     "basic_down": {"covered": 0, "total": 3}, "detail": {"covered": 0, "total": 0}},
        "gaps": {"requirements_without_basic": [], "basic_without_requirement": ["bas-auth"],
                 "basic_without_detail": ["bas-auth", "bas-session", "bas-auth"], "detail_without_basic": [],
                 "unresolved_links": [{"record": "bas-session", "target": "req-deleted"}]},
        "warnings": [
          "詳細設計の文書がありません（その列は空です）",
          "重複した rid を検出しました（影響分析が不正確になる可能性）: bas-auth — 基本設計 1-3「認証方式（写し）」（最初のレコード: 基本設計 1-1「認証方式」）",
          "リンク切れ: レコード bas-session が参照する上流 req-deleted は存在しません — 基本設計 1-2「セッション管理」"]})"));
}

// CSV output starts with the UTF-8 byte order mark and ends each line with CRLF. It has eleven
// columns: number, name and review for each of the three documents, then the gap and to-confirm
// columns. An absent record puts a dash in its number column and leaves the name and review empty.
// Several gaps on one row share one field, joined by a middle dot.
TEST(CliMatrix, CsvStartsWithItsByteOrderMark) {
    // In this fixture every row is a gap row, because no row has a detail design.
    const CliRun run = runCli({"matrix", "--csv", "--gaps", fixture("trace_problems.mlproj")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "\xEF\xBB\xBF"
              "要件定義 番号,要件定義 名称,要件定義 レビュー,基本設計 番号,基本設計 名称,基本設計 レビュー,"
              "詳細設計 番号,詳細設計 名称,詳細設計 レビュー,ギャップ,要確認\r\n"
              "1-1,ログイン機能,OK,1-1,認証方式,NG,—,,,下流なし,\r\n"
              "1-1,ログイン機能,OK,1-2,セッション管理,,—,,,下流なし・リンク切れ,\r\n"
              "—,,,1-3,認証方式（写し）,OK,—,,,下流なし・上流なし,\r\n");
    // The standard output holds the CSV alone; the warnings go to the error stream.
    EXPECT_NE(run.err.find("警告: 詳細設計の文書がありません"), std::string::npos) << run.err;
}

// readWorkbook returns each sheet as a JSON value with name, freeze, filter, widths and rows. Each
// cell is an object holding its value and any bold, fill or fmt.
TEST(CliMatrix, WorkbookHasTheMatrixSheetAndTheCoverageSheet) {
    OutputFolder folder("matrix-xlsx");
    const std::string out = folder / "trace.xlsx";
    const CliRun run = runCli({"matrix", fixture("trace.mlproj"), "--xlsx", out});
    ASSERT_EQ(run.status, 0) << run.err;
    // The standard output names the written workbook.
    EXPECT_NE(run.out.find("trace.xlsx"), std::string::npos);
    const Value book = readWorkbook(out);
    ASSERT_EQ(book.size(), 2u);
    const Value& table = book[0];
    EXPECT_EQ(table["name"], Value("トレース表"));
    EXPECT_EQ(table["freeze"], Value("A2"));
    // A1:K4 spans the eleven columns A to K, from the header to the third data row.
    EXPECT_EQ(table["filter"], Value("A1:K4"));
    const Value& rows = table["rows"];
    // One header row plus the three rows of the text output.
    ASSERT_EQ(rows.size(), 4u);
    std::vector<Value> values;
    for (const Value& cell : rows[0].items()) values.push_back(cell["v"]);
    EXPECT_EQ(Value::array(std::move(values)),
              parsed(R"(["要件定義 番号", "要件定義 名称", "要件定義 レビュー", "基本設計 番号", "基本設計 名称",
                         "基本設計 レビュー", "詳細設計 番号", "詳細設計 名称", "詳細設計 レビュー", "ギャップ",
                         "要確認"])"));
    EXPECT_EQ(rows[0][0]["bold"], Value(true));
    // Columns fitted to their texts: "要件定義 レビュー" is 17 wide, a review column no less than 10.
    EXPECT_GE(table["widths"]["C"].number(), 17.0);
    // Column J holds the gap header, the tenth column.
    EXPECT_GE(table["widths"]["J"].number(), 10.0);
    EXPECT_EQ(rows[1][4]["v"], Value("認証方式"));
    EXPECT_EQ(rows[3][1]["v"], Value("ログアウト"));
    // Index 6 is the detail-design number, which holds a dash when that record is absent.
    EXPECT_EQ(rows[3][6]["v"], Value("—"));
    EXPECT_EQ(rows[3][9]["v"], Value("下流なし"));
    // The gap row is shaded, the others are not; a review value keeps the editor's colours.
    EXPECT_EQ(rows[3][1]["fill"], Value("FFFAE9E4"));
    EXPECT_TRUE(rows[1][1]["fill"].isNull());
    // Index 2 is the requirement's review, whose own fill differs from the gap-row shade.
    EXPECT_EQ(rows[3][2]["v"], Value("保留"));
    EXPECT_EQ(rows[3][2]["fill"], Value("FFECE8E2"));

    const Value& coverage = book[1];
    EXPECT_EQ(coverage["name"], Value("カバレッジ"));
    // A header plus one row for each of the four coverage lines in kCoverage.
    ASSERT_EQ(coverage["rows"].size(), 5u);
    const Value& first = coverage["rows"][1];
    EXPECT_EQ(first[0]["v"], Value("要件定義"));
    EXPECT_EQ(first[1]["v"], Value("基本設計あり"));
    // Covered and total are stored as numbers, and the ratio as a fraction with a percent format,
    // so 1 of 2 is 0.5 and shows as 50%.
    EXPECT_EQ(first[2]["v"], Value(1));
    EXPECT_EQ(first[3]["v"], Value(2));
    EXPECT_EQ(first[4]["v"], Value(0.5));
    EXPECT_EQ(first[4]["fmt"], Value("0%"));
}

// The cases cover three exit statuses: 64 for wrong usage (no file, two files, two formats, --xlsx
// without a path or with a non-.xlsx path, an unknown option); 2 for a missing file or a JSON file
// that is not a project; 74 when the workbook cannot be written. Every failure leaves the standard
// output empty.
TEST(CliMatrix, ExitStatuses) {
    OutputFolder folder("matrix-status");
    const std::string notProject = folder / "plain.json";
    // Valid JSON with a different schema has to be refused just like a missing file.
    std::ofstream(notProject) << "{\"schema\": \"something-else\"}";
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"matrix"}, 64},
        {{"matrix", fixture("trace.mlproj"), fixture("trace.mlproj")}, 64},
        {{"matrix", fixture("trace.mlproj"), "--json", "--csv"}, 64},
        {{"matrix", fixture("trace.mlproj"), "--xlsx"}, 64},
        {{"matrix", fixture("trace.mlproj"), "--xlsx", folder / "out.txt"}, 64},
        {{"matrix", fixture("trace.mlproj"), "--sort"}, 64},
        {{"matrix", folder / "missing.mlproj"}, 2},
        {{"matrix", notProject}, 2},
        {{"matrix", fixture("trace.mlproj"), "--xlsx", folder / "no-such-folder/out.xlsx"}, 74},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        // The last argument labels which case failed.
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.args.back();
    }
}

TEST(CliMatrix, AWorkbookNeverReplacesTheProjectOrAFileItCannotFinish) {
    OutputFolder folder("matrix-keep");
    // A project saved under a workbook's name: writing the matrix over it would lose it.
    const std::string project = folder / "project.xlsx";
    // The project is copied under a .xlsx name and then named as the output. The run must fail
    // with 74 and leave the copy's bytes unchanged.
    std::filesystem::copy_file(fixture("trace.mlproj"), project);
    const std::string before = readAll(project);
    const CliRun same = runCli({"matrix", project, "--xlsx", project});
    EXPECT_EQ(same.status, 74) << same.err;
    EXPECT_EQ(readAll(project), before);

    // An unreadable project leaves an existing workbook as it was.
    const std::string out = folder / "old.xlsx";
    std::ofstream(out) << "earlier";
    // The read failure (status 2) comes before any write, so the existing workbook keeps its text.
    const CliRun unreadable = runCli({"matrix", folder / "missing.mlproj", "--xlsx", out});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(readAll(out), "earlier");
}

}  // namespace
