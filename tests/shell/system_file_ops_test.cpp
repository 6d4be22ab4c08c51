#include "shell/system_file_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fake_native_ops.h"

using namespace quild;
using namespace quild::shell;
using quild::shell::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct SystemFiles : ::testing::Test {
    TempFolder dir;
    SystemFileOps files;
};

}  // namespace

TEST_F(SystemFiles, ReadingGivesTheBytesAsStored) {
    // A byte order mark and a byte that is not UTF-8: decoding is the caller's business.
    const std::string bytes = "\xEF\xBB\xBF{\"a\": \"\x82\xA0\"}\r\n";
    dir.put("x.mld", bytes);
    auto read = files.readTextFile(dir / "x.mld");
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), bytes);

    dir.put("empty.mld", "");
    EXPECT_EQ(files.readTextFile(dir / "empty.mld").value(), "");
}

TEST_F(SystemFiles, ReadingFailuresNameTheSystemError) {
    auto missing = files.readTextFile(dir / "missing.mld");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("(os error 2)"), std::string::npos) << missing.error().message;

    fs::create_directories(dir / "folder.mld");
    auto folder = files.readTextFile(dir / "folder.mld");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message, "ファイルではなくフォルダーです");
}

TEST_F(SystemFiles, WritingReplacesTheContentAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(files.writeTextFile(dir / "doc.mld", "first, longer text\n").ok());
    ASSERT_TRUE(files.writeTextFile(dir / "doc.mld", "second\n").ok());
    EXPECT_EQ(dir.read("doc.mld"), "second\n");
    EXPECT_EQ(entries(dir / ""), std::set<std::string>{"doc.mld"});

    auto refused = files.writeTextFile(dir / "no-such-folder/doc.mld", "x");
    EXPECT_FALSE(refused.ok());
}

TEST_F(SystemFiles, ExistsCountsEveryKindOfEntry) {
    dir.put("file.mld", "x");
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling._json");
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {
        {"file.mld", true},
        {"folder", true},
        {"dangling._json", true},  // the name is taken even though the link leads nowhere
        {"missing._json", false},
        {"file.mld/below._json", false},  // below a file nothing can exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = files.exists(dir / c.name);
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        EXPECT_EQ(answer.value(), c.exists);
    }
}

TEST_F(SystemFiles, ExistsFailsWhenTheSystemCannotTell) {
    // A name longer than any file system takes: neither there nor not there.
    auto answer = files.exists(dir / (std::string(300, 'x') + "._json"));
    ASSERT_FALSE(answer.ok());
    EXPECT_NE(answer.error().message.find("(os error 36)"), std::string::npos) << answer.error().message;
}

TEST_F(SystemFiles, RenameMovesToAFreeName) {
    dir.put("b.mld", "loose");
    ASSERT_TRUE(files.renameNoReplace(dir / "b.mld", dir / "b._json").ok());
    EXPECT_FALSE(dir.has("b.mld"));
    EXPECT_EQ(dir.read("b._json"), "loose");
}

TEST_F(SystemFiles, RenameNeverReplacesAnExistingFile) {
    dir.put("b.mld", "loose");
    dir.put("b._json", "an older backup");
    auto refused = files.renameNoReplace(dir / "b.mld", dir / "b._json");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("(os error 17)"), std::string::npos) << refused.error().message;
    EXPECT_EQ(dir.read("b.mld"), "loose");
    EXPECT_EQ(dir.read("b._json"), "an older backup");

    auto missing = files.renameNoReplace(dir / "gone.mld", dir / "gone._json");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(dir.has("gone._json"));
}
