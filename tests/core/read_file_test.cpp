#include "core/io/read_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/json/text.h"

namespace fs = std::filesystem;
using namespace quild;

namespace {

struct Folder {
    fs::path dir = fs::temp_directory_path() /
                   ("quild-read-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// Text of `ascii` in a wide encoding: each byte widened to `width` bytes, low byte first or last.
std::string widened(std::string_view ascii, int width, bool littleEndian) {
    std::string out;
    for (char c : ascii) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        unit[littleEndian ? 0 : unit.size() - 1] = c;
        out += unit;
    }
    return out;
}

}  // namespace

TEST(ReadFile, ReadsRegularFilesWhole) {
    Folder folder;
    const std::string bytes = "\xEF\xBB\xBF{\"a\": \"\x82\xA0\"}\r\n";
    auto read = io::readRegularFile(folder.put("x.mld", bytes));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), bytes);  // the bytes as stored: decoding is the caller's

    EXPECT_EQ(io::readRegularFile(folder.put("empty.mld", "")).value(), "");

    // Through a link to a file: the file is read.
    fs::create_symlink(folder / "x.mld", folder / "link.mld");
    EXPECT_EQ(io::readRegularFile(folder / "link.mld").value(), bytes);
}

TEST(ReadFile, AFileThatTellsNoSizeIsReadToItsEnd) {
    // The system's own files report a size of 0 and still have content: the reader grows its
    // room as it goes, and the size limit holds there too.
    auto status = io::readRegularFile("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(status.value().rfind("Name:", 0), 0u) << status.value();

    auto text = json::readTextFile("/proc/self/status");  // into the parser's padded buffer
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text.value()->text().rfind("Name:", 0), 0u);

    auto bounded = io::readRegularFile("/proc/self/status", 16);
    ASSERT_FALSE(bounded.ok());
    EXPECT_EQ(bounded.error().message, "ファイルが大きすぎます（読み込めるのは 16 バイト までです）");
}

TEST(ReadFile, OnlyRegularFilesWithinTheLimitAreRead) {
    Folder folder;
    fs::create_directories(folder / "folder.mld");
    ASSERT_EQ(::mkfifo((folder / "pipe.mld").c_str(), 0600), 0);
    folder.put("large.mld", std::string(2048, ' '));
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder / "folder.mld", "ファイルではなくフォルダーです"},
        // No writer on the pipe: a blocking open would wait here for ever.
        {folder / "pipe.mld", "ファイルではなく名前付きパイプです"},
        {"/dev/zero", "ファイルではなくデバイスです"},
        {folder / "large.mld", "ファイルが大きすぎます（2 KiB。読み込めるのは 1 KiB までです）"},
        {folder / "missing.mld", "No such file or directory (os error 2)"},
        {folder / "large.mld/below.mld", "Not a directory (os error 20)"},
        {std::string("/a\0b.mld", 8), "ファイル名に使えない文字が含まれています"},
    };
    for (const Case& c : cases) {
        auto read = io::readRegularFile(c.path, 1024);
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error().message, c.reason) << c.path;
    }
    EXPECT_TRUE(io::readRegularFile(folder / "large.mld", 2048).ok());  // the limit itself is allowed
}

TEST(ReadFile, DocumentFilesInAWideEncodingAreRefusedByName) {
    Folder folder;
    const std::string text = R"({"template_id": "requirements_doc"})";
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::string> encoding;
    } cases[] = {
        {"utf8.mld", text, std::nullopt},
        {"utf8_bom.mld", "\xEF\xBB\xBF" + text, std::nullopt},
        {"utf16le.mld", widened(text, 2, true), "UTF-16 LE"},
        {"utf16le_bom.mld", "\xFF\xFE" + widened(text, 2, true), "UTF-16 LE"},
        {"utf16be.mld", widened(text, 2, false), "UTF-16 BE"},
        {"utf16be_bom.mld", "\xFE\xFF" + widened(text, 2, false), "UTF-16 BE"},
        {"utf32le.mld", widened(text, 4, true), "UTF-32 LE"},
        {"utf32le_bom.mld", std::string("\xFF\xFE\0\0", 4) + widened(text, 4, true), "UTF-32 LE"},
        {"utf32be.mld", widened(text, 4, false), "UTF-32 BE"},
        {"utf32be_bom.mld", std::string("\0\0\xFE\xFF", 4) + widened(text, 4, false), "UTF-32 BE"},
        // Japanese text in UTF-16 LE ("あい" = 42 30 44 30) among ASCII keys.
        {"utf16le_japanese.mld", widened(R"({"report_title": ")", 2, true) + "\x42\x30\x44\x30" +
                                     widened(R"("})", 2, true), "UTF-16 LE"},
        // A broken UTF-8 file with a stray zero byte is left to the parser to describe.
        {"stray_zero.mld", text + std::string(1, '\0'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(io::wideTextEncoding(c.bytes), c.encoding);
        auto read = io::readDocumentFile(folder.put(c.name, c.bytes));
        ASSERT_EQ(read.ok(), !c.encoding);
        if (c.encoding)
            EXPECT_EQ(read.error().message, "UTF-8 のテキストではありません（" + *c.encoding +
                                                " で保存されているようです）。UTF-8 で保存し直してください");
        else
            EXPECT_EQ(read.value(), c.bytes);
    }
}

TEST(ReadFile, SizesReadAsPeopleSayThem) {
    EXPECT_EQ(io::sizeText(0), "0 バイト");
    EXPECT_EQ(io::sizeText(1023), "1023 バイト");
    EXPECT_EQ(io::sizeText(1536), "1.5 KiB");
    EXPECT_EQ(io::sizeText(io::kMaxReadBytes), "1 GiB");
    EXPECT_EQ(io::sizeText(io::kMaxReadBytes + io::kMaxReadBytes / 2), "1.5 GiB");
    EXPECT_EQ(io::sizeText(io::kMaxReadBytes + 1), "1.1 GiB");  // over the limit never reads as the limit
    EXPECT_EQ(io::sizeText(std::uint64_t{1} << 62), "4294967296 GiB");
}
