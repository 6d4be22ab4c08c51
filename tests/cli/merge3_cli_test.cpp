// quild merge3 end to end, on its own and as git's merge driver in a real repository.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "tests/cli/cli_support.h"

namespace {

using quild::json::Value;

// A read or parse failure is recorded as a non-fatal test failure, and a default Value is returned
// so the test goes on to fail on its comparisons.
Value readProjectFile(const std::string& path) {
    auto parsed = quild::json::readJsonFile(path);
    if (!parsed) ADD_FAILURE() << path << ": " << parsed.error().message;
    return parsed ? parsed.value() : Value();
}

// Binary mode writes the text byte for byte, with no newline translation.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The project with one field of the record `rid` of its requirements set to `text`.
Value withRequirementField(const Value& project, std::string_view rid, std::string_view key, std::string text) {
    // Only the top-level items of each requirements group are visited. An item whose rid matches
    // gets `key` set to `text`; every other item is returned as it was. If no rid matches, the
    // result equals the input.
    const Value& document = project["documents"]["requirements"];
    Value groups = quild::json::mapItems(document["groups"], [&](const Value& group, std::size_t) {
        return group.set("items", quild::json::mapItems(group["items"], [&](const Value& item, std::size_t) {
                             return quild::itemRid(item) == rid ? item.set(key, Value(text)) : item;
                         }));
    });
    // The edited groups are set back from the inside out: into the document, the document into
    // documents, and documents into the project.
    return project.set("documents", project["documents"].set("requirements", document.set("groups", groups)));
}

// Returns the field of the first top-level requirement with that rid.
std::string requirementField(const Value& project, std::string_view rid, std::string_view key) {
    for (const Value& group : quild::documentGroups(project["documents"]["requirements"]))
        for (const Value& item : quild::groupItems(group))
            if (quild::itemRid(item) == rid) return std::string(item[key].str());
    // "(none)" makes a failed lookup visible in the assertion message instead of looking like an
    // empty field.
    return "(none)";
}

// The three versions of the trace project: ours edits one requirement, theirs the other or the same.
struct Versions {
    // The base is the fixture written back through fileFormText, so all four files share one
    // layout. Ours and theirs edit different records and merge cleanly. Clashing edits the same
    // field as ours with different text, which forces a conflict.
    explicit Versions(const std::string& name) : folder(name) {
        const Value original = readProjectFile(fixture("trace.mlproj"));
        writeText(base, quild::json::fileFormText(original));
        writeText(ours, quild::json::fileFormText(withRequirementField(original, "req-login", "content", "こちらの本文")));
        writeText(theirs, quild::json::fileFormText(withRequirementField(original, "req-logout", "content", "あちらの本文")));
        writeText(clashing, quild::json::fileFormText(withRequirementField(original, "req-login", "content", "あちらの本文")));
    }
    // The folder is declared before the path members because members are initialised in
    // declaration order, and each path is built from it.
    OutputFolder folder;
    std::string base = folder / "base.mlproj";
    std::string ours = folder / "ours.mlproj";
    std::string theirs = folder / "theirs.mlproj";
    std::string clashing = folder / "clashing.mlproj";
};

// Without -o the merged result is written into the second file, the one git passes as %A. The base
// and theirs files keep their bytes.
TEST(Merge3Command, ACleanMergeReplacesOursAndLeavesTheOthers) {
    Versions v("merge3-clean");
    const std::string baseText = readAll(v.base), theirsText = readAll(v.theirs);
    const CliRun run = runCli({"merge3", v.base, v.ours, v.theirs});
    EXPECT_EQ(run.status, 0) << run.err;
    const Value merged = readProjectFile(v.ours);
    EXPECT_EQ(requirementField(merged, "req-login", "content"), "こちらの本文");
    EXPECT_EQ(requirementField(merged, "req-logout", "content"), "あちらの本文");
    EXPECT_EQ(readAll(v.base), baseText);
    EXPECT_EQ(readAll(v.theirs), theirsText);
}

TEST(Merge3Command, AConflictKeepsOursAndIsListedOnStandardErrorAndAsJson) {
    Versions v("merge3-conflict");
    const std::string out = v.folder / "out.mlproj", list = v.folder / "conflicts.json";
    // A conflict gives status 1. -o sends the merge elsewhere and --conflicts writes the conflict
    // list as JSON.
    const CliRun run = runCli({"merge3", v.base, v.ours, v.clashing, "-o", out, "--conflicts", list});
    EXPECT_EQ(run.status, 1) << run.err;
    // The stderr line names the document, number, label and field, then the base, ours and theirs
    // values.
    EXPECT_NE(run.err.find("競合: [要件定義] 1-1 ログイン機能: content — 元「"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("こちら「こちらの本文」 あちら「あちらの本文」"), std::string::npos) << run.err;
    // The conflicting field keeps ours's value in the written output.
    EXPECT_EQ(requirementField(readProjectFile(out), "req-login", "content"), "こちらの本文");
    const Value conflicts = readProjectFile(list)["conflicts"];
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0]["document"], Value("requirements"));
    EXPECT_EQ(conflicts[0]["kind"], Value("field"));
    EXPECT_EQ(conflicts[0]["record"]["rid"], Value("req-login"));
    EXPECT_EQ(conflicts[0]["field"], Value("content"));
    EXPECT_EQ(conflicts[0]["ours"], Value("こちらの本文"));
    EXPECT_EQ(conflicts[0]["theirs"], Value("あちらの本文"));
}

