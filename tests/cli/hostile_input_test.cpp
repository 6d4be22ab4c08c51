// Inputs that are not what a document file should be, through `quild load` and `quild merge`:
// each ends with its exit status and a clear message, never a crash or a hang, and no input is
// ever changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <set>

#include "core/json/parse.h"
#include "core/project/project.h"
#include "tests/cli/cli_support.h"

using namespace quild;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCannotOpen = "ファイルを開けませんでした: ";

// Text in a wide encoding, code unit by code unit in the byte order asked for.
template <class Text>
std::string encoded(const Text& text, bool littleEndian, bool withMark) {
    using Unit = typename Text::value_type;
    Text units = withMark ? Text(1, Unit(0xFEFF)) + text : text;
    std::string bytes;
    for (Unit unit : units)
        for (std::size_t b = 0; b < sizeof(Unit); ++b) {
            std::size_t shift = 8 * (littleEndian ? b : sizeof(Unit) - 1 - b);
            bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(unit) >> shift) & 0xFF));
        }
    return bytes;
}

const std::u16string kDocument16 = u"{\"template_id\": \"requirements_doc\", \"report_title\": \"要件定義書\"}";
const std::u32string kDocument32 = U"{\"template_id\": \"requirements_doc\", \"report_title\": \"要件定義書\"}";

std::string notUtf8(const char* encoding) {
    return std::string(kCannotOpen) + "UTF-8 のテキストではありません（" + encoding +
           " で保存されているようです）。UTF-8 で保存し直してください";
}

// Sizes at which the old quadratic reading took seconds (a copy of the whole list or object for
// each entry); linear reading gets through them at once.
constexpr int kGrowth = 20000;

std::string repeatedKeys() {
    std::string text = R"({"template_id": "requirements_doc", "extra_keys": {)";
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < kGrowth; ++k)
            text += (round || k ? ", \"key_" : "\"key_") + std::to_string(k) + "\": " + std::to_string(round * kGrowth + k);
    return text + "}}\n";
}

std::string itemsWithoutIds() {
    std::string text = R"({"template_id": "requirements_doc", "groups": [{"items": [)";
    for (int i = 0; i < kGrowth; ++i) text += std::string(i ? ", " : "") + R"({"title": "要件"})";
    return text + "]}]}\n";
}

// What the command may not change about an input: its kind, size, time and (for a file of a
// readable size) its bytes; for the sparse file, that it still takes no room on disk.
struct Snapshot {
    fs::file_type type = fs::file_type::none;
    std::uintmax_t size = 0;
    std::string bytes;
    long long blocks = 0, modified = 0;

