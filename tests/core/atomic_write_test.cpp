#include "core/io/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/json/parse.h"
#include "core/json/write.h"

using namespace quild;
using json::Value;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quild-atomic-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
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
    EXPECT_EQ(contents(target), json::fileFormText(value));

    ASSERT_TRUE(writeTextAtomically(target.string(), "").ok());
    EXPECT_EQ(contents(target), "");
    EXPECT_EQ(entries(dir), std::set<std::string>{"手順.mld"});  // no temporary file left over
}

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
        EXPECT_EQ(entries(dir), before) << c.target;
    }
    EXPECT_EQ(entries(dir / "taken.mld"), std::set<std::string>{"inside"});
    if (::geteuid() != 0) {
        EXPECT_EQ(entries(dir / "locked"), std::set<std::string>{"doc.mld"});
        EXPECT_EQ(contents(dir / "locked" / "doc.mld"), "old");
    }
}

TEST_F(AtomicWrite, AWriteThatFailsHalfwayIsReportedAndTheTargetKeepsItsText) {
    fs::path target = dir / "doc.mld";
    put(target, "old text");
    // A value whose file form is far longer than the file size limit set below.
    Value big = Value::emptyArray();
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
