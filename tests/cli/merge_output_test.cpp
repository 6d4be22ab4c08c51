// `quild merge` and its output file: the inputs stay untouched, whatever spelling OUT takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/cli_support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a temporary folder named after the process id and the test, emptied on creation
// and removed on destruction. It has a sub folder so a path can go through sub/.. and back.
class MergeFolder {
public:
    MergeFolder()
        : path_(fs::temp_directory_path() /
                ("quild-merge-out-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // Clearing first removes anything a previous run with the same id left behind.
        fs::remove_all(path_);
        fs::create_directories(path_ / "sub");
    }
    ~MergeFolder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

}  // namespace

// OUT is the first argument to merge. Each case names an input differently: by the same path, with
// ./, through sub/.., through a symbolic link, and through a hard link. Only a comparison of file
// identity catches the hard link.
TEST(CliMergeOutput, OutAmongTheInputsIsRefusedAndNothingIsWritten) {
    MergeFolder folder;
    const std::string requirements = R"({"template_id": "requirements_doc", "groups": []})";
    const std::string design = R"({"template_id": "basic_design", "groups": []})";
    folder.put("a.mld", requirements);
    folder.put("b.mld", design);
    // The link's relative target resolves against the link's own folder, so it points at a.mld.
    fs::create_symlink("a.mld", folder / "link.mld");
    fs::create_hard_link(folder / "b.mld", folder / "hard.mld");
    struct Case {
        const char* name;
        std::string out;
        std::string input;  // the input OUT is, as the message names it
    } cases[] = {
        {"the same spelling", folder / "a.mld", folder / "a.mld"},
        {"with ./", folder / "./a.mld", folder / "a.mld"},
        {"through a folder and back", folder / "sub/../b.mld", folder / "b.mld"},
        {"a link to an input", folder / "link.mld", folder / "a.mld"},
        {"a hard link to an input", folder / "hard.mld", folder / "b.mld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusal gives status 1. The message quotes OUT exactly as given and the input path it
        // matches.
        CliRun run = runCli({"merge", c.out, folder / "a.mld", folder / "b.mld"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "出力先 " + c.out + " は入力ファイル " + c.input +
                               " と同じファイルです。入力ファイルは変更しないため、別の出力先を指定してください。\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readAll(folder / "a.mld"), requirements);
        EXPECT_EQ(readAll(folder / "b.mld"), design);
        // The link itself must still be a link, not replaced by a written file.
        EXPECT_TRUE(fs::is_symlink(folder / "link.mld"));
    }

    // Another file is written as before, and the inputs stay.
    CliRun run = runCli({"merge", folder / "out.mlproj", folder / "a.mld", folder / "b.mld"});
    // A distinct output is still written, which shows the refusal depends on matching an input and
    // not on the folder.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(folder / "out.mlproj"));
    EXPECT_EQ(readAll(folder / "a.mld"), requirements);
}
