/*
 * Exercises the host layer: the rules for file names and paths, the startup path, the host command
 * dispatcher, reading files the editor may open, and finding and running the Word exporter. Runs
 * go through the fake exporter program, whose behaviour FAKE_EXPORTER_MODE selects. Files are made
 * in a Scratch folder that is deleted at the end of each test. searchWith builds an ExporterSearch
 * from a map instead of the real environment, so each case decides exactly which variables and
 * program folder the search sees.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "host/export_word.h"
#include "host/host_commands.h"
#include "host/paths.h"

namespace fs = std::filesystem;
using namespace quild;
using namespace quild::host;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Parent folders are created first, so nested paths such as python/.venv/bin/python can be written
// in one call.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch folder per test, removed afterwards.
struct Scratch {
    // The name joins the run's random seed and the current test's name, so each test gets its own
    // folder.
    fs::path dir = fs::temp_directory_path() /
                   ("quild-host-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};

// The map is captured by value, and a name missing from it reads as unset. Leaving exeFolder empty
// gives the search no program folder to look beside.
ExporterSearch searchWith(std::map<std::string, std::string> env, std::optional<fs::path> exeFolder = {}) {
    return {[env](const char* name) -> std::optional<std::string> {
                auto it = env.find(name);
                return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
            },
            exeFolder};
}

// Counts the files in the temporary folder whose names begin with "procedure_export_<this pid>_".
// rfind at position 0 is a prefix test, and the pid keeps other processes' files out of the count.
std::size_t requestFilesLeft() {
    std::size_t n = 0;
    for (auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind("procedure_export_" + std::to_string(::getpid()) + "_", 0) == 0) ++n;
    return n;
}

}  // namespace

// The extension match ignores case, only the last extension counts (a.mld.bak is refused), and
// .jsonl is not .json.
TEST(HostPaths, OpenableNames) {
    for (auto [name, openable] : std::initializer_list<std::pair<const char*, bool>>{
             {"a.MLD", true}, {"x.Proj.JSON", true}, {"p.mlproj", true}, {"", false},
             {"readme.jsonl", false}, {"a.mld.bak", false}, {"notes.txt", false}})
        EXPECT_EQ(isOpenableFileName(name), openable) << name;
}

TEST(HostPaths, AbsoluteByTheWindowsRules) {
    for (auto [path, absolute] : std::initializer_list<std::pair<const char*, bool>>{
             {"C:\\w\\a.mld", true}, {"c:/w/a.mld", true}, {"\\\\server\\share\\a.mld", true},
             {"\\\\?\\C:\\a.mld", true}, {"\\\\.\\device", true}, {"C:a.mld", false},
             {"\\w\\a.mld", false}, {"a.mld", false}, {"\\\\server", false}, {"\\\\\\share", false}})
        EXPECT_EQ(isAbsoluteWindowsPath(path), absolute) << path;
    EXPECT_TRUE(isAbsolutePosixPath("/w/a.mld"));
    EXPECT_FALSE(isAbsolutePosixPath("w/a.mld"));
}

// The first openable argument wins, and any argument starting with '-' is skipped even when its
// name is openable.
TEST(HostPaths, StartupPathFromTheCommandLine) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(startupOpenPathFrom(Args{"-x", "report.mld"}), "report.mld");
    EXPECT_EQ(startupOpenPathFrom(Args{"notes.txt", "C:\\w\\a.MLPROJ"}), "C:\\w\\a.MLPROJ");
    EXPECT_EQ(startupOpenPathFrom(Args{}), std::nullopt);
    EXPECT_EQ(startupOpenPathFrom(Args{"-old.mld"}), std::nullopt);
    EXPECT_EQ(startupOpenPathFrom(Args{"bad\xFF.mld", "good.json"}), "good.json");  // not UTF-8: skipped
}

// The dispatcher returns nothing for an unknown command, which is different from a command that
// ran and failed.
TEST(HostCommands, StartupPathIsHandedOutOnce) {
    StartupPath startup(std::string("/w/a.mld"));
    HostContext context{startup, searchWith({})};
    auto first = dispatchHostCommand("take_startup_open_path", json::Value::emptyObject(), context);
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(first->value().str(), "/w/a.mld");
    auto second = dispatchHostCommand("take_startup_open_path", json::Value::emptyObject(), context);
    EXPECT_TRUE(second->value().isNull());
    EXPECT_FALSE(dispatchHostCommand("unknown_command", json::Value::emptyObject(), context));
}

TEST(HostCommands, ReadOpenableTextFile) {
    Scratch scratch;
    writeFile(scratch.dir / "bom.mld", "\xEF\xBB\xBF{}");
    writeFile(scratch.dir / "sjis.JSON", "\x82\xA0");
    writeFile(scratch.dir / "empty.mlproj", "");
    // The length is given explicitly because the UTF-16 LE bytes of "{}" hold NULs that would end
    // a C string. FF FE is the UTF-16 LE byte-order mark.
    writeFile(scratch.dir / "utf16.mld", std::string("\xFF\xFE{\0}\0", 6));
    fs::create_directories(scratch.dir / "folder.mld");
    // A named pipe with an openable name must be refused without opening it, because reading it
    // would block.
    ASSERT_EQ(::mkfifo((scratch.dir / "pipe.mld").c_str(), 0600), 0);
    // The type check comes before the absolute-path check: relative "notes.txt" gets the type
    // message, while relative "report.mld" gets the absolute one. A path with an embedded NUL is
    // refused as an unsupported type.
    std::string dir = scratch.dir.string();
    struct Case {
        std::string path;
        bool ok;
        std::string text;
    } cases[] = {
        {"report.mld", false, "ファイルパスが絶対パスではありません。"},
        {"notes.txt", false, "対応していないファイル種別です（.mld / .mlproj / .json）。"},
        {std::string("/a\0b.mld", 8), false, "対応していないファイル種別です（.mld / .mlproj / .json）。"},
        {dir + "/missing.mld", false, "ファイルの読み込みに失敗しました: No such file or directory (os error 2)"},
        {dir + "/sjis.JSON", false, "ファイルの読み込みに失敗しました: stream did not contain valid UTF-8"},
        {dir + "/utf16.mld", false,
         "ファイルの読み込みに失敗しました: UTF-8 のテキストではありません（UTF-16 LE で保存されているようです）。"
         "UTF-8 で保存し直してください"},
        {dir + "/folder.mld", false, "ファイルの読み込みに失敗しました: ファイルではなくフォルダーです"},
        {dir + "/pipe.mld", false, "ファイルの読み込みに失敗しました: ファイルではなく名前付きパイプです"},  // never waits
        {dir + "/bom.mld", true, "\xEF\xBB\xBF{}"},  // the mark stays
        {dir + "/empty.mlproj", true, ""},
    };
    for (const Case& c : cases) {
        auto r = readOpenableTextFile(c.path);
        ASSERT_EQ(r.ok(), c.ok) << c.path;
        EXPECT_EQ(r.ok() ? r.value() : r.error().message, c.text) << c.path;
    }
    StartupPath startup(std::nullopt);
    HostContext context{startup, searchWith({})};
    // A non-string "path" gives a result that is present but failed, because the command is known
    // and only its argument is wrong.
    auto wrongType = dispatchHostCommand("read_openable_text_file", json::parse(R"({"path": 3})").value(), context);
    EXPECT_FALSE(wrongType->ok());
}

TEST(ExporterLocation, StepsInOrder) {
    Scratch scratch;
    fs::path exe = scratch.dir / "tool";
    fs::path python = scratch.dir / "py";
    fs::path script = scratch.dir / "script.py";
    // Empty files are enough, because the search only needs the files to exist and nothing is run.
    for (const fs::path& p : {exe, python, script}) writeFile(p, "");
    std::string missing = (scratch.dir / "nothing").string();

    // The exporter variable is checked first. A program found this way takes no leading arguments.
    auto found = locateExporter(searchWith({{"PROCEDURE_EXPORTER_EXE", exe.string()}}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->program, exe);
    EXPECT_TRUE(found->leadingArguments.empty());

    // A variable naming nothing lets the search go on to the interpreter.
    found = locateExporter(searchWith({{"PROCEDURE_EXPORTER_EXE", missing},
                                       {"PROCEDURE_PYTHON_EXE", python.string()},
                                       {"PROCEDURE_EXPORT_SCRIPT", script.string()}}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->program, python);
    EXPECT_EQ(found->leadingArguments, std::vector<std::string>{script.string()});

    // Only the interpreter set: that step is skipped, and nothing else is there.
    EXPECT_FALSE(locateExporter(searchWith({{"PROCEDURE_PYTHON_EXE", python.string()}})));
    // An empty variable counts as unset, and with no program folder nothing is found.
    EXPECT_FALSE(locateExporter(searchWith({{"PROCEDURE_EXPORTER_EXE", ""}})));

    // The development layout three levels above the program, then the bundled exporter.
    fs::path bin = scratch.dir / "a" / "b" / "c";
    fs::create_directories(bin);
    writeFile(bin / "olvenpress_v3" / "olvenpress_v3", "");
    found = locateExporter(searchWith({}, bin));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->program, bin / "olvenpress_v3" / "olvenpress_v3");
    // Once the development interpreter and script exist three levels above the program folder,
    // they are chosen over the exporter bundled beside the program.
    writeFile(scratch.dir / "python" / ".venv" / "bin" / "python", "");
    writeFile(scratch.dir / "python" / "olvenpress_v3.py", "");
    found = locateExporter(searchWith({}, bin));
    ASSERT_TRUE(found);
    // The path is compared as built, with its ".." parts kept, so the search joins onto exeFolder
    // without normalising.
    EXPECT_EQ(found->program, bin / ".." / ".." / ".." / "python" / ".venv" / "bin" / "python");
}

TEST(ExporterRun, RequestFileAndOutcomes) {
    Scratch scratch;
    fs::path out = scratch.dir / "out.docx";
    json::Value document = json::parse(R"({"z": 1, "groups": [], "a": "あ\n"})").value();
    json::Value templ = json::parse(R"({"template_id": "t", "word_export": {"toc": true}})").value();
    // Each run sets the mode for the child process and names the fake exporter as the exporter, so
    // no other search step applies.
    auto run = [&](const char* mode, const fs::path& output) {
        ::setenv("FAKE_EXPORTER_MODE", mode, 1);
        return exportWord(document, templ, output.string(),
                          searchWith({{"PROCEDURE_EXPORTER_EXE", QUILD_FAKE_EXPORTER}}));
    };

    auto ok = run("write", out);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    // On success the value is the output path. In "write" mode the fake exporter copies the
    // request to that path, so the file holds what was sent.
    EXPECT_EQ(ok.value(), out.string());
    // The exporter was sent the compact, byte-sorted request.
    EXPECT_EQ(readAll(out), R"({"data":{"a":"あ\n","groups":[],"z":1},"template":{"template_id":"t","word_export":{"toc":true}}})");

    // Success is judged by whether the output file exists after the run, not by the exit code
    // alone: "nowrite" fails with exit code 0 unless an older file is already there. A message
    // written to stderr replaces the exit-code message, and SIGKILL is reported as signal 9.
    struct Case {
        const char* mode;
        bool olderFile;
        bool ok;
        std::string message;
    } cases[] = {
        {"nowrite", false, false, "Word 出力に失敗しました（終了コード 0）。"},
        {"nowrite", true, true, ""},  // an older file at the path counts as written
        {"stderr", false, false, "error: template missing"},
        {"silent-fail", false, false, "Word 出力に失敗しました（終了コード 5）。"},
        {"crash", false, false, "Word 出力に失敗しました（シグナル 9 で終了）。"},
    };
    for (const Case& c : cases) {
        // Each case writes to its own target, so an earlier case's output cannot make a later
        // "nowrite" case look written.
        fs::path target = scratch.dir / (std::string(c.mode) + (c.olderFile ? "-old" : "") + ".docx");
        if (c.olderFile) writeFile(target, "old");
        auto r = run(c.mode, target);
        EXPECT_EQ(r.ok(), c.ok) << c.mode;
        if (!r.ok()) {
            EXPECT_EQ(r.error().message, c.message) << c.mode;
        }
    }
    // This covers failures and the killed process too.
    EXPECT_EQ(requestFilesLeft(), 0u);  // removed in every case
}

// The request is written with its keys sorted: the work information's order travels beside it.
TEST(ExporterRun, RequestCarriesTheOrderOfTheWorkInformation) {
    json::Value templ = json::parse(R"({"template_id": "t"})").value();
    struct Case {
        const char* document;
        const char* request;
    } cases[] = {
        {R"({"work_info": {"作業番号": "1", "作業時間帯": "夜", "連絡先": "内線"}})",
         R"({"data":{"work_info":{"作業時間帯":"夜","作業番号":"1","連絡先":"内線"}},"template":{"template_id":"t"},)"
         R"("work_info_order":["作業番号","作業時間帯","連絡先"]})"},
        // One entry or none has no order to keep: the request is the two members alone.
        {R"({"work_info": {"作業番号": "1"}})", R"({"data":{"work_info":{"作業番号":"1"}},"template":{"template_id":"t"}})"},
        {R"({"work_info": ["作業"]})", R"({"data":{"work_info":["作業"]},"template":{"template_id":"t"}})"},
        {R"({})", R"({"data":{},"template":{"template_id":"t"}})"},
    };
    // The document goes under "data" and the template under "template". "work_info_order" records
    // the document's member order, while the sorted writer reorders the members inside "data".
    for (const Case& c : cases)
        EXPECT_EQ(json::compactSortedText(exportRequest(json::parse(c.document).value(), templ)), c.request) << c.document;
}

// A relative output path is refused before any search. An empty search then finds no exporter.
TEST(ExporterRun, FailuresBeforeTheExporterRuns) {
    auto relative = exportWord(json::Value(), json::Value(), "out.docx", searchWith({}));
    EXPECT_EQ(relative.error().message, "出力先パスが絶対パスではありません。");
    auto missing = exportWord(json::Value(), json::Value(), "/tmp/out.docx", searchWith({}));
    EXPECT_EQ(missing.error().message,
              "Word 出力エンジンが見つかりません（配布版: 同梱 olvenpress_v3 / 開発版: python/.venv）。");
    // 3221225477 − 2^32 = −1073741819, which is the unsigned code read as a signed 32-bit value.
    EXPECT_EQ(signedExitCode(3221225477u), -1073741819);
    EXPECT_EQ(exportRequestFileName(4242, 1767225600123456700), "procedure_export_4242_1767225600123456700.json");
    // A negative time is written as 0.
    EXPECT_EQ(exportRequestFileName(1, -5), "procedure_export_1_0.json");
}

TEST(ExporterRun, ASilentFailureIsReportedByItsExitCodeOrSignal) {
    struct Case {
        bool crashed;
        std::uint32_t code;
        bool windows;
        std::string message;
    } cases[] = {
        {false, 5, false, "Word 出力に失敗しました（終了コード 5）。"},
        {true, 9, false, "Word 出力に失敗しました（シグナル 9 で終了）。"},
        // An access violation on Windows: the process layer calls it a crash, the user sees the code.
        {true, 3221225477u, true, "Word 出力に失敗しました（終了コード -1073741819）。"},
        {false, 3221225477u, true, "Word 出力に失敗しました（終了コード -1073741819）。"},
        {false, 1, true, "Word 出力に失敗しました（終了コード 1）。"},
    };
    // On Windows the exit code is shown even when the process layer reports a crash. Elsewhere a
    // crash is reported by its signal.
    for (const Case& c : cases)
        EXPECT_EQ(silentFailureMessage(c.crashed, c.code, c.windows), c.message) << c.code;
}

TEST(ExporterRun, AStartFailureNamesTheSystemError) {
    Scratch scratch;
    fs::path notExecutable = scratch.dir / "plain";
    fs::path noFormat = scratch.dir / "noformat";
    writeFile(notExecutable, "#!/bin/sh\n");
    writeFile(noFormat, "not a program\n");
    // Only the owner's execute bit is added, so this file passes the permission check and fails on
    // its format instead.
    fs::permissions(noFormat, fs::perms::owner_exec, fs::perm_options::add);
    struct Case {
        fs::path program;
        std::string message;
    } cases[] = {
        {notExecutable, "Word 出力エンジン起動失敗: Permission denied (os error 13)"},
        {scratch.dir, "Word 出力エンジン起動失敗: Permission denied (os error 13)"},  // a folder
        {noFormat, "Word 出力エンジン起動失敗: Exec format error (os error 8)"},
    };
    for (const Case& c : cases) {
        auto r = exportWord(json::Value(), json::Value(), (scratch.dir / "o.docx").string(),
                            searchWith({{"PROCEDURE_EXPORTER_EXE", c.program.string()}}));
        ASSERT_FALSE(r.ok()) << c.program;
        EXPECT_EQ(r.error().message, c.message) << c.program;
    }
    // startFailureCode gives ENOENT for a missing path and 0 for a program that starts.
    EXPECT_EQ(startFailureCode(scratch.dir / "missing"), ENOENT);
    EXPECT_EQ(startFailureCode(QUILD_FAKE_EXPORTER), 0);
    EXPECT_EQ(requestFilesLeft(), 0u);
}

// The fake exporter plays the interpreter, and its argument log shows how it was called.
TEST(ExporterRun, AnInterpreterRunsTheScript) {
    Scratch scratch;
    fs::path script = scratch.dir / "export.py";
    fs::path log = scratch.dir / "args.log";
    writeFile(script, "");
    ::setenv("FAKE_EXPORTER_MODE", "write", 1);
    ::setenv("FAKE_EXPORTER_LOG", log.c_str(), 1);
    auto r = exportWord(json::Value(), json::Value(), (scratch.dir / "o.docx").string(),
                        searchWith({{"PROCEDURE_PYTHON_EXE", QUILD_FAKE_EXPORTER},
                                    {"PROCEDURE_EXPORT_SCRIPT", script.string()}}));
    ::unsetenv("FAKE_EXPORTER_LOG");
    ASSERT_TRUE(r.ok()) << r.error().message;
    std::string args = readAll(log);
    // The script must be the first argument, followed later by the request file's path.
    EXPECT_EQ(args.substr(0, args.find('\n')), script.string());
    EXPECT_NE(args.find("procedure_export_"), std::string::npos);
}