    static Snapshot of(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        Snapshot s;
        s.type = fs::symlink_status(path).type();
        s.size = static_cast<std::uintmax_t>(st.st_size);
        s.blocks = st.st_blocks;
        s.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (s.type == fs::file_type::regular && s.size < (64u << 20)) s.bytes = readAll(path);
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

struct Hostile {
    std::string name;
    std::function<void(const std::string& path)> make;
    int status;
    std::string message;                                 // standard error, without the line feed
    std::function<void(const Value& printed)> printed;  // what a load that succeeds prints
};

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
auto file(std::string bytes) {
    return [bytes = std::move(bytes)](const std::string& path) { write(path, bytes); };
}

std::vector<Hostile> hostileInputs() {
    return {
        {"folder.mld", [](const std::string& p) { fs::create_directories(p); }, 2,
         std::string(kCannotOpen) + "ファイルではなくフォルダーです", nullptr},
        // No writer: a blocking open or read would hang here.
        {"pipe.mld", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 2,
         std::string(kCannotOpen) + "ファイルではなく名前付きパイプです", nullptr},
        // 1.5 GiB without a byte on disk: refused by its size before anything is allocated.
        {"huge.mld",
         [](const std::string& p) {
             write(p, "");
             fs::resize_file(p, 3ull << 29);
         },
         2,
         std::string(kCannotOpen) + "ファイルが大きすぎます（1.5 GiB。読み込めるのは 1 GiB までです）", nullptr},
        {"utf16le.mld", file(encoded(kDocument16, true, false)), 2, notUtf8("UTF-16 LE"), nullptr},
        {"utf16le_bom.mld", file(encoded(kDocument16, true, true)), 2, notUtf8("UTF-16 LE"), nullptr},
        {"utf16be.mld", file(encoded(kDocument16, false, false)), 2, notUtf8("UTF-16 BE"), nullptr},
        {"utf16be_bom.mld", file(encoded(kDocument16, false, true)), 2, notUtf8("UTF-16 BE"), nullptr},
        {"utf32le.mld", file(encoded(kDocument32, true, false)), 2, notUtf8("UTF-32 LE"), nullptr},
        {"utf32le_bom.mld", file(encoded(kDocument32, true, true)), 2, notUtf8("UTF-32 LE"), nullptr},
        {"utf32be.mld", file(encoded(kDocument32, false, false)), 2, notUtf8("UTF-32 BE"), nullptr},
        {"utf32be_bom.mld", file(encoded(kDocument32, false, true)), 2, notUtf8("UTF-32 BE"), nullptr},
        {"nul_id.mld", file(R"({"template_id": "vendor\u0000addon\n"})"), 3,
         "このファイルには追加モジュールが必要です（template_id: vendor\\u0000addon\\u000A）。", nullptr},
        {"huge_id.mld", file(R"({"template_id": ")" + std::string(1 << 20, 'x') + R"("})"), 3,
         "このファイルには追加モジュールが必要です（template_id: " + std::string(64, 'x') + "…）。", nullptr},
        {"repeated_keys.mld", file(repeatedKeys()), 0, "",
         [](const Value& printed) {
             const Value& keys = printed["extra_keys"];
             ASSERT_EQ(keys.size(), static_cast<std::size_t>(kGrowth));
             EXPECT_EQ(keys.members()[0].key.str(), "key_0");  // the first place, the last value
             EXPECT_EQ(keys["key_0"].int64(), kGrowth);
             EXPECT_EQ(keys["key_" + std::to_string(kGrowth - 1)].int64(), 2 * kGrowth - 1);
         }},
        {"items_without_ids.mld", file(itemsWithoutIds()), 0, "",
         [](const Value& printed) {
             std::set<std::string_view> rids;
             for (const Value& item : printed["groups"][0]["items"].items()) {
                 EXPECT_EQ(item["rid"].str().size(), 36u);
                 rids.insert(item["rid"].str());
             }
             EXPECT_EQ(rids.size(), static_cast<std::size_t>(kGrowth));
         }},
    };
}

}  // namespace

TEST(CliHostileInput, LoadEndsWithAStatusAndAMessageAndChangesNothing) {
    OutputFolder folder("hostile-load");
    for (const Hostile& input : hostileInputs()) {
        SCOPED_TRACE(input.name);
        const std::string path = folder / input.name;
        input.make(path);
        const Snapshot before = Snapshot::of(path);

        CliRun run = runCli({"load", path});
        EXPECT_EQ(run.status, input.status);
        EXPECT_EQ(run.err, input.message.empty() ? "" : input.message + "\n");
        if (input.printed) {
            auto printed = json::parse(run.out);
            ASSERT_TRUE(printed.ok()) << printed.error().message;
            input.printed(printed.value());
        } else {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_TRUE(Snapshot::of(path) == before);
    }
}

TEST(CliHostileInput, MergeSkipsEachUnreadableInputWithItsReason) {
    OutputFolder folder("hostile-merge");
    std::vector<std::string> args = {"merge", folder / "out.mlproj"};
    std::string expected;
    std::vector<std::pair<std::string, Snapshot>> inputs;
    for (const Hostile& input : hostileInputs()) {
        if (input.status == 0) continue;
        const std::string path = folder / input.name;
        input.make(path);
        inputs.emplace_back(path, Snapshot::of(path));
        args.push_back(path);
        // The line of a file that cannot be read names the reason inside the skip message.
        expected += path + ": " +
                    (input.status == 3 ? input.message
                                       : "読み込みに失敗しました（" + input.message.substr(std::string(kCannotOpen).size()) + "）") +
                    "\n";
    }
    args.push_back(fixture("requirements_a.mld"));

    CliRun run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, expected);
    Value project = json::parse(readAll(folder / "out.mlproj")).value();
    EXPECT_EQ(projectSlotDocument(project, "requirements")["report_title"].str(), "A");
    for (const auto& [path, before] : inputs) EXPECT_TRUE(Snapshot::of(path) == before) << path;
}
