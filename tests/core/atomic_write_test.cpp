/*
 * These tests exercise writeTextAtomically and writeFileFormAtomically, which replace a file's
 * contents as a whole, and fileInfo, which identifies and stamps a file. Each test runs in its own
 * folder under the system temporary folder, named by process id and test name. The tests check
 * that a save keeps the target's permissions, owner, extended attributes and symbolic links, and
 * that it refuses special or read-only targets. They also check that a failure, even partway
 * through writing, leaves the target and its folder exactly as they were.
 */
#include "core/io/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/io/file_info.h"
#include "core/json/parse.h"
#include "core/json/write.h"

using namespace quild;
using json::Value;
namespace fs = std::filesystem;

namespace {

// The file is read in binary, so the bytes are compared exactly as written.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Only the folder's direct entries are listed; a set makes comparisons independent of order.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The mask keeps the permission bits together with the setuid, setgid and sticky bits, dropping
// the file type.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class AtomicWrite : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs apart, and removing first clears anything
    // left by an earlier run.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quild-atomic-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Owner permissions are restored on the folder before removal, and the error_code keeps
    // cleanup from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

}  // namespace

TEST_F(AtomicWrite, WritesANewFileAndReplacesAnExistingOne) {
    fs::path target = dir / "手順.mld";
    ASSERT_TRUE(writeTextAtomically(target.string(), "first\n").ok());
    EXPECT_EQ(contents(target), "first\n");

    Value value =
        json::parse(R"({"template_id": "work_procedure", "groups": [], "note": "置換"})").value();
    auto written = writeFileFormAtomically(target.string(), value);
    ASSERT_TRUE(written.ok()) << written.error().message;
    // writeFileFormAtomically writes exactly the text json::fileFormText gives for the value.
    EXPECT_EQ(contents(target), json::fileFormText(value));

    ASSERT_TRUE(writeTextAtomically(target.string(), "").ok());
    EXPECT_EQ(contents(target), "");
    EXPECT_EQ(entries(dir), std::set<std::string>{"手順.mld"});  // no temporary file left over
}

// A replaced file keeps its 0640 permissions. A new file follows the umask: 0666 with 0022 cleared
// gives 0644. The umask is put back before the mode is checked.
TEST_F(AtomicWrite, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    fs::path kept = dir / "kept.mld";
    put(kept, "old");
    ::chmod(kept.c_str(), 0640);
    ASSERT_TRUE(writeTextAtomically(kept.string(), "new").ok());
    EXPECT_EQ(contents(kept), "new");
    EXPECT_EQ(modeOf(kept), 0640u);

    mode_t mask = ::umask(0022);
    fs::path fresh = dir / "fresh.mld";
    ASSERT_TRUE(writeTextAtomically(fresh.string(), "x").ok());
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0644u);
}

