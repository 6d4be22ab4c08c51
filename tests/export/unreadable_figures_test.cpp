#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "export/editor/unreadable_figures.h"

using namespace quild;

// The editor counts the figures the exporter leaves out by the exporter's own rule.
TEST(UnreadableFigures, CountsWhatTheExportCannotInclude) {
    // 1x1 PNG header: signature and IHDR.
    const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    struct Case {
        const char* name;
        std::string figures;  // the "figures" list of one item
        std::size_t unreadable;
    } cases[] = {
        {"readable PNG", R"([{"mime": "image/png", "data": ")" + png + R"("}])", 0},
        {"readable data URL", R"([{"mime": "IMAGE/PNG", "data": "data:image/png;base64,)" + png + R"("}])", 0},
        {"not Base64", R"([{"mime": "image/png", "data": "@@not base64@@"}])", 1},
        {"another type", R"([{"mime": "image/gif", "data": "R0lGODlh"}])", 1},
        {"Base64 of text", R"([{"mime": "image/jpeg", "data": "dGV4dA=="}])", 1},
        {"PNG cut short", R"([{"mime": "image/png", "data": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8"}])", 1},
        {"JPEG of zeros", R"([{"mime": "image/jpeg", "data": "/9j/4AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="}])", 1},
        {"no data", R"([{"mime": "image/png"}])", 1},
        {"entries that are not figures are passed over", R"([null, 3, "x"])", 0},
        {"several", R"([{"mime": "image/png", "data": ""}, {"mime": "image/png", "data": ")" + png +
                        R"("}, {"data": "x"}])", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same item in a group and in a child group; groups that are not records are skipped.
        const std::string item = R"({"figures": )" + c.figures + "}";
        const std::string text = R"({"groups": [null, {"items": [)" + item + R"(, 7], "children": [{"items": [)" + item +
                                 R"(]}, "x"]}]})";
        auto document = json::parse(text);
        ASSERT_TRUE(document) << document.error().message;
        EXPECT_EQ(unreadableFigureCount(document.value()), 2 * c.unreadable);
    }
    EXPECT_EQ(unreadableFigureCount(json::Value()), 0u);
}
