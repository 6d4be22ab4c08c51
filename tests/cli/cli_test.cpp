#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "tests/cli/cli_support.h"

using namespace quild;

TEST(CliNew, PrintsTheBlankDocumentOfATemplate) {
    CliRun run = runCli({"new", "issue_tracker_full"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, json::fileFormText(blankDocument(*findTemplate("issue_tracker_full"))));
    EXPECT_EQ(runCli({"new", "nonexistent"}).status, 64);
    EXPECT_EQ(runCli({"new"}).status, 64);
}

TEST(CliLoad, PrintsTheNormalisedDocumentAndItsWarnings) {
    CliRun run = runCli({"load", fixture("old_version.mld")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "テンプレートのバージョンが一致しません（ファイル: 1.0.0 / テンプレート: 1.1.0）。"
              "欠落しているフィールドはデフォルト値で補完されます。\n");
    Value doc = json::parse(run.out).value();
    const Value& item = doc["groups"][0]["items"][0];
    EXPECT_EQ(item["no"].str(), "1-1");
    EXPECT_EQ(item["rid"].str(), "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(item["acceptance"].str(), "");
    EXPECT_EQ(run.out, json::fileFormText(doc));  // exactly the file form
}

TEST(CliLoad, LoadingItsOwnOutputChangesNothing) {
    CliRun first = runCli({"load", std::string(QUILD_TEST_DATA) + "/../../examples/requirements.mld"});
    ASSERT_EQ(first.status, 0) << first.err;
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
        EXPECT_EQ(run.out, "") << c.file;
    }
}

TEST(CliHelp, DocumentsEverySubcommand) {
    CliRun run = runCli({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"new TEMPLATE_ID", "load FILE"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    EXPECT_EQ(runCli({"bogus"}).status, 64);
}