// Each failure leaves every file as it was and writes nothing.
struct FailureCase {
    std::string name;
    // Builds the command line from that test's own Versions, so every path points into its fresh
    // folder.
    std::function<std::vector<std::string>(const Versions&)> args;
    int status;
    // A substring that the error stream must contain.
    std::string message;
};

// Lets gtest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class Merge3Failures : public testing::TestWithParam<FailureCase> {};

// Each case checks that ours and theirs keep their bytes and that out.mlproj was never created,
// whatever stage the failure happens at.
TEST_P(Merge3Failures, WriteNothing) {
    const FailureCase& c = GetParam();
    Versions v("merge3-failure");
    // A single-document file, to be merged against two projects.
    writeText(v.folder / "document.mld", readAll(fixture("requirements_a.mld")));
    // Truncated JSON that cannot be parsed.
    writeText(v.folder / "broken.mlproj", "{\"schema\": ");
    const std::string oursText = readAll(v.ours), theirsText = readAll(v.theirs);
    const CliRun run = runCli(c.args(v));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(readAll(v.ours), oursText);
    EXPECT_EQ(readAll(v.theirs), theirsText);
    EXPECT_FALSE(std::filesystem::exists(v.folder / "out.mlproj"));
}

// The statuses mirror the CLI's other commands: 2 for unreadable or mismatched input, 64 for
// usage, 74 for output that cannot be written, including output that names an input. The final
// lambda names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Merge3Command, Merge3Failures,
    testing::Values(
        FailureCase{"UnreadableInput",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.folder / "broken.mlproj", v.theirs, "-o", v.folder / "out.mlproj"}; },
                    2, "ファイルを開けませんでした: "},
        FailureCase{"MissingInput",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours, v.folder / "none.mlproj", "-o", v.folder / "out.mlproj"}; },
                    2, "none.mlproj"},
        FailureCase{"DocumentAgainstProjects",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours, v.folder / "document.mld", "-o", v.folder / "out.mlproj"}; },
                    2, "文書とプロジェクトはマージできません"},
        FailureCase{"TwoFiles", [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours}; }, 64,
                    "3 つのファイルを指定してください"},
        FailureCase{"UnknownOption",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours, v.theirs, "--both"}; }, 64,
                    "不明なオプションです: --both"},
        FailureCase{"OutputInAMissingFolder",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours, v.theirs, "-o", v.folder / "no/out.mlproj"}; },
                    74, "書き込めませんでした: "},
        FailureCase{"OutputNamingTheirs",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours, v.theirs, "-o", v.theirs}; }, 74,
                    "出力先が入力ファイル"},
        FailureCase{"ConflictListNamingOurs",
                    [](const Versions& v) { return std::vector<std::string>{"merge3", v.base, v.ours, v.clashing, "--conflicts", v.ours}; },
                    74, "--conflicts の出力先が"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---- git as the caller ----------------------------------------------------------------------

// Runs a shell command in `folder`, capturing both streams together.
CliRun inFolder(const std::string& folder, const std::string& command) {
    // The capture file sits beside the folder rather than inside it, so git status in the
    // repository never sees it. The process id keeps concurrent runs apart.
    const std::string output = folder + "/../git-output-" + std::to_string(::getpid());
    // The subshell makes the redirections apply to the whole command. Reading stdin from /dev/null
    // stops anything from waiting on the terminal.
    const int raw = std::system(("cd " + shellQuoted(folder) + " && (" + command + ") >" + shellQuoted(output) +
                                 " 2>&1 </dev/null")
                                    .c_str());
    CliRun run;
    // std::system returns a wait status. A command ended by a signal is reported as -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readAll(output);
    std::filesystem::remove(output);
    return run;
}

// A repository set up as the README says, with the trace project committed on main.
class GitRepository : public testing::Test {
protected:
    // Commit identity and signing are set in the repository so commits do not depend on the user's
    // own git configuration.
    void SetUp() override {
        std::filesystem::create_directories(repo);
        ASSERT_EQ(git("init -q -b main").status, 0);
        ASSERT_EQ(git("config user.name 'テスト'").status, 0);
        ASSERT_EQ(git("config user.email test@example.invalid").status, 0);
        ASSERT_EQ(git("config commit.gpgsign false").status, 0);
        // Quoting twice is needed. The inner quote protects the binary's path inside the driver
        // command; the outer one passes the whole driver string to git config as one argument. Git
        // replaces %O, %A and %B with the base, ours and theirs files and takes the result from
        // %A.
        ASSERT_EQ(git("config merge.quild.driver " + shellQuoted(shellQuoted(QUILD_CLI) + " merge3 %O %A %B")).status, 0);
        // Both project and document files go through the driver registered as merge.quild.
        writeText(repo + "/.gitattributes", "*.mld merge=quild diff=quild\n*.mlproj merge=quild diff=quild\n");
        original = readProjectFile(fixture("trace.mlproj"));
        // The first commit on main is the root that first() finds for every branch.
        commit("main", original, "元の版");
    }

    CliRun git(const std::string& arguments) { return inFolder(repo, "git " + arguments); }

    // Writes the project on `branch` (made from main's first commit when new) and commits it.
    void commit(const std::string& branch, const Value& project, const std::string& message) {
        if (branch != "main") {
            // -B creates or resets the branch at the root commit, so each side starts from the
            // original project.
            ASSERT_EQ(git("checkout -q -B " + branch + " " + first()).status, 0);
        }
        writeText(plan(), quild::json::fileFormText(project));
        ASSERT_EQ(git("add -A").status, 0);
        const CliRun run = git("commit -q -m " + shellQuoted(message));
        ASSERT_EQ(run.status, 0) << run.out;
        if (branch != "main") {
            // Going back to main lets the next commit or merge run from there.
            ASSERT_EQ(git("checkout -q main").status, 0);
        }
    }

    // rev-list prints the root commit's hash followed by a newline. The first 40 characters are
    // the full SHA-1 hash without the newline.
    std::string first() { return git("rev-list --max-parents=0 HEAD").out.substr(0, 40); }
    std::string plan() const { return repo + "/plan.mlproj"; }

    OutputFolder folder{"merge3-git"};
    std::string repo = folder / "repo";
    Value original;
};

// Both branches change plan.mlproj from the same root, so git has to run the driver for a
// three-way merge instead of fast-forwarding.
TEST_F(GitRepository, EditsOfDifferentRecordsMergeCleanlyThroughTheDriver) {
    commit("theirs", withRequirementField(original, "req-logout", "content", "あちらの本文"), "ログアウトを編集");
    commit("main", withRequirementField(original, "req-login", "content", "こちらの本文"), "ログインを編集");
    const CliRun merge = git("merge --no-edit theirs");
    ASSERT_EQ(merge.status, 0) << merge.out;
    const Value merged = readProjectFile(plan());
    EXPECT_EQ(requirementField(merged, "req-login", "content"), "こちらの本文");
    EXPECT_EQ(requirementField(merged, "req-logout", "content"), "あちらの本文");
    // Empty porcelain output means the merge was committed with nothing left unstaged or unmerged.
    EXPECT_EQ(git("status --porcelain").out, "");
}

TEST_F(GitRepository, AConflictingEditStopsTheMergeWithTheConflictListed) {
    commit("theirs", withRequirementField(original, "req-login", "title", "サインイン"), "ログインの名前を変更");
    commit("main", withRequirementField(original, "req-login", "title", "ログオン"), "ログインの名前を変更");
    const CliRun merge = git("merge --no-edit theirs");
    EXPECT_NE(merge.status, 0);
    // The label in the message is ours's new title, not the base's.
    EXPECT_NE(merge.out.find("競合: [要件定義] 1-1 ログオン: title — 元「ログイン機能」 こちら「ログオン」 あちら「サインイン」"),
              std::string::npos)
        << merge.out;
    EXPECT_NE(merge.out.find("CONFLICT"), std::string::npos) << merge.out;
    // The file in the work tree is a whole project with ours's value, waiting to be resolved.
    EXPECT_EQ(requirementField(readProjectFile(plan()), "req-login", "title"), "ログオン");
    // Git keeps the file marked unmerged after the driver's non-zero exit.
    EXPECT_EQ(git("diff --name-only --diff-filter=U").out, "plan.mlproj\n");
}

}  // namespace
