/*
 * Runs the quild command-line program as a child process through runCli and checks its exit
 * status, standard output, standard error and any files it writes. The subcommands covered are
 * new, load, merge, --help and export. Documents and projects are compared with their canonical
 * text from json::fileFormText. Several tests feed a command's own output back in to show that
 * loading is stable. The export test selects an exporter program through environment variables set
 * for the duration of the test.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "tests/cli/cli_support.h"

using namespace quild;

namespace {

// Returns the member keys in their stored order, so comparisons with it also check the order of
// the slots.
std::vector<std::string> keysOf(const Value& object) {
    std::vector<std::string> keys;
    for (const json::Member& m : object.members()) keys.emplace_back(m.key.str());
    return keys;
}

}  // namespace

TEST(CliNew, PrintsTheBlankDocumentOfATemplate) {
    CliRun run = runCli({"new", "issue_tracker_full"});
    EXPECT_EQ(run.status, 0);
    // The output is exactly the file-form text of the template's blank document, byte for byte.
    EXPECT_EQ(run.out, json::fileFormText(blankDocument(*findTemplate("issue_tracker_full"))));
    // An unknown template id and a missing argument both exit with status 64.
    EXPECT_EQ(runCli({"new", "nonexistent"}).status, 64);
    EXPECT_EQ(runCli({"new"}).status, 64);
}

TEST(CliLoad, PrintsTheNormalisedDocumentAndItsWarnings) {
    CliRun run = runCli({"load", fixture("old_version.mld")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The version mismatch goes to standard error and the load still succeeds with status 0.
    EXPECT_EQ(run.err,
              "テンプレートのバージョンが一致しません（ファイル: 1.0.0 / テンプレート: 1.1.0）。"
              "欠落しているフィールドはデフォルト値で補完されます。\n");
    Value doc = json::parse(run.out).value();
    const Value& item = doc["groups"][0]["items"][0];
    EXPECT_EQ(item["no"].str(), "1-1");
    EXPECT_EQ(item["rid"].str(), "11111111-1111-4111-8111-111111111111");
    // A field missing from the older file comes back as the empty default.
    EXPECT_EQ(item["acceptance"].str(), "");
    EXPECT_EQ(run.out, json::fileFormText(doc));  // exactly the file form
}

TEST(CliLoad, LoadingItsOwnOutputChangesNothing) {
    CliRun first = runCli({"load", std::string(QUILD_TEST_DATA) + "/../../examples/requirements.mld"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The example file is already stored in canonical form, so loading it reproduces it byte for
    // byte.
    EXPECT_EQ(first.out, readAll(std::string(QUILD_TEST_DATA) + "/../../examples/requirements.mld"));
}

TEST(CliLoad, FailuresHaveTheirStatusAndMessage) {
    struct Case {
        const char* file;
        int status;
        const char* message;
    } cases[] = {
        {"missing_template.mld", 3, "このファイルには追加モジュールが必要です（template_id: vendor_addon）。\n"},
        {"malformed.mld", 2, "ファイルを開けませんでした: JSON を解析できません（3 行 16 列）: 予期しない文字があります\n"},
        {"bad_structure.mld", 2, "ファイルを開けませんでした: 大項目一覧（groups）が配列ではありません\n"},
        {"no_such_file.mld", 2, "ファイルを開けませんでした: No such file or directory (os error 2)\n"},
    };
    for (const Case& c : cases) {
        CliRun run = runCli({"load", fixture(c.file)});
        EXPECT_EQ(run.status, c.status) << c.file;
        EXPECT_EQ(run.err, c.message) << c.file;
        // No failing load prints any part of a document to standard output.
        EXPECT_EQ(run.out, "") << c.file;
    }
}

TEST(CliLoad, ProjectFilesOpenWithTheSlotsThatCouldBeReadAndKeepTheOthersAsTheyStand) {
    CliRun run = runCli({"load", fixture("project_with_warning.mlproj")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "[basic_design] 文書形式が不正なためスキップしました（string）\n");
    Value project = json::parse(run.out).value();
    EXPECT_EQ(run.out, json::fileFormText(project));
    // The unreadable slot is written back exactly as read; a key outside the slots is dropped.
    EXPECT_EQ(keysOf(project["documents"]), (std::vector<std::string>{"requirements", "basic_design"}));
    EXPECT_EQ(project["documents"]["basic_design"].str(), "未作成");
    EXPECT_EQ(project["project_meta"]["client"].str(), "社内");
    const Value& item = projectSlotDocument(project, "requirements")["groups"][0]["items"][0];
    EXPECT_EQ(item["no"].str(), "1-1");
    EXPECT_EQ(item["acceptance"].str(), "");

    // Its own output reads back unchanged, with the same warning.
    OutputFolder folder("load");
    // Writing the output back to disk and loading it again must give the same warning and
    // identical output.
    std::ofstream(folder / "again.mlproj", std::ios::binary) << run.out;
    CliRun again = runCli({"load", folder / "again.mlproj"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, run.err);
    EXPECT_EQ(again.out, run.out);
}

TEST(CliMerge, TheLaterDocumentOfASlotWinsAndTheInputsStayAsTheyWere) {
    OutputFolder folder("merge");
    const std::string a = fixture("requirements_a.mld"), b = fixture("requirements_b.mld");
    const std::string textA = readAll(a), textB = readAll(b);
    // The arguments are the output path followed by the input files, in order; b is named after a,
    // so its document takes the requirements slot.
    CliRun run = runCli({"merge", folder / "out.mlproj", a, b});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "スロット requirements に複数の文書が指定されたため後の文書で上書きしました\n");
    EXPECT_EQ(run.out, "");

    std::string written = readAll(folder / "out.mlproj");
    Value project = json::parse(written).value();
    EXPECT_TRUE(isProjectValue(project));
    EXPECT_EQ(keysOf(project["documents"]), std::vector<std::string>{"requirements"});
    EXPECT_EQ(projectSlotDocument(project, "requirements")["report_title"].str(), "B");
    // Loading the merged file prints it unchanged, so merge already writes the canonical form.
    EXPECT_EQ(runCli({"load", folder / "out.mlproj"}).out, written);  // already in its read form

    EXPECT_EQ(readAll(a), textA);
    EXPECT_EQ(readAll(b), textB);
    // The inputs are left byte for byte unchanged, and no file of this name is created beside
    // them.
    EXPECT_FALSE(std::filesystem::exists(fixture("requirements_b._json")));
}

TEST(CliMerge, NothingIsWrittenWhenNoSlotIsFilled) {
    OutputFolder folder("merge-none");
    CliRun run = runCli({"merge", folder / "out.mlproj", fixture("work_procedure.mld")});
    // When no input fills a slot, the status is 1, the two warning lines are printed and no output
    // file is created.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "テンプレート \"work_procedure\" はプロジェクトのスロットに対応しないため取り込めません\n"
              "スロット対象（要件/基本/詳細/課題）の文書がありませんでした。\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mlproj"));
}

TEST(CliMerge, FilesThatCannotBeTakenInAreSkippedWithOneLineEach) {
    OutputFolder folder("merge-skip");
    const std::vector<std::string> inputs = {
        fixture("project.mlproj"),    fixture("missing_template.mld"), fixture("malformed.mld"),
        fixture("bad_structure.mld"), fixture("no_such_file.mld"),
        fixture("requirements_a.mld"),
    };
    std::vector<std::string> args = {"merge", folder / "out.mlproj"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    CliRun run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Each input that cannot be taken in gives one standard error line prefixed with its path; the
    // readable file is still merged, with status 0.
    EXPECT_EQ(run.err,
              inputs[0] + ": プロジェクトファイルのため取り込めません（スキップ）\n" +
              inputs[1] + ": このファイルには追加モジュールが必要です（template_id: vendor_addon）。\n" +
              inputs[2] + ": 読み込みに失敗しました（JSON を解析できません（3 行 16 列）: 予期しない文字があります）\n" +
              inputs[3] + ": 読み込みに失敗しました（大項目一覧（groups）が配列ではありません）\n" +
              inputs[4] + ": 読み込みに失敗しました（No such file or directory (os error 2)）\n");
    Value project = json::parse(readAll(folder / "out.mlproj")).value();
    EXPECT_EQ(projectSlotDocument(project, "requirements")["report_title"].str(), "A");
}

TEST(CliMerge, AProjectThatCannotBeWrittenFailsAfterItsWarnings) {
    OutputFolder folder("merge-fail");
    CliRun run = runCli({"merge", folder / "missing/out.mlproj", fixture("work_procedure.mld"),
                         fixture("requirements_a.mld")});
    // A missing output folder gives status 74, but only after the warnings for the inputs have
    // been printed.
    EXPECT_EQ(run.status, 74);
    EXPECT_EQ(run.err,
              "テンプレート \"work_procedure\" はプロジェクトのスロットに対応しないため取り込めません\n"
              "取り込みに失敗しました: No such file or directory (os error 2)\n");
    // folder / "" names the folder itself; it stays empty, so no partial output or missing
    // subfolder was created.
    EXPECT_TRUE(std::filesystem::is_empty(folder / ""));

    // merge with an output path but no inputs, or with nothing at all, is a usage error, status
    // 64.
    EXPECT_EQ(runCli({"merge", folder / "out.mlproj"}).status, 64);
    EXPECT_EQ(runCli({"merge"}).status, 64);
}

TEST(CliHelp, DocumentsEverySubcommand) {
    CliRun run = runCli({"--help"});
    EXPECT_EQ(run.status, 0);
    // Each subcommand's usage line appears in the help text; an unknown subcommand exits with
    // status 64.
    for (const char* word : {"new TEMPLATE_ID", "load FILE", "merge OUT FILE..."})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    EXPECT_EQ(runCli({"bogus"}).status, 64);
}

TEST(CliExport, RunsTheExporterWithTheLoadedDocument) {
    auto dir = std::filesystem::temp_directory_path() / ("quild-cli-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("PROCEDURE_EXPORTER_EXE", QUILD_FAKE_EXPORTER, 1);
    ::setenv("FAKE_EXPORTER_MODE", "write", 1);  // the stand-in copies the request to the output

    std::string out = (dir / "doc.docx").string();
    CliRun run = runCli({"export", fixture("old_version.mld"), out});
    EXPECT_EQ(run.status, 0) << run.err;
    // On success the program prints the output path followed by a newline.
    EXPECT_EQ(run.out, out + "\n");
    Value request = json::parse(readAll(out)).value();
    EXPECT_EQ(request["data"]["groups"][0]["items"][0]["no"].str(), "1-1");
    // The request holds the loaded document under "data" and its template under "template"; the
    // old-version fixture appears already normalised.
    EXPECT_EQ(request["template"]["template_id"].str(), "requirements_doc");

    // A project exports the slot asked for.
    std::string project = (dir / "p.mlproj").string();
    ASSERT_EQ(runCli({"merge", project, fixture("requirements_a.mld"), fixture("work_procedure.mld")}).status, 0);
    // Asking for a slot the project does not fill gives status 2.
    EXPECT_EQ(runCli({"export", project, out, "--slot", "basic_design"}).status, 2);  // empty slot
    EXPECT_EQ(runCli({"export", project, out, "--slot", "requirements"}).status, 0);

    // A figure the exporter cannot include is a warning on standard error; the export succeeds.
    Value withFigure = json::parse(readAll(fixture("old_version.mld"))).value();
    // The results of set and setAt are assigned back at each level, carrying the new figure from
    // the item up to the whole document.
    Value item = withFigure["groups"][0]["items"][0].set(
        "figures", Value::array({Value::object({{Value("caption"), Value("壊れた画像")},
                                                {Value("mime"), Value("image/png")},
                                                {Value("data"), Value("AAAA")}})}));
    withFigure = withFigure.set("groups", withFigure["groups"].setAt(
        0, withFigure["groups"][0].set("items", withFigure["groups"][0]["items"].setAt(0, item))));
    std::string broken = (dir / "broken_figure.mld").string();
    std::ofstream(broken, std::ios::binary) << json::fileFormText(withFigure);
    run = runCli({"export", broken, out});
    EXPECT_EQ(run.status, 0) << run.err;
    // The warning comes last on standard error and the export still exits with status 0.
    EXPECT_TRUE(run.err.ends_with("\n警告: 画像データを読み取れない図 1 件は、出力に含まれていません。\n")) << run.err;

    ::setenv("FAKE_EXPORTER_MODE", "stderr", 1);
    run = runCli({"export", fixture("old_version.mld"), out});
    EXPECT_EQ(run.status, 1);
    // In stderr mode the exporter fails: the program exits with status 1 and passes on the
    // exporter's error text after its own message.
    EXPECT_NE(run.err.find("Word 出力に失敗しました:\nerror: template missing"), std::string::npos) << run.err;
    ::unsetenv("PROCEDURE_EXPORTER_EXE");
    std::filesystem::remove_all(dir);
}
