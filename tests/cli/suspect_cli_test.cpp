// `quild suspect` and the suspect links of `quild check`, driven end to end as a separate process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json/parse.h"
#include "core/json/value.h"
#include "tests/cli/cli_support.h"

using namespace quild;
using json::Value;

namespace {

// The fixture: req-login was rewritten after bas-auth was stamped against it; bas-session links to it
// without a stamp (made before stamps existed); det-password's stamp is current; the other stamps
// are broken (a number, a text where an object belongs) or name a rid the record does not link to.
const char* const kFixture = "suspect.mlproj";

// The one suspect link, tab-separated: the record's document, number, label and rid, then the same
// four for the upstream record it links to.
const char* const kSuspectLine =
    "基本設計\t1-1\t認証方式\tbas-auth\t要件定義\t1-1\tログイン機能（二要素認証）\treq-login\n";

// The project without any record's link stamps: what must stay as it was when only stamps change.
Value withoutStamps(const Value& project) {
    // Rebuilds a group or child container with link_stamps removed from each of its items.
    const auto strip = [](const Value& container) {
        std::vector<Value> items;
        for (const Value& item : container["items"].items()) items.push_back(item.remove("link_stamps"));
        return container.set("items", Value::array(std::move(items)));
    };
    Value documents = project["documents"];
    // Goes through every document slot, its groups, and their children one level down; anything
    // nested deeper is left as it is.
    for (const json::Member& slot : project["documents"].members()) {
        std::vector<Value> groups;
        for (const Value& group : slot.value["groups"].items()) {
            Value next = strip(group);
            if (group.has("children")) {
                std::vector<Value> children;
                for (const Value& child : group["children"].items()) children.push_back(strip(child));
                next = next.set("children", Value::array(std::move(children)));
            }
            groups.push_back(next);
        }
        documents = documents.set(slot.key.str(), slot.value.set("groups", Value::array(std::move(groups))));
    }
    return project.set("documents", documents);
}

// Overwriting lets each case start again from the unmodified fixture in the same folder.
std::string copyOfFixture(const OutputFolder& folder) {
    const std::string path = folder / "p.mlproj";
    std::filesystem::copy_file(fixture(kFixture), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

}  // namespace

// suspect exits 1 when any link is suspect and 0 when none is.
TEST(CliSuspect, ListsEachSuspectLinkWithBothRecords) {
    CliRun text = runCli({"suspect", fixture(kFixture)});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out, kSuspectLine);
    EXPECT_EQ(text.err, "");

    CliRun json = runCli({"suspect", "--json", fixture(kFixture)});
    EXPECT_EQ(json.status, 1) << json.err;
    // The broken stamps and the stamp naming an unlinked rid produce no warnings and no suspect
    // entries.
    EXPECT_EQ(parsed(json.out), parsed(R"({"suspect": [
        {"record": {"rid": "bas-auth", "docKey": "basic_design", "no": "1-1", "label": "認証方式"},
         "upstream": {"rid": "req-login", "docKey": "requirements", "no": "1-1", "label": "ログイン機能（二要素認証）"}}],
        "warnings": []})"));

    // A project whose links carry no stamps (made before stamps existed) has nothing suspect.
    CliRun old = runCli({"suspect", fixture("trace.mlproj")});
    EXPECT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(old.out, "");
    CliRun oldJson = runCli({"suspect", fixture("trace.mlproj"), "--json"});
    EXPECT_EQ(oldJson.status, 0);
    EXPECT_EQ(parsed(oldJson.out), parsed(R"({"suspect": [], "warnings": []})"));
}