// The link itself stays a link; it is the file it points to that receives the text.
TEST_F(AtomicWrite, WritingThroughASymbolicLinkReplacesTheFileItPointsTo) {
    fs::create_directory(dir / "real");
    put(dir / "real" / "doc.mld", "old");
    fs::create_symlink(fs::path("real") / "doc.mld", dir / "link.mld");
    ASSERT_TRUE(writeTextAtomically((dir / "link.mld").string(), "new").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.mld"));
    EXPECT_EQ(contents(dir / "real" / "doc.mld"), "new");
}

TEST_F(AtomicWrite, AFailureLeavesNoTemporaryFileAndTheTargetUntouched) {
    put(dir / "plain.txt", "a file, not a folder");
    fs::create_directory(dir / "taken.mld");  // a folder where the file should go
    put(dir / "taken.mld" / "inside", "kept");
    struct Case {
        fs::path target;
        const char* message;
    };
    // Each message is the system's text with its error number. The folder case fails only at the
    // final rename, after the temporary file was written, so it also shows that this file is
    // removed.
    std::vector<Case> cases = {
        {dir / "missing" / "doc.mld", "No such file or directory (os error 2)"},
        {dir / "plain.txt" / "doc.mld", "Not a directory (os error 20)"},
        {dir / "taken.mld", "Is a directory (os error 21)"},  // fails at the rename, after writing
    };
    // Permissions do not stop the superuser.
    if (::geteuid() != 0) {
        fs::create_directory(dir / "locked");
        put(dir / "locked" / "doc.mld", "old");
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({dir / "locked" / "doc.mld", "Permission denied (os error 13)"});
    }
    const std::set<std::string> before = entries(dir);
    for (const Case& c : cases) {
        auto written = writeTextAtomically(c.target.string(), "new text");
        ASSERT_FALSE(written.ok()) << c.target;
        EXPECT_EQ(written.error().message, c.message) << c.target;
        EXPECT_EQ(written.error().kind, ErrorKind::Io) << c.target;
        // After every failure the folder's entries are those from before, so no temporary file
        // remains.
        EXPECT_EQ(entries(dir), before) << c.target;
    }
    EXPECT_EQ(entries(dir / "taken.mld"), std::set<std::string>{"inside"});
    if (::geteuid() != 0) {
        EXPECT_EQ(entries(dir / "locked"), std::set<std::string>{"doc.mld"});
        EXPECT_EQ(contents(dir / "locked" / "doc.mld"), "old");
    }
}

// The file size limit is lowered to 4096 bytes. SIGXFSZ is ignored so an oversized write fails
// with an error instead of ending the process. Both are restored before any assertion.
TEST_F(AtomicWrite, AWriteThatFailsHalfwayIsReportedAndTheTargetKeepsItsText) {
    fs::path target = dir / "doc.mld";
    put(target, "old text");
    // A value whose file form is far longer than the file size limit set below.
    Value big = Value::emptyArray();
    // 2000 strings of 12 UTF-8 bytes each give well over 4096 bytes of file form.
    for (int i = 0; i < 2000; ++i) big = big.append(Value("行の内容"));

    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto written = writeFileFormAtomically(target.string(), big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "File too large (os error 27)");
    EXPECT_EQ(contents(target), "old text");
    EXPECT_EQ(entries(dir), std::set<std::string>{"doc.mld"});
}

TEST_F(AtomicWrite, LinksAreWrittenThroughToTheirFileAndStayLinks) {
    fs::create_directory(dir / "real");
    put(dir / "real" / "doc.mld", "old");
    struct Case {
        const char* name;
        fs::path link;
        fs::path pointsTo;  // as stored in the link
        fs::path file;      // what gets written
    } cases[] = {
        {"relative, into a folder", dir / "a.mld", fs::path("real") / "doc.mld", dir / "real" / "doc.mld"},
        {"absolute", dir / "b.mld", dir / "real" / "doc.mld", dir / "real" / "doc.mld"},
        {"a link to a link", dir / "c.mld", "a.mld", dir / "real" / "doc.mld"},
        {"dangling: the file is created", dir / "d.mld", fs::path("real") / "new.mld", dir / "real" / "new.mld"},
        {"dangling from inside a folder", dir / "real" / "e.mld", "../made.mld", dir / "made.mld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link's stored text must be unchanged after the save, not only the file behind it.
        fs::create_symlink(c.pointsTo, c.link);
        const std::string text = std::string("via ") + c.name;
        auto written = writeTextAtomically(c.link.string(), text);
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
        EXPECT_EQ(contents(c.file), text);
    }
    // A loop of links is refused, and neither link is replaced.
    fs::create_symlink("loop2.mld", dir / "loop1.mld");
    fs::create_symlink("loop1.mld", dir / "loop2.mld");
    auto looped = writeTextAtomically((dir / "loop1.mld").string(), "x");
    ASSERT_FALSE(looped.ok());
    EXPECT_EQ(looped.error().message, "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_symlink(dir / "loop1.mld"));
}

// A pipe, a device and a read-only file are refused before anything is replaced. The same inode
// and mode afterwards show that the entry itself was never swapped.
TEST_F(AtomicWrite, PipesDevicesAndReadOnlyFilesAreRefusedAndLeftAlone) {
    ASSERT_EQ(::mkfifo((dir / "pipe.mld").c_str(), 0644), 0);
    put(dir / "locked.mld", "old");
    ::chmod((dir / "locked.mld").c_str(), 0444);
    fs::create_symlink("locked.mld", dir / "to-locked.mld");
    struct Case {
        fs::path target;
        const char* message;
    };
    std::vector<Case> cases = {
        {dir / "pipe.mld", "保存先が名前付きパイプ（FIFO）です。通常のファイルにだけ保存できます。"},
        // No write permission for anyone: refused for the superuser as well.
        {dir / "locked.mld", "ファイルが読み取り専用です（書き込みが許可されていません）。"},
        {dir / "to-locked.mld", "ファイルが読み取り専用です（書き込みが許可されていません）。"},
    };
    // A device node of its own inside the folder (the numbers of /dev/null), where the system
    // lets this process make one.
    if (::mknod((dir / "device.mld").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({dir / "device.mld", "保存先がデバイスです。通常のファイルにだけ保存できます。"});
    if (::geteuid() != 0) {
        // Writable by its group but not by its owner, who saves it: the folder's permission to
        // replace it is no permission to write it.
        put(dir / "owner-locked.mld", "old");
        ::chmod((dir / "owner-locked.mld").c_str(), 0464);
        cases.push_back({dir / "owner-locked.mld", "ファイルが読み取り専用です（書き込みが許可されていません）。"});
    }
    const std::set<std::string> before = entries(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.filename().string());
        struct stat old {};
        ASSERT_EQ(::lstat(c.target.c_str(), &old), 0);
        auto written = writeTextAtomically(c.target.string(), "new");
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().message, c.message);
        struct stat now {};
        ASSERT_EQ(::lstat(c.target.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, old.st_ino);
        EXPECT_EQ(now.st_mode, old.st_mode);
    }
    EXPECT_EQ(contents(dir / "locked.mld"), "old");
    EXPECT_EQ(entries(dir), before);
}

TEST_F(AtomicWrite, AReplacedFileKeepsItsOwnerGroupAndExtendedAttributes) {
    fs::path target = dir / "shared.mld";
    put(target, "old");
    ::chmod(target.c_str(), 0664);
    struct stat before {};
    ::stat(target.c_str(), &before);
    // The superuser saving another user's file leaves it theirs.
    const bool root = ::geteuid() == 0;
    // Under the superuser the file is given to another user and group to show that a save leaves
    // them its owner. Otherwise the test's own ids are expected.
    const uid_t owner = root ? 4242 : before.st_uid;
    const gid_t group = root ? 4343 : before.st_gid;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    }
    const char value[] = "承認済み";
    // Extended attributes may be unsupported on this file system, in which case their check is
    // skipped.
    const bool tagged = ::setxattr(target.c_str(), "user.quild.review", value, sizeof value, 0) == 0;

    ASSERT_TRUE(writeTextAtomically(target.string(), "new").ok());
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    if (tagged) {
        char read[64] = {};
        // sizeof value counts the terminating NUL, so getxattr returns that length and STREQ can
        // compare the result.
        ASSERT_EQ(::getxattr(target.c_str(), "user.quild.review", read, sizeof read), static_cast<ssize_t>(sizeof value));
        EXPECT_STREQ(read, value);
    }
}

// A stale temporary file is named "." plus the target's name plus eight lower-case hex digits plus
// ".tmp", and a save removes those of its own target. The other names differ in the target, the
// case, the digit count, the leading dot or the suffix, and are kept.
TEST_F(AtomicWrite, StaleTemporaryFilesOfTheSameTargetAreRemovedAndLiveOnesKept) {
    fs::path target = dir / "doc.mld";
    put(target, "old");
    const std::vector<std::string> stale = {".doc.mld.0123abcd.tmp", ".doc.mld.ffffffff.tmp"};
    const std::vector<std::string> others = {
        ".other.mld.0123abcd.tmp",  // another target's
        ".doc.mld.0123ABCD.tmp",    // not a name this program makes
        ".doc.mld.0123abc.tmp",
        "doc.mld.0123abcd.tmp",
        ".doc.mld.0123abcd.tmp.bak",
    };
    for (const std::string& name : stale) put(dir / name, "half a document");
    for (const std::string& name : others) put(dir / name, "someone's");
    // A save under way in another process holds a lock on its temporary file.
    const std::string live = ".doc.mld.5555aaaa.tmp";
    put(dir / live, "being written");
    // An exclusive flock held during the save marks this temporary file as live, so it must be
    // kept. It is closed only after the save.
    int held = ::open((dir / live).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(writeTextAtomically(target.string(), "new").ok());
    ::close(held);

    std::set<std::string> expected(others.begin(), others.end());
    expected.insert({"doc.mld", live});
    EXPECT_EQ(entries(dir), expected);
    EXPECT_EQ(contents(target), "new");
}

// The same file reached through ".", "..", a symbolic link or a hard link has one identity, while
// another file with the same contents has a different one.
TEST_F(AtomicWrite, FileInfoTellsOneFileUnderSeveralSpellings) {
    fs::create_directory(dir / "sub");
    put(dir / "a.mld", "twelve bytes");
    put(dir / "b.mld", "twelve bytes");
    fs::create_symlink("a.mld", dir / "link.mld");
    fs::create_hard_link(dir / "a.mld", dir / "hard.mld");
    auto identity = [](const fs::path& path) {
        auto info = fileInfo(path.string());
        EXPECT_TRUE(info.ok() && info.value()) << path;
        return info.ok() && info.value() ? info.value()->identity : FileIdentity{};
    };
    const FileIdentity a = identity(dir / "a.mld");
    for (const fs::path& spelling : {dir / "." / "a.mld", dir / "sub" / ".." / "a.mld", dir / "link.mld", dir / "hard.mld"})
        EXPECT_EQ(identity(spelling), a) << spelling;
    EXPECT_NE(identity(dir / "b.mld"), a);

    auto info = fileInfo((dir / "a.mld").string());
    ASSERT_TRUE(info.ok() && info.value());
    EXPECT_EQ(info.value()->size, 12u);
    EXPECT_TRUE(info.value()->regular);
    // A folder is reported as present but not regular.
    EXPECT_FALSE(fileInfo(dir.string()).value()->regular);

    // A new modification time is a new stamp, even at the same size.
    const auto stamp = *info.value();
    // Moving the modification time back five seconds, with the size unchanged, must give a
    // different stamp.
    fs::last_write_time(dir / "a.mld", fs::last_write_time(dir / "a.mld") - std::chrono::seconds(5));
    EXPECT_FALSE(fileInfo((dir / "a.mld").string()).value()->sameStamp(stamp));

    // A missing file, a path below a regular file, and a dangling link all give success with no
    // info rather than an error.
    for (const fs::path& missing : {dir / "gone.mld", dir / "a.mld" / "below", dir / "dangling.mld"}) {
        if (missing.filename() == "dangling.mld") fs::create_symlink("nowhere.mld", missing);
        auto none = fileInfo(missing.string());
        ASSERT_TRUE(none.ok()) << missing;
        EXPECT_FALSE(none.value()) << missing;
    }
}

// In TempFile::Named mode a save also removes a stale temporary file of its target and keeps the
// target's permissions. The file form of a string is the quoted JSON followed by a newline.
TEST_F(AtomicWrite, TheNamedWayOfFileSystemsWithoutUnnamedFilesLeavesNothingBehindEither) {
    fs::path target = dir / "doc.mld";
    auto written = writeTextAtomically(target.string(), "first", TempFile::Named);
    ASSERT_TRUE(written.ok()) << written.error().message;
    put(dir / ".doc.mld.00000000.tmp", "stale");
    ::chmod(target.c_str(), 0640);
    written = writeFileFormAtomically(target.string(), Value("second"), TempFile::Named);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(contents(target), "\"second\"\n");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(dir), std::set<std::string>{"doc.mld"});

    fs::create_directory(dir / "taken.mld");
    // Failing at the folder in Named mode leaves only the entries that were there before.
    written = writeTextAtomically((dir / "taken.mld").string(), "x", TempFile::Named);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Is a directory (os error 21)");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"doc.mld", "taken.mld"}));
}
