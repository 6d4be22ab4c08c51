/*
 * Tests the walk over every item in a project and the rid index built from it, using one shared
 * project fixture. forEachProjectItem visits items by slot and address. indexProjectRecords keeps
 * the first record found for each rid and lists rids that repeat. slotRecords and recordLabel give
 * the records of one slot and the text each record is shown by.
 */
#include "core/trace/record_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/parse.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// Slots written out of order; the walk must follow slot order and put a group's own items first.
const Value& project() {
    // The null issue_tracker slot yields no items. Of the four requirements items only r1 and b1
    // carry a non-empty rid, and b1 appears again in basic_design.
    static const Value p = json(R"({"documents":{
        "basic_design":{"groups":[{"children":[{"items":[{"rid":"b2","no":"1-1-1","item_name":"子"}]}],
                                   "items":[{"rid":"b1","no":1,"title":"","item_name":"設計"}]}]},
        "issue_tracker":null,
        "requirements":{"groups":[{"items":[{"rid":"r1","no":"1-1","title":"要件"},{"no":"1-2"},
                                            {"rid":"","title":"空"},{"rid":"b1","title":"重複"}]}]}}})");
    return p;
}

TEST(RecordIndex, WalksSlotsInOrderAndIndexesFirstRids) {
    std::vector<std::string> visited;
    forEachProjectItem(project(), [&](const Value& item, SlotKey slot, const Address& at) {
        visited.push_back(std::string(slotKeyName(slot)) + ":" + describe(at) + ":" + std::string(item["rid"].str()));
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"requirements:g0/i0:r1", "requirements:g0/i1:",
                                                 "requirements:g0/i2:", "requirements:g0/i3:b1",
                                                 "basic_design:g0/i0:b1", "basic_design:g0/c0/i0:b2"}));

    const RecordIndex index = indexProjectRecords(project());
    // The three rids are r1, b1 and b2; the item with no rid and the one with an empty rid are not
    // indexed.
    EXPECT_EQ(index.byRid.size(), 3u);
    ASSERT_NE(index.find("b1"), nullptr);
    EXPECT_EQ(index.find("b1")->docKey, SlotKey::Requirements);  // the first in walk order wins
    EXPECT_EQ(index.find("b1")->label, "重複");
    EXPECT_EQ(index.duplicateRids, std::vector<std::string>{"b1"});
    const RecordRef* child = index.find("b2");
    ASSERT_NE(child, nullptr);
    // This is item 0 of child group 0 in group 0 of basic_design.
    EXPECT_EQ(child->at, Address::item(0, 0, 0));
    EXPECT_EQ(child->no, "1-1-1");
    EXPECT_EQ(index.find("missing"), nullptr);
}

TEST(RecordIndex, SlotRecordsAndLabels) {
    const auto basic = slotRecords(project(), SlotKey::BasicDesign);
    ASSERT_EQ(basic.size(), 2u);
    // The numeric no 1 comes back as the text "1".
    EXPECT_EQ(basic[0].no, "1");
    EXPECT_EQ(basic[0].label, "設計");  // an empty title gives way to item_name
    // Only r1 and b1 count here, as in the index.
    EXPECT_EQ(slotRecords(project(), SlotKey::Requirements).size(), 2u);
    EXPECT_TRUE(slotRecords(project(), SlotKey::IssueTracker).empty());
    EXPECT_EQ(recordLabel(json(R"({"title":5,"item_name":""})")), "");
}

}  // namespace
}  // namespace quild