// The two options are checked one after the other on fresh copies, and each time only the stamps
// may change.
TEST(CliSuspect, ConfirmingRewritesTheStampsAndNothingElse) {
    OutputFolder folder("suspect-confirm");
    struct Case {
        std::vector<std::string> options;
        const char* out;
    };
    const Case cases[] = {
        {{"--confirm", "bas-auth"}, "レコード bas-auth を確認済みにしました。\n"},
        {{"--confirm-all"}, "すべてのレコードを確認済みにしました。\n"},
    };
    // The project as load prints it is the baseline for everything except the stamps.
    const Value before = parsed(runCli({"load", fixture(kFixture)}).out);
    for (const Case& c : cases) {
        const std::string path = copyOfFixture(folder);
        std::vector<std::string> args = {"suspect", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliRun run = runCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);

        // After confirming, no suspect link remains, so the second run exits 0.
        CliRun after = runCli({"suspect", path});
        EXPECT_EQ(after.status, 0) << after.out;
        const Value written = parsed(readAll(path));
        EXPECT_EQ(withoutStamps(written), withoutStamps(before)) << c.options[0];
        // The confirmed record is stamped for both its links now; the broken stamps are gone.
        const Value& basAuth = written["documents"]["basic_design"]["groups"][0]["items"][0];
        // bas-auth now carries exactly two stamps, one for each of its links, and the req-login
        // stamp is no longer the old value.
        EXPECT_EQ(basAuth["link_stamps"].size(), 2u);
        EXPECT_TRUE(basAuth["link_stamps"]["req-logout"].isString());
        EXPECT_NE(basAuth["link_stamps"]["req-login"], Value("6467fe7bf04aecce"));
        // The second detail-design item gains stamps only under --confirm-all; confirming bas-auth
        // alone leaves it untouched.
        const Value& detToken = written["documents"]["detail_design"]["groups"][0]["items"][1];
        EXPECT_EQ(detToken.has("link_stamps"), c.options[0] == "--confirm-all") << c.options[0];
        EXPECT_TRUE(detToken["link_stamps"].isNull() || detToken["link_stamps"].isObject());
    }
}

// Every refusal is checked byte for byte against the original file.
TEST(CliSuspect, AnUnknownRidOrAWrongUseWritesNothing) {
    OutputFolder folder("suspect-refused");
    const std::string path = copyOfFixture(folder);
    const std::string original = readAll(path);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Usage errors, which exit 64, end with this hint line.
    const std::string help = "quild --help で使い方を表示します。\n";
    const Case cases[] = {
        {{"suspect", path, "--confirm", "gone"}, 1, "rid が gone のレコードはありません。ファイルは変更していません。\n"},
        {{"suspect", path, "--confirm"}, 64, "--confirm には rid を 1 つ指定してください。\n" + help},
        {{"suspect", path, "--confirm", "bas-auth", "--confirm-all"}, 64,
         "--confirm と --confirm-all は同時に指定できません。\n" + help},
        {{"suspect", path, "--confirm-all", "--json"}, 64, "--json は確認済みにするときには使えません。\n" + help},
        {{"suspect"}, 64, "suspect にはプロジェクトファイルを 1 つ指定してください。\n" + help},
        {{"suspect", fixture("requirements_a.mld"), "--confirm-all"}, 2,
         "ファイルを開けませんでした: プロジェクトファイルではありません（schema が \"orvikquild.project\" ではありません）。\n"},
    };
    for (const Case& c : cases) {
        CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
        EXPECT_EQ(readAll(path), original) << c.args.back();
    }
}

// The project has one basic-design record whose r1 stamp is not current. Plain check lists the
// suspect link and still exits 0.
TEST(CliCheck, SuspectLinksAreListedAndFailOnlyTheStrictCheck) {
    // Every item reviewed and no link problem: only the suspect link is left to look at.
    OutputFolder folder("check-suspect");
    const std::string path = folder / "p.mlproj";
    std::ofstream(path) << R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "documents": {
        "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "機能", "no_format": "category-seq", "items": [
            {"rid": "r1", "title": "検索", "review": "OK"}]}]},
        "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "画面", "no_format": "category-seq", "items": [
            {"rid": "b1", "item_name": "検索画面", "review": "OK", "links": ["r1"],
             "link_stamps": {"r1": "0123456789abcdef"}}]}]}}})";

    CliRun plain = runCli({"check", path});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("要確認のリンク（上流の内容が変更されています）: 1 件\n"
                             "要確認\t基本設計\t1-1\t検索画面\tb1\t要件定義\t1-1\t検索\tr1\n"),
              std::string::npos)
        << plain.out;

    CliRun strict = runCli({"check", path, "--strict"});
    // --strict turns the same output into status 1.
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, plain.out);

    CliRun json = runCli({"check", path, "--json"});
    EXPECT_EQ(json.status, 0);
    // The suspect array in check's JSON has the same shape as the suspect command's.
    EXPECT_EQ(parsed(json.out)["suspect"], parsed(R"([
        {"record": {"rid": "b1", "docKey": "basic_design", "no": "1-1", "label": "検索画面"},
         "upstream": {"rid": "r1", "docKey": "requirements", "no": "1-1", "label": "検索"}}])"));

    // Confirmed, the strict check passes.
    ASSERT_EQ(runCli({"suspect", path, "--confirm-all"}).status, 0);
    // Once confirm-all has rewritten the stamp, the strict check passes.
    EXPECT_EQ(runCli({"check", path, "--strict"}).status, 0);
}
