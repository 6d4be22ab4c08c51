// The exit statuses every command shares: 64 a usage error, 74 an output that cannot be written,
// 2 memory running out after the file was read, each with its message and never an abort.
#include <gtest/gtest.h>

#include "tests/cli/cli_support.h"

namespace {

// Runs the command with its standard output on a device that refuses every write.
CliRun runIntoFullDevice(const std::vector<std::string>& args) {
    const auto err = std::filesystem::temp_directory_path() / ("quild-cli-full-" + std::to_string(::getpid()));
    std::string command = shellQuoted(QUILD_CLI);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += " >/dev/full 2>" + shellQuoted(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = readAll(err);
    std::filesystem::remove(err);
    return run;
}

}  // namespace

TEST(CliExitStatus, AnOutputThatCannotBeWrittenIs74) {
    const std::vector<std::vector<std::string>> commands = {
        {"new", "requirements_doc"},
        {"load", fixture("requirements_a.mld")},
        {"load", fixture("project.mlproj")},
        {"impact", fixture("trace.mlproj"), "req-login"},
        {"impact", fixture("trace.mlproj"), "req-login", "--json"},
        {"check", fixture("trace.mlproj")},
        {"check", fixture("trace.mlproj"), "--json"},
        {"find", fixture("trace.mlproj"), "認証"},
        {"find", fixture("trace.mlproj"), "認証", "--json"},
        {"diff", fixture("requirements_a.mld"), fixture("requirements_b.mld")},
        {"diff", fixture("project.mlproj"), fixture("trace.mlproj"), "--json"},
        {"show", fixture("trace.mlproj")},
        {"--help"},
    };
    for (const auto& args : commands) {
        if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
        const CliRun run = runIntoFullDevice(args);
        EXPECT_EQ(run.status, 74) << args[0] << " " << args.back();
        EXPECT_NE(run.err.find("出力を書き込めませんでした。"), std::string::npos) << args[0] << run.err;
    }

    // A project that merge cannot write is an output too.
    OutputFolder folder("exit-merge");
    const CliRun merge = runCli({"merge", folder / "missing/out.mlproj", fixture("requirements_a.mld")});
    EXPECT_EQ(merge.status, 74) << merge.err;
}

TEST(CliExitStatus, UsageErrorsAre64AndTheHelpDocumentsEveryStatus) {
    const std::vector<std::vector<std::string>> usageErrors = {
        {}, {"bogus"}, {"new"}, {"load"}, {"merge"}, {"export", "a.mld"}, {"impact", "p.mlproj"}, {"check"},
        {"check", "p.mlproj", "--frobnicate"},
        {"diff", "a.mld"}, {"diff", "a.mld", "b.mld", "--frobnicate"}, {"show"},
    };
    for (const auto& args : usageErrors) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.status, 64) << (args.empty() ? "(none)" : args[0]);
        EXPECT_NE(run.err.find("quild --help"), std::string::npos) << run.err;
    }
    const CliRun help = runCli({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const char* text : {"64 使い方の誤り", "74 出力を書き込めない", "1 RID のレコードがない", "unreadable_document",
                             "path_truncated", "parent", "depth"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory running out once the file is read (normalising, renumbering) ends the command with its
// message and status 2, not an abort. The address-space limit rises in small steps from "cannot
// even start" to "enough": on the way, memory runs out while reading and then after it.
TEST(CliExitStatus, MemoryRunningOutEndsWithItsMessage) {
    OutputFolder folder("exit-memory");
    const std::string path = folder / "large.mld";
    {
        std::ofstream out(path);
        out << R"({"template_id": "requirements_doc", "groups": [{"major_category": "機能", "items": [)";
        for (int i = 0; i < 10000; ++i)
            out << (i ? "," : "") << R"({"title": "項目)" << i << R"(", "description": "説明の文章です。)" << i << "\"}";
        out << "]}]}";
    }
    bool sawAfterReading = false, sawSuccess = false;
    for (int megabytes = 30; megabytes <= 400 && !sawSuccess; megabytes += 2) {
        const std::string command = "ulimit -v " + std::to_string(megabytes * 1024) + "; exec " +
                                    shellQuoted(QUILD_CLI) + " load " + shellQuoted(path) + " >/dev/null 2>" +
                                    shellQuoted(folder / "err.txt");
        const int raw = std::system(("sh -c " + shellQuoted(command)).c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << megabytes << " MB: ended by a signal";
        const int status = WEXITSTATUS(raw);
        const std::string err = readAll(folder / "err.txt");
        sawSuccess = status == 0;
        // 127: the program could not even be started under this limit; nor could it when a
        // runtime library the system loads with it (OpenMP, under Qt's hashing) cannot set itself
        // up before the program's first line runs.
        if (sawSuccess || status == 127 || err.find("libgomp: Out of memory") != std::string::npos) continue;
        ASSERT_EQ(status, 2) << megabytes << " MB: " << err;
        if (err == "メモリが足りません。処理を中止しました。\n") sawAfterReading = true;
        else EXPECT_NE(err.find("ファイルを開けませんでした: "), std::string::npos) << megabytes << " MB: " << err;
    }
    EXPECT_TRUE(sawAfterReading);
    EXPECT_TRUE(sawSuccess);
}
#endif
