/*
 * Exercises SystemFileOps against a real temporary folder: raw reading, replacing writes,
 * existence checks, no-replace renames, lock files and folder listing. Each test gets a fresh
 * TempFolder from the fixture and checks outcomes through it or std::filesystem, so expectations
 * rest on what the disk holds. Failures are recognised by the system error number the message
 * carries.
 */
#include "shell/system_file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "fake_native_ops.h"

using namespace quild;
using namespace quild::shell;
using quild::shell::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// Names directly inside folder, not recursive; used to prove that writing left nothing beside the
// target, such as a temporary file.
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
    // Equality with the exact input shows there is no byte order mark stripping, no line-ending
    // conversion and no decoding.
    EXPECT_EQ(read.value(), bytes);

    dir.put("empty.mld", "");
    // An empty file reads as an empty string, not as a failure.
    EXPECT_EQ(files.readTextFile(dir / "empty.mld").value(), "");
}

TEST_F(SystemFiles, ReadingFailuresNameTheSystemError) {
    auto missing = files.readTextFile(dir / "missing.mld");
    ASSERT_FALSE(missing.ok());
    // 2 is the Linux ENOENT; only the number in the message is checked, not the rest of its
    // wording.
    EXPECT_NE(missing.error().message.find("(os error 2)"), std::string::npos) << missing.error().message;

    fs::create_directories(dir / "folder.mld");
    auto folder = files.readTextFile(dir / "folder.mld");
    ASSERT_FALSE(folder.ok());
    // A folder gets a fixed message of its own ("it is a folder, not a file") instead of a system
    // error.
    EXPECT_EQ(folder.error().message, "ファイルではなくフォルダーです");
}

TEST_F(SystemFiles, WritingReplacesTheContentAndLeavesNoTemporaryFile) {
    // The second text is shorter, so a leftover tail of the first would show if the file were
    // overwritten in place rather than replaced.
    ASSERT_TRUE(files.writeTextFile(dir / "doc.mld", "first, longer text\n").ok());
    ASSERT_TRUE(files.writeTextFile(dir / "doc.mld", "second\n").ok());
    EXPECT_EQ(dir.read("doc.mld"), "second\n");
    // After two writes only the target name may remain in the folder.
    EXPECT_EQ(entries(dir / ""), std::set<std::string>{"doc.mld"});

    // Writing does not create a missing parent folder.
    auto refused = files.writeTextFile(dir / "no-such-folder/doc.mld", "x");
    EXPECT_FALSE(refused.ok());
}

TEST_F(SystemFiles, ExistsCountsEveryKindOfEntry) {
    dir.put("file.mld", "x");
    fs::create_directories(dir / "folder");
    // The link's target is never created, so the link dangles.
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
    // 36 is the Linux ENAMETOOLONG: a 300-character name exceeds the usual 255-byte limit, so the
    // call must report an error rather than false.
    EXPECT_NE(answer.error().message.find("(os error 36)"), std::string::npos) << answer.error().message;
}

TEST_F(SystemFiles, RenameMovesToAFreeName) {
    dir.put("b.mld", "loose");
    // b._json is free, so the rename goes through and the source name disappears.
    ASSERT_TRUE(files.renameNoReplace(dir / "b.mld", dir / "b._json").ok());
    EXPECT_FALSE(dir.has("b.mld"));
    EXPECT_EQ(dir.read("b._json"), "loose");
}

TEST_F(SystemFiles, RenameNeverReplacesAnExistingFile) {
    dir.put("b.mld", "loose");
    dir.put("b._json", "an older backup");
    auto refused = files.renameNoReplace(dir / "b.mld", dir / "b._json");
    ASSERT_FALSE(refused.ok());
    // 17 is EEXIST: the rename is refused and neither file's content changes.
    EXPECT_NE(refused.error().message.find("(os error 17)"), std::string::npos) << refused.error().message;
    EXPECT_EQ(dir.read("b.mld"), "loose");
    EXPECT_EQ(dir.read("b._json"), "an older backup");

    // A missing source fails without creating the target name.
    auto missing = files.renameNoReplace(dir / "gone.mld", dir / "gone._json");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(dir.has("gone._json"));
}

// A lock taken by another process holds while that process runs and goes with it, however it
// ends: the child takes the lock and waits; killed with SIGKILL, it releases nothing itself.
TEST_F(SystemFiles, ALockHoldsWhileItsProcessRunsAndDiesWithIt) {
    const std::string lockPath = dir / "editor.lock";
    int ready[2];
    // The pipe lets the parent wait until the child really holds the lock; without it the parent
    // could lock first and the test would race.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the child of a test process.
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        // _exit skips atexit handlers and gtest teardown, which belong to the parent.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        char one = '1';
        if (::write(ready[1], &one, 1) != 1) ::_exit(1);
        // The child never ends on its own; only SIGKILL stops it, so the lock is freed by the
        // kernel, not by any unlock call.
        for (;;) ::pause();
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    auto whileRunning = files.tryLockFile(lockPath, "pid 2\n");
    ASSERT_TRUE(whileRunning.ok()) << whileRunning.error().message;
    // A lock held elsewhere is not an error: ok with a null handle.
    EXPECT_EQ(whileRunning.value(), nullptr);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has reaped the child, so its descriptor and with it the flock are gone before this
    // attempt.
    auto afterDeath = files.tryLockFile(lockPath, "pid 2\n");
    ASSERT_TRUE(afterDeath.ok()) << afterDeath.error().message;
    ASSERT_NE(afterDeath.value(), nullptr);
    // The text passed in becomes the lock file's content.
    EXPECT_EQ(dir.read("editor.lock"), "pid 2\n");
    // A second lock of this process is refused as well; letting go removes the file.
    EXPECT_EQ(files.tryLockFile(lockPath, "").value(), nullptr);
    afterDeath.value().reset();
    EXPECT_FALSE(dir.has("editor.lock"));
}

TEST_F(SystemFiles, AFolderListsItsFilesAndRemovingWhatIsGoneIsNoFailure) {
    // makeFolder creates the missing parent a as well.
    ASSERT_TRUE(files.makeFolder(dir / "a/b").ok());
    dir.put("a/x.snapshot.json", "{}");
    dir.put("a/y.lock", "");
    auto names = files.listFolder(dir / "a");
    ASSERT_TRUE(names.ok()) << names.error().message;
    // The subfolder b is not listed, so only files are returned; the set ignores their order.
    EXPECT_EQ(std::set<std::string>(names.value().begin(), names.value().end()),
              (std::set<std::string>{"x.snapshot.json", "y.lock"}));
    EXPECT_TRUE(files.removeFile(dir / "a/x.snapshot.json").ok());
    // Removing an already removed file still succeeds.
    EXPECT_TRUE(files.removeFile(dir / "a/x.snapshot.json").ok());
    EXPECT_FALSE(dir.has("a/x.snapshot.json"));
    // A missing folder is an error for listing, unlike for removal.
    EXPECT_FALSE(files.listFolder(dir / "missing").ok());
}
