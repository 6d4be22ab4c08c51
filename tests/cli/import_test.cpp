// quild import: workbooks made by another program, CP932 CSV, and the inputs it refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "cli_support.h"
#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/model/document_model.h"

namespace {

using quild::json::Value;

// Binary mode writes the bytes unchanged, including the CP932 bytes and the zero bytes used below.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The workbook of make_workbook.py, written by openpyxl.
std::string makeWorkbook(const OutputFolder& folder) {
    // The script runs through the shell with every argument quoted, because the path contains
    // non-ASCII characters.
    const std::string path = folder / "課題.xlsx";
    const std::string command = shellQuoted(QUILD_PYTHON) + " " +
                                shellQuoted(std::string(QUILD_TEST_DATA) + "/make_workbook.py") + " " + shellQuoted(path);
    // EXPECT instead of ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

// When reading fails, the failure is recorded and an empty Value is returned, so the calling test
// carries on and its own checks fail.
Value readDocument(const std::string& path) {
    auto parsed = quild::json::readJsonFile(path);
    EXPECT_TRUE(parsed) << parsed.error().message;
    return parsed ? parsed.value() : Value();
}

// Two groups and three items come from the sheet. Warnings for formula cells without saved results
// and for the column outside the template go to standard error, not standard output.
TEST(ImportCli, WorkbookMadeByAnotherProgram) {
    OutputFolder folder("import-openpyxl");
    const std::string book = makeWorkbook(folder);
    const std::string before = readAll(book);
    CliRun run = runCli({"import", book, folder / "out.mld", "--template", "issue_tracker_simple"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder / "out.mld" + ": 2 グループ、3 項目を取り込みました。\n");
    // openpyxl keeps no results of formulas: the user is told, and the column outside the template too.
    EXPECT_NE(run.err.find("計算結果が保存されていない数式のセルが 2 個あります（最初は G6）"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("警告: 取り込まなかった列: 工数"), std::string::npos) << run.err;
    // Importing must leave the workbook's bytes as they were.
    EXPECT_EQ(readAll(book), before);

    const Value doc = readDocument(folder / "out.mld");
    EXPECT_EQ(doc["template_id"].str(), "issue_tracker_simple");
    EXPECT_EQ(doc["doc_meta"]["タイトル"].str(), "販売管理 課題");
    EXPECT_EQ(doc["doc_meta"]["更新日"].str(), "2024-04-01");
    auto groups = quild::documentGroups(doc);
    ASSERT_EQ(groups.size(), 2u);
    // A merged cell gives its value to every row it spans.
    EXPECT_EQ(groups[0]["major_category"].str(), "画面");  // the merged cell, for both its rows
    EXPECT_EQ(groups[1]["major_category"].str(), "性能");
    auto first = quild::groupItems(groups[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["title"].str(), "ログインできない\nことがある");
    EXPECT_EQ(first[0]["requester"].str(), "山田");
    EXPECT_EQ(first[0]["due_date"].str(), "2024-04-05");
    EXPECT_EQ(first[0]["result"].str(), "対応中");
    EXPECT_EQ(first[0]["response"].str(), "");
    EXPECT_EQ(first[1]["due_date"].str(), "2024-12-01");
    EXPECT_EQ(first[1]["response"].str(), "済");
    const Value& third = quild::groupItems(groups[1])[0];
    EXPECT_EQ(third["due_date"].str(), "2025-01-10");
    // Numbers are assigned again within each group, so the sheet's 3 becomes 1.
    EXPECT_EQ(third["no"].str(), "1");  // numbered within its group, the sheet's 3 read past
    EXPECT_EQ(quild::itemRid(third).size(), quild::kRecordIdLength);

    // The document loads as any other, with nothing to warn about.
    CliRun load = runCli({"load", folder / "out.mld"});
    // A freshly imported file loads with status 0 and nothing on standard error.
    EXPECT_EQ(load.status, 0);
    EXPECT_EQ(load.err, "");
}

// The template can be named by its displayed name instead of its id. When the sheet has no group
// column, the sheet's name becomes the group's name.
TEST(ImportCli, SheetChosenByName) {
    OutputFolder folder("import-sheet");
    const std::string book = makeWorkbook(folder);
    CliRun run = runCli({"import", book, folder / "out.mld", "--template", "課題管理表（簡易版）", "--sheet", "別表"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Value doc = readDocument(folder / "out.mld");
    ASSERT_EQ(quild::documentGroups(doc).size(), 1u);
    const Value& group = quild::documentGroups(doc)[0];
    EXPECT_EQ(group["major_category"].str(), "別表");  // no group column: the sheet's name
    EXPECT_EQ(quild::groupItems(group)[0]["title"].str(), "別表の項目");
    EXPECT_NE(run.err.find("取り込まなかった列: TRUE か FALSE"), std::string::npos) << run.err;

    // When the sheet is missing, the message lists the workbook's sheets and the status is 2.
    CliRun missing = runCli({"import", book, folder / "x.mld", "--template", "requirements_doc", "--sheet", "要件"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "取り込めませんでした: シート「要件」がありません（ブックのシート: 課題一覧、別表）。\n");
}

TEST(ImportCli, Cp932Csv) {
    OutputFolder folder("import-csv");
    // "要件名,優先度 / ログイン,高 / "二行の⏎内容",低" as Excel for Japanese Windows saves it.
    const std::string csv =
        "\x97v\x8c\x8f\x96\xbc,\x97" "D\x90\xe6\x93x\r\n\x83\x8d\x83O\x83" "C\x83\x93,\x8d\x82\r\n\"\x93\xf1\x8ds\x82\xcc\r\n\x93\xe0\x97" "e\",\x92\xe1\r\n";
    writeBytes(folder / "要件一覧.csv", csv);
    CliRun run = runCli({"import", folder / "要件一覧.csv", folder / "out.mld", "--template", "requirements_doc"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Value doc = readDocument(folder / "out.mld");
    const Value& group = quild::documentGroups(doc)[0];
    // With no group column, a CSV's group is named after the file name without its extension.
    EXPECT_EQ(group["major_category"].str(), "要件一覧");
    auto items = quild::groupItems(group);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["title"].str(), "ログイン");
    EXPECT_EQ(items[0]["priority"].str(), "高");
    // The line break inside the quoted cell comes out as a single "\n".
    EXPECT_EQ(items[1]["title"].str(), "二行の\n内容");
    EXPECT_EQ(items[1]["no"].str(), "1-2");
    EXPECT_EQ(readAll(folder / "要件一覧.csv"), csv);
}

TEST(ImportCli, BadInputAndUsage) {
    OutputFolder folder("import-bad");
    // old.xls and locked.xlsx begin with the same header bytes; only the bytes appended to
    // locked.xlsx tell them apart.
    const std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
    writeBytes(folder / "text.xlsx", "要件名\nA\n");
    writeBytes(folder / "locked.xlsx", ole + std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
    writeBytes(folder / "old.xls", ole);
    writeBytes(folder / "noheader.csv", "名前,値\nA,1\n");
    writeBytes(folder / "good.csv", "要件名\nA\n");
    std::string manyRows = "要件名\n";
    // A header followed by one million rows, used to reach the row limit.
    for (int i = 0; i < 1'000'000; ++i) manyRows += "x\n";
    writeBytes(folder / "many.csv", manyRows);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string out = folder / "out.mld";
    // Each case gives its status, a fragment of its message on standard error, nothing on standard
    // output, and no out.mld. folder / "" names the folder itself, and "./good.csv" names the
    // input under another spelling; both end with 74.
    const Case cases[] = {
        {"text named .xlsx", {"import", folder / "text.xlsx", out, "--template", "requirements_doc"}, 2,
         "取り込めませんでした: Excel ブック (.xlsx) として読めません: ZIP 形式のファイルではありません。"},
        {"password-protected", {"import", folder / "locked.xlsx", out, "--template", "requirements_doc"}, 2,
         "パスワードで保護された Excel ブックは読み込めません。"},
        {"Excel 97-2003", {"import", folder / "old.xls", out, "--template", "requirements_doc"}, 2, "(.xls)"},
        {"no header row", {"import", folder / "noheader.csv", out, "--template", "requirements_doc"}, 2,
         "取り込めませんでした: 見出しの行が見つかりません。"},
        {"1,000,000 rows", {"import", folder / "many.csv", out, "--template", "requirements_doc"}, 2, "行が多すぎます"},
        {"missing file", {"import", folder / "none.csv", out, "--template", "requirements_doc"}, 2, "ファイルを開けませんでした: "},
        {"folder as output", {"import", folder / "good.csv", folder / "", "--template", "requirements_doc"}, 74, "書き込めませんでした: "},
        {"output is the input", {"import", folder / "good.csv", folder / "./good.csv", "--template", "requirements_doc"}, 74,
         "取り込むファイルと同じです"},
        {"no template", {"import", folder / "good.csv", out}, 64, "--template"},
        {"unknown template", {"import", folder / "good.csv", out, "--template", "x"}, 64, "テンプレートが見つかりません: x"},
        {"unknown option", {"import", folder / "good.csv", out, "--template", "requirements_doc", "--x"}, 64, "不明なオプションです: --x"},
        {"option without value", {"import", folder / "good.csv", out, "--template"}, 64, "--template の後に値を"},
        {"sheet of a CSV", {"import", folder / "good.csv", out, "--template", "requirements_doc", "--sheet", "a"}, 64, "--sheet は"},
        {"one path", {"import", folder / "good.csv", "--template", "requirements_doc"}, 64, "出力先 (.mld)"},
    };
    // Inputs are recorded before the cases run, so that their bytes can be checked afterwards.
    // many.csv is left out.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const char* name : {"text.xlsx", "locked.xlsx", "old.xls", "noheader.csv", "good.csv"})
        inputs.push_back({folder / name, readAll(folder / name)});
    for (const Case& c : cases) {
        CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        // No case may create the output, so a file left by one case would also fail every later
        // case.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
    for (const auto& [path, bytes] : inputs) EXPECT_EQ(readAll(path), bytes) << path;
}

}  // namespace

namespace {

// What survives a trip through a workbook: the document information, group and child-group
// names, and every field of every item (record ids are new on each import).
std::string contentOf(const Value& doc, const Value& templ) {
    // Builds one string from the document information entries, then each group name with its
    // items. Child groups appear in brackets, and each item is its fields' values in template
    // order, each followed by "|". Record ids are left out, so two imports with different rids
    // compare equal.
    std::string text;
    for (const auto& member : doc["doc_meta"].members())
        text += std::string(member.key.str()) + "=" + std::string(member.value.str()) + ";";
    auto items = [&](const Value& container) {
        for (const Value& item : quild::groupItems(container)) {
            text += "\n  ";
            for (const Value& f : templ["item_fields"].items())
                text += std::string(item[f["key"].str()].str()) + "|";
        }
    };
    for (const Value& group : quild::documentGroups(doc)) {
        text += "\n" + std::string(group["major_category"].str());
        items(group);
        for (const Value& child : quild::groupChildren(group)) {
            text += "\n [" + std::string(child["major_category"].str()) + "]";
            items(child);
        }
    }
    return text;
}

// For each template, a CSV is imported, exported to a workbook and imported again. Whatever
// contentOf covers must come through unchanged.
TEST(ImportCli, RoundTripThroughAnExportedWorkbookForEveryTemplate) {
    OutputFolder folder("import-round-trip");
    for (const Value& templ : quild::listTemplates()) {
        const std::string id(templ["template_id"].str());
        // A sheet of this template's own captions: two groups, the first with a child group where
        // the template has three levels (the sheet of a two-level one has no child-group column),
        // dates in date fields, a line break in a text, the first document-information entry.
        const std::string child = quild::maxGroupDepth(templ) == 3 ? "画面" : "";
        const std::string info(templ["doc_meta_fields"][0]["label"].str());
        // The first line is the first document information label with its value, then an empty
        // line, then the caption row.
        std::string header = info + ",往復 " + id + "\n\n大分類,中分類";
        std::vector<std::string> rows = {"機能,,", "機能," + child + ",", "性能,,"};
        // n grows with every cell, so each cell gets its own value.
        int n = 0;
        for (const Value& f : templ["item_fields"].items()) {
            // The "no" field is skipped because numbers are assigned on import.
            if (f["key"].hasText("no")) continue;
            header += "," + std::string(f["label"].str());
            for (std::string& row : rows) {
                ++n;
                // n % 9 + 1 keeps the day between 1 and 9 behind the "0": n = 9 gives 2024-04-01
                // and n = 1 gives 2024-04-02. Select fields cycle through their options. Text
                // fields are quoted with a line break inside, e.g. n = 1 gives "値1", a line break,
                // then "二行目".
                if (f["widget"].hasText("date")) row += ",2024-04-0" + std::to_string(n % 9 + 1);
                else if (f["widget"].hasText("select")) row += "," + std::string(f["options"][n % f["options"].size()].str());
                else row += ",\"値" + std::to_string(n) + "\n二行目\"";
            }
        }
        std::string csv = header + "\n";
        for (const std::string& row : rows) csv += row + "\n";
        std::ofstream(folder / (id + ".csv"), std::ios::binary) << csv;

        CliRun first = runCli({"import", folder / (id + ".csv"), folder / (id + "-1.mld"), "--template", id});
        ASSERT_EQ(first.status, 0) << id << ": " << first.err;
        CliRun exported = runCli({"export", folder / (id + "-1.mld"), folder / (id + ".xlsx")});
        ASSERT_EQ(exported.status, 0) << id << ": " << exported.err;
        CliRun second = runCli({"import", folder / (id + ".xlsx"), folder / (id + "-2.mld"), "--template", id});
        ASSERT_EQ(second.status, 0) << id << ": " << second.err;

        const Value before = readDocument(folder / (id + "-1.mld"));
        const Value after = readDocument(folder / (id + "-2.mld"));
        EXPECT_EQ(quild::documentGroups(before).size(), 2u) << id;
        EXPECT_EQ(contentOf(after, templ), contentOf(before, templ)) << id;
        // Checks that the document information value came through in contentOf at all.
        EXPECT_NE(contentOf(before, templ).find("往復 " + id), std::string::npos) << id;
    }
}

}  // namespace
