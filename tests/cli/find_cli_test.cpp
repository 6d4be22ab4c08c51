// `quild find`, driven end to end as a separate process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "core/json/value.h"

namespace {

// Each hit is one tab-separated line: document, number, label, field and the line of text that
// matched. Group hits have an empty number and the field "group".
TEST(CliFind, TextNamesDocumentNumberLabelFieldAndLineOfEachHit) {
    // A group name, item labels (one with a line break inside), in slot order.
    const CliRun run = runCli({"find", fixture("trace.mlproj"), "認証"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "基本設計\t\t認証\tgroup\t認証\n"
              "基本設計\t1-1\t認証方式\titem_name\t認証方式\n"
              "詳細設計\t\t認証処理\tgroup\t認証処理\n");
}

// The label keeps its line break, while text holds only the line with the hit. A hit in a single
// document's information has docKey "document", a null rid and an empty number.
TEST(CliFind, JsonHitsCarryTheRecordAndTheLineOfTheHit) {
    const CliRun run = runCli({"find", fixture("trace.mlproj"), "管理", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parsed(run.out), parsed(R"({"hits": [
        {"docKey": "basic_design", "rid": "bas-session", "no": "1-2", "label": "セッション\n管理",
         "field": "item_name", "text": "管理"}]})"));
    const CliRun document = runCli({"find", fixture("requirements_a.mld"), "a", "--json"});
    ASSERT_EQ(document.status, 0) << document.err;
    EXPECT_EQ(parsed(document.out), parsed(R"({"hits": [
        {"docKey": "document", "rid": null, "no": "", "label": "文書情報", "field": "info", "text": "A"}]})"));
}

// Status 0 means a hit and 1 means none. Status 2 means an input that cannot be read, and 64 means
// a usage error such as a missing or empty search term. With --case, "a" no longer matches the "A"
// that the plain search finds.
TEST(CliFind, CaseOptionAndExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"find", fixture("requirements_a.mld"), "a"}, 0},
        {{"find", fixture("requirements_a.mld"), "ａ"}, 0},  // full width finds half width
        {{"find", fixture("requirements_a.mld"), "a", "--case"}, 1},
        {{"find", fixture("trace.mlproj"), "見つからない"}, 1},
        {{"find", fixture("trace.mlproj"), "req-login"}, 1},  // rids are no text
        {{"find", fixture("malformed.mld"), "a"}, 2},
        {{"find", fixture("missing_template.mld"), "a"}, 2},
        {{"find", fixture("no-such-file.mld"), "a"}, 2},
        {{"find", fixture("trace.mlproj")}, 64},
        {{"find", fixture("trace.mlproj"), ""}, 64},
        {{"find", fixture("trace.mlproj"), "a", "b"}, 64},
        {{"find", "--bogus", fixture("trace.mlproj"), "a"}, 64},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.args.back() << "\n" << run.err;
        // Only failures are required to write to standard error; stderr is not checked for
        // statuses 0 and 1.
        if (c.status >= 2) {
            EXPECT_NE(run.err, "") << c.args[1];
        }
    }
}

}  // namespace
