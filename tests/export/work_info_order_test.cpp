/*
 * Checks that docx::withWorkInfoOrder rearranges the members of the "work_info" object into the
 * order of a given list and keeps every value and every other member as it was. Each case parses
 * its list, applies it to one fixed document, and compares the resulting key sequence, written as
 * a compact array, with the expected one.
 */
#include "export/docx/work_info_order.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/write.h"

using namespace quild;

// The work information's rows follow the author's order, which the sorted request file carries
// beside the document.
TEST(WorkInfoOrder, EntriesFollowTheOrderSentBesideTheDocument) {
    struct Case {
        const char* name;
        const char* order;
        const char* keys;  // the work information's keys afterwards, as a JSON array
    } cases[] = {
        {"the author's order", R"(["作業番号", "作業時間帯", "連絡先"])",
         R"(["作業番号","作業時間帯","連絡先"])"},
        {"keys the list does not name follow", R"(["連絡先"])",
         R"(["連絡先","作業時間帯","作業番号"])"},
        {"names without an entry and repeats are passed over",
         R"(["無い", 3, "作業番号", "作業番号"])", R"(["作業番号","作業時間帯","連絡先"])"},
        {"no list: as the file has them", "null", R"(["作業時間帯","作業番号","連絡先"])"},
    };
    const json::Value document =
        json::parse(
            R"({"work_info": {"作業時間帯": "22:00", "作業番号": "CHG-1", "連絡先": {"内線": 4411}}, "z": 1})")
            .value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any JSON value is accepted as the order: a list, a list with non-string or unknown
        // entries, or null.
        const json::Value ordered = docx::withWorkInfoOrder(document, json::parse(c.order).value());
        std::vector<json::Value> keys;
        for (const json::Member& m : ordered["work_info"].members()) {
            keys.push_back(m.key);
            // Each value is looked up by its key in the original document, so a member whose value
            // moved to another key would fail here.
            EXPECT_TRUE(same(m.value, document["work_info"][m.key.str()]));
        }
        // The sorted writer sorts object keys but keeps array elements in place, so this text
        // still shows the member order.
        EXPECT_EQ(json::compactSortedText(json::Value::array(std::move(keys))), c.keys);
        EXPECT_TRUE(same(ordered["z"], document["z"]));
    }
    // A "work_info" that is a string has no members to reorder, and the document must come back
    // equal to the input.
    const json::Value noInfo = json::parse(R"({"work_info": "作業"})").value();
    EXPECT_TRUE(same(docx::withWorkInfoOrder(noInfo, json::parse(R"(["a"])").value()), noInfo));
}
