// `quild impact` and `quild check`, driven end to end as a separate process.
#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/value.h"
#include "tests/cli/cli_support.h"

using namespace quild;
using json::Value;

// The text form has one tab-separated line per reached record: a reference numbered from IMP-001
// in output order, the document's name, the item number, the label, and the path from the origin
// joined by arrows. Here req-login reaches two basic-design records directly and one detail-design
// record below each of them, so the paths have two or three steps.
TEST(CliImpact, ListsEveryRecordReachedWithItsPath) {
    CliRun run = runCli({"impact", fixture("trace.mlproj"), "req-login"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Line breaks inside a label become spaces; an empty label reads as untitled.
    EXPECT_EQ(run.out,
              "IMP-001\t基本設計\t1-1\t認証方式\t要件定義 1-1 → 基本設計 1-1\n"
              "IMP-002\t基本設計\t1-2\tセッション 管理\t要件定義 1-1 → 基本設計 1-2\n"
              "IMP-003\t詳細設計\t1-1\tパスワード照合\t要件定義 1-1 → 基本設計 1-1 → 詳細設計 1-1\n"
              "IMP-004\t詳細設計\t1-2\t（無題）\t要件定義 1-1 → 基本設計 1-2 → 詳細設計 1-2\n");

    // A record with nothing linked below it still exits with status 0, and it prints one
    // explanatory line instead of empty output.
    CliRun leaf = runCli({"impact", fixture("trace.mlproj"), "det-token"});
    EXPECT_EQ(leaf.status, 0);
    EXPECT_EQ(leaf.out, "この起点に波及するレコードはありません（リンク未設定の可能性）。\n");
}

// In JSON the origin's label keeps its line break ("セッション\n管理"), unlike the text form. Each
// affected record adds its reference, the rid of the record it was reached from, its depth from
// the origin, and the rids along the way. One step down gives depth 1 and a path of two rids.
TEST(CliImpact, JsonHasTheOriginTheAffectedRecordsAndTheWarnings) {
    CliRun run = runCli({"impact", "--json", fixture("trace.mlproj"), "bas-session"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Value out = parsed(run.out);
    EXPECT_EQ(out, parsed(R"({
        "origin": {"rid": "bas-session", "docKey": "basic_design", "no": "1-2", "label": "セッション\n管理",
                   "gi": 0, "ci": null, "ii": 1},
        "affected": [{"ref": "IMP-001", "rid": "det-token", "docKey": "detail_design", "no": "1-2", "label": "",
                      "gi": 0, "ci": null, "ii": 1, "parent": "bas-session", "depth": 1,
                      "path": ["bas-session", "det-token"]}],
        "warnings": []})"));

    // An origin that no record has is a result to look at: status 1, the same output.
    CliRun problems = runCli({"impact", fixture("trace_problems.mlproj"), "gone", "--json"});
    // The options may follow the positional arguments. The project-wide warnings (a duplicate rid,
    // then a broken link) come before the missing-origin warning, and the origin is null rather
    // than absent.
    ASSERT_EQ(problems.status, 1) << problems.err;
    const Value missing = parsed(problems.out);
    EXPECT_TRUE(missing["origin"].isNull());
    EXPECT_EQ(missing["affected"].size(), 0u);
    EXPECT_EQ(missing["warnings"], parsed(R"([
        "重複した rid を検出しました（影響分析が不正確になる可能性）: bas-auth — 基本設計 1-3「認証方式（写し）」（最初のレコード: 基本設計 1-1「認証方式」）",
        "リンク切れ: レコード bas-session が参照する上流 req-deleted は存在しません — 基本設計 1-2「セッション管理」",
        "起点レコード rid=gone が見つかりません"])"));

    // With trace.mlproj, which has no link problems, the missing origin is the only line printed,
    // marked with ⚠.
    CliRun text = runCli({"impact", fixture("trace.mlproj"), "gone"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "⚠ 起点レコード rid=gone が見つかりません\n");
}

// The origin exists here, so the status stays 0 even with warnings. The warnings are printed after
// all record lines, each marked ⚠ and followed by the place of the record it concerns.
TEST(CliImpact, WarningsFollowTheRecords) {
    CliRun run = runCli({"impact", fixture("trace_problems.mlproj"), "req-login"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "IMP-001\t基本設計\t1-1\t認証方式\t要件定義 1-1 → 基本設計 1-1\n"
              "IMP-002\t基本設計\t1-2\tセッション管理\t要件定義 1-1 → 基本設計 1-2\n"
              "⚠ 重複した rid を検出しました（影響分析が不正確になる可能性）: bas-auth — 基本設計 1-3「認証方式（写し）」"
              "（最初のレコード: 基本設計 1-1「認証方式」）\n"
              "⚠ リンク切れ: レコード bas-session が参照する上流 req-deleted は存在しません — 基本設計 1-2「セッション管理」\n");
}

// The output of check is the same with and without --strict; only the exit status differs. Link
// problems alone fail the check, and under --strict an incomplete item fails it too.
TEST(CliCheck, ReportsLinkProblemsAndIncompleteItemsWithItsExitStatus) {
    struct Case {
        const char* file;
        std::vector<std::string> options;
        int status;
        const char* out;
    };
    // trace.mlproj has one requirement whose review or acceptance is not OK, and no link problems.
    const std::string cleanReport =
        "リンクの問題はありません。\n"
        "未完了の項目（レビュー／承諾が OK でない項目）:\n"
        "  要件定義: 未完了 1 件\n"
        "  基本設計: 未完了なし（全件OK）\n"
        "  詳細設計: 未完了なし（全件OK）\n";
    // A slot the project does not fill is reported as 未追加, as detail_design is here.
    const std::string problemReport =
        "リンクの問題: 2 件\n"
        "⚠ 重複した rid を検出しました（影響分析が不正確になる可能性）: bas-auth — 基本設計 1-3「認証方式（写し）」"
        "（最初のレコード: 基本設計 1-1「認証方式」）\n"
        "⚠ リンク切れ: レコード bas-session が参照する上流 req-deleted は存在しません — 基本設計 1-2「セッション管理」\n"
        "未完了の項目（レビュー／承諾が OK でない項目）:\n"
        "  要件定義: 未完了なし（全件OK）\n"
        "  基本設計: 未完了 2 件\n"
        "  詳細設計: 未追加\n";
    const Case cases[] = {
        {"trace.mlproj", {}, 0, cleanReport.c_str()},
        {"trace.mlproj", {"--strict"}, 1, cleanReport.c_str()},  // an incomplete requirement
        {"trace_problems.mlproj", {}, 1, problemReport.c_str()},
        {"trace_problems.mlproj", {"--strict"}, 1, problemReport.c_str()},
    };
    // The options go after the project path. The failure message adds the option count so the four
    // cases can be told apart.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check", fixture(c.file)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliRun run = runCli(args);
        EXPECT_EQ(run.status, c.status) << c.file << " " << c.options.size();
        EXPECT_EQ(run.out, c.out) << c.file;
        EXPECT_EQ(run.err, "") << c.file;
    }

    // All complete and no problems: --strict passes too.
    CliRun none = runCli({"check", "--strict", fixture("project.mlproj")});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("  要件定義: 未追加\n"), std::string::npos) << none.out;
}

// The JSON messages omit the record's place that the text form appends. A duplicate rid also names
// the first record that used it, and a broken link names the missing upstream rid. The incomplete
// count of an absent slot is null rather than 0.
TEST(CliCheck, JsonNamesEachProblemsRecordAndSlot) {
    CliRun run = runCli({"check", fixture("trace_problems.mlproj"), "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(parsed(run.out), parsed(R"({
        "problems": [
          {"kind": "duplicate_rid",
           "message": "重複した rid を検出しました（影響分析が不正確になる可能性）: bas-auth",
           "record": {"rid": "bas-auth", "docKey": "basic_design", "no": "1-3", "label": "認証方式（写し）",
                      "gi": 0, "ci": null, "ii": 2},
           "first": {"rid": "bas-auth", "docKey": "basic_design", "no": "1-1", "label": "認証方式",
                     "gi": 0, "ci": null, "ii": 0}},
          {"kind": "unresolved_link",
           "message": "リンク切れ: レコード bas-session が参照する上流 req-deleted は存在しません",
           "record": {"rid": "bas-session", "docKey": "basic_design", "no": "1-2", "label": "セッション管理",
                      "gi": 0, "ci": null, "ii": 1},
           "upstream": "req-deleted"}],
        "incomplete": {"requirements": 0, "basic_design": 2, "detail_design": null},
        "suspect": [],
        "warnings": []})"));

    // A slot that is there but cannot be read is a problem of its own, never an empty slot; it is
    // named on the error stream and in the warnings too.
    CliRun partial = runCli({"check", "--json", fixture("project_with_warning.mlproj")});
    // The unreadable slot's incomplete count is null, the same as for an absent slot, so only the
    // problem entry tells the two apart.
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.err, "[basic_design] 文書形式が不正なためスキップしました（string）\n");
    EXPECT_EQ(parsed(partial.out), parsed(R"({
        "problems": [
          {"kind": "unreadable_document",
           "message": "読み込めない文書: 基本設計 — 文書形式が不正なためスキップしました（string）",
           "slot": "basic_design", "reason": "文書形式が不正なためスキップしました（string）"}],
        "incomplete": {"requirements": 1, "basic_design": null, "detail_design": null},
        "suspect": [],
        "warnings": ["[basic_design] 文書形式が不正なためスキップしました（string）"]})"));
}

// Every case writes nothing to standard output. A file that cannot be opened, parsed or recognised
// as a project gives status 2, and a usage error gives 64 followed by a pointer to --help.
TEST(CliTrace, UnreadableFilesAndWrongArguments) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string notProject =
        "ファイルを開けませんでした: プロジェクトファイルではありません（schema が \"orvikquild.project\" ではありません）。\n";
    // The OS error text and its number are passed through as they are, and a parse failure gives
    // its line and column.
    const Case cases[] = {
        {{"check", fixture("no_such_file.mlproj")}, 2,
         "ファイルを開けませんでした: No such file or directory (os error 2)\n"},
        {{"impact", fixture("malformed.mld"), "r"}, 2,
         "ファイルを開けませんでした: JSON を解析できません（3 行 16 列）: 予期しない文字があります\n"},
        {{"check", fixture("requirements_a.mld"), "--strict"}, 2, notProject},
        {{"impact", fixture("requirements_a.mld"), "r", "--json"}, 2, notProject},
        {{"check"}, 64, "check にはプロジェクトファイルを 1 つ指定してください。\nquild --help で使い方を表示します。\n"},
        {{"impact", fixture("trace.mlproj")}, 64,
         "impact にはプロジェクトファイルと起点レコードの rid を指定してください。\nquild --help で使い方を表示します。\n"},
        {{"impact", fixture("trace.mlproj"), "r", "--strict"}, 64,
         "不明なオプションです: --strict\nquild --help で使い方を表示します。\n"},
        {{"check", fixture("trace.mlproj"), "-x"}, 64, "不明なオプションです: -x\nquild --help で使い方を表示します。\n"},
    };
    // The failure message names the subcommand and the last argument, which together tell the
    // cases apart.
    for (const Case& c : cases) {
        CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.out, "") << c.args[0] << " " << c.args.back();
    }

    // The help text lists the usage line of every subcommand, including the three forms of
    // suspect.
    CliRun help = runCli({"--help"});
    for (const char* word : {"impact PROJECT RID [--json]", "check PROJECT [--json] [--strict]", "suspect PROJECT [--json]",
                             "suspect PROJECT --confirm RID", "suspect PROJECT --confirm-all"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

namespace {

// A project file written into the folder, its documents given as JSON text.
std::string projectFile(const OutputFolder& folder, const std::string& name, const std::string& documents) {
    // The documents text is inserted verbatim, so a test can give it JSON that is not an object.
    // The temporary ofstream is flushed and closed at the end of the statement, before the path is
    // returned.
    const std::string path = folder / name;
    std::ofstream(path) << R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "documents": )"
                        << documents << "}";
    return path;
}

// A single requirement, r1, whose review is OK, so this slot never makes --strict fail.
const char* const kRequirements =
    R"({"template_id": "requirements_doc", "groups": [{"major_category": "機能", "items": [{"rid": "r1", "title": "検索", "review": "OK"}]}]})";

}  // namespace

// Each kind of unreadable basic-design slot fails check with status 1, with or without --strict.
// The first output line names the document, the slot line reads 読み込めません, and standard error names
// the slot.
TEST(CliCheck, ADocumentThatCannotBeReadFailsTheCheckWithItsReason) {
    OutputFolder folder("check-unreadable");
    struct Case {
        const char* name;
        std::string basicDesign;
        const char* reason;
    };
    // No reason text is pinned for the unknown template; only the line's prefix is checked.
    const Case cases[] = {
        {"string", R"("未作成")", "文書形式が不正なためスキップしました（string）"},
        {"groups", R"({"template_id": "basic_design", "groups": 3})", "大項目一覧（groups）が配列ではありません"},
        {"template", R"({"template_id": "no_such_template", "groups": []})", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = projectFile(folder, std::string(c.name) + ".mlproj",
                                             std::string(R"({"requirements": )") + kRequirements +
                                                 R"(, "basic_design": )" + c.basicDesign + "}");
        for (const char* strict : {"", "--strict"}) {
            std::vector<std::string> args = {"check", path};
            // The empty string stands for the run without options, so only "--strict" is ever
            // pushed.
            if (*strict) args.push_back(strict);
            CliRun run = runCli(args);
            EXPECT_EQ(run.status, 1) << c.name << " " << strict;
            // rfind with position 0 returning 0 tests that the first line starts with the prefix.
            const std::string first = run.out.substr(0, run.out.find('\n'));
            EXPECT_EQ(first.rfind("⚠ 読み込めない文書: 基本設計 — ", 0), 0u) << run.out;
            if (c.reason) {
                EXPECT_NE(first.find(c.reason), std::string::npos) << run.out;
            }
            EXPECT_NE(run.out.find("  基本設計: 読み込めません\n"), std::string::npos) << run.out;
            EXPECT_NE(run.err.find("[basic_design] "), std::string::npos) << run.err;
        }
    }

    // An empty slot is no problem.
    const std::string empty = projectFile(folder, "empty.mlproj", std::string(R"({"requirements": )") + kRequirements + "}");
    // With only the complete requirements slot present, even --strict passes, and the missing
    // basic design is shown as 未追加.
    CliRun fine = runCli({"check", "--strict", empty});
    EXPECT_EQ(fine.status, 0) << fine.out << fine.err;
    EXPECT_NE(fine.out.find("  基本設計: 未追加\n"), std::string::npos) << fine.out;
}

// A documents value that is an array, a string, null or a number makes the file no project. Both
// subcommands, in text and JSON, give status 2, the same message, and empty standard output.
TEST(CliCheck, ATableOfDocumentsThatIsNoObjectIsNotAProject) {
    OutputFolder folder("check-documents");
    const std::string message =
        "ファイルを開けませんでした: プロジェクトファイルではありません（documents がオブジェクトではありません）。\n";
    for (const char* documents : {"[]", "\"要件\"", "null", "7"}) {
        // The same p.mlproj is rewritten for each documents value before it is run.
        const std::string path = projectFile(folder, "p.mlproj", documents);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"check", path}, {"check", path, "--json"}, {"impact", path, "r1"}}) {
            CliRun run = runCli(args);
            EXPECT_EQ(run.status, 2) << documents << " " << args[0];
            EXPECT_EQ(run.err, message) << documents;
            EXPECT_EQ(run.out, "") << documents;
        }
    }
}

// b1 links up to r1 and each bN links up to b(N-1), so record bN is reached at depth N through a
// path of N+1 rids.
TEST(CliImpact, ALongChainGivesEachRecordItsParentAndDepthAndABoundedPath) {
    // r1 ← b1 ← … ← b70: paths of up to 71 steps.
    OutputFolder folder("impact-chain");
    std::string items;
    for (int i = 1; i <= 70; ++i) {
        if (i > 1) items += ", ";
        items += R"({"rid": "b)" + std::to_string(i) + R"(", "no": ")" + std::to_string(i) + R"(", "links": [")" +
                 (i == 1 ? std::string("r1") : "b" + std::to_string(i - 1)) + R"("]})";
    }
    const std::string path = projectFile(
        folder, "chain.mlproj",
        std::string(R"({"requirements": )") + kRequirements +
            R"(, "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "設計", "no_format": "", "items": [)" +
            items + "]}]}}");

    // The JSON form puts --json after the positional arguments.
    CliRun json = runCli({"impact", path, "r1", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Value affected = parsed(json.out)["affected"];
    ASSERT_EQ(affected.size(), 70u);
    struct Case {
        std::size_t position;
        const char* parent;
        std::int64_t depth;
        std::size_t pathSize;
        bool truncated;
    };
    // The record at position k is b(k+1), at depth k+1. The path is kept whole up to 64 rids; b64
    // has 65 and keeps the first 32 and last 32, dropping b32.
    const Case cases[] = {
        {0, "r1", 1, 2, false},
        {62, "b62", 63, 64, false},
        {63, "b63", 64, 64, true},  // 65 steps: the first and last 32
        {69, "b69", 70, 64, true},
    };
    for (const Case& c : cases) {
        const Value& record = affected[c.position];
        EXPECT_EQ(record["parent"].str(), c.parent) << c.position;
        EXPECT_EQ(record["depth"].int64(), c.depth) << c.position;
        EXPECT_EQ(record["path"].size(), c.pathSize) << c.position;
        // path_truncated counts as false when the key is absent, not only when it is false.
        EXPECT_EQ(record["path_truncated"].isBool() && record["path_truncated"].boolean(), c.truncated) << c.position;
    }
    // b70's 71 rids are cut to r1 through b31 (indices 0 to 31) and b39 through b70 (indices 32 to
    // 63), dropping the 7 rids b32 to b38.
    EXPECT_EQ(affected[69]["path"][0].str(), "r1");
    EXPECT_EQ(affected[69]["path"][31].str(), "b31");
    EXPECT_EQ(affected[69]["path"][32].str(), "b39");
    EXPECT_EQ(affected[69]["path"][63].str(), "b70");

    CliRun text = runCli({"impact", path, "r1"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The search for a newline starts before the trailing one, so the substring is the whole last
    // line.
    const std::string lastLine = text.out.substr(text.out.rfind('\n', text.out.size() - 2) + 1);
    // The text form keeps the origin and the first two records, then the last three. Of 71 steps
    // that leaves 71 − 6 = 65 skipped. r1 has no item number, so it appears by its title in
    // brackets.
    EXPECT_EQ(lastLine, "IMP-070\t基本設計\t70\t（無題）\t要件定義「検索」 → 基本設計 1 → 基本設計 2 → … 65 件 … → "
                        "基本設計 68 → 基本設計 69 → 基本設計 70\n");
}
