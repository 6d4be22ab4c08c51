/*
 * Tests how matchRecords pairs the records of two versions of a requirements document, and then
 * their groups. Records are flattened in document order into before and after lists, and afterOf
 * and beforeOf hold, for each index, the partner's index or nothing. A record with a rid is keyed
 * by that rid. One without a rid, or one repeating an earlier rid, is keyed by its group's name,
 * that name's occurrence and its position in the group. Groups are paired through the records they
 * hold, and keptInOrder marks which matched positions count as unmoved.
 */
#include "core/compare/record_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "tests/core/json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// A requirements document of groups written as JSON text.
Value documentOf(std::string_view groups) {
    return json(R"({"template_id": "requirements_doc", "groups": )" + std::string(groups) + "}");
}

// "old index → new index" per old record, "-" for none.
std::vector<std::string> pairing(const RecordMatch& match) {
    std::vector<std::string> out;
    // An unmatched record shows as "-", so {"-", "0"} means the first old record has no partner
    // and the second pairs with new record 0.
    for (const auto& partner : match.afterOf) out.push_back(partner ? std::to_string(*partner) : "-");
    return out;
}

TEST(RecordMatch, RecordsMatchByRidWhereverTheyStand) {
    const Value before = documentOf(R"([{"major_category": "A", "items": [{"rid": "r1"}, {"rid": "r2"}]},
                                        {"major_category": "B", "items": [{"rid": "r3"}]}])");
    const Value after = documentOf(R"([{"major_category": "B", "items": [{"rid": "r2"}, {"rid": "r3"}]},
                                       {"major_category": "C", "items": [{"rid": "r4"}]}])");
    const RecordMatch match = matchRecords(before, after);
    // Old r1, r2 and r3 are indexes 0, 1 and 2, and new r2, r3 and r4 are 0, 1 and 2. r1 was
    // dropped, while r2 and r3 pair with their new indexes even though they changed groups.
    EXPECT_EQ(pairing(match), (std::vector<std::string>{"-", "0", "1"}));
    // New record 2, r4, has no old partner.
    EXPECT_FALSE(match.beforeOf[2]);
    EXPECT_EQ(match.before[1].key, "rid:r2");
}

TEST(RecordMatch, RecordsWithoutRidMatchByGroupNameAndPosition) {
    const Value before = documentOf(R"([{"major_category": "A", "items": [{"title": "a1"}, {"title": "a2"}]},
                                        {"major_category": "B", "items": [{"title": "b1"}],
                                         "children": [{"major_category": "C", "items": [{"title": "c1"}]}]}])");
    // A group inserted in front moves nothing: places are named, not counted.
    const Value after = documentOf(R"([{"major_category": "新", "items": [{"title": "n1"}]},
                                       {"major_category": "A", "items": [{"title": "a1'"}]},
                                       {"major_category": "B", "items": [{"title": "b1"}],
                                        "children": [{"major_category": "C", "items": [{"title": "c1"}]}]}])");
    const RecordMatch match = matchRecords(before, after);
    // Old a1, a2, b1 and c1 meet new n1, a1', b1 and c1 at 0 to 3. a1 pairs with a1' as the first
    // item of group A despite its new title, a2 has no second place in A, and child group C keeps
    // its place under B.
    EXPECT_EQ(pairing(match), (std::vector<std::string>{"1", "-", "2", "3"}));
    EXPECT_FALSE(match.beforeOf[0]);
}

TEST(RecordMatch, FilesReadWithoutNewIdsKeepTheirRecordsMatchable) {
    const Value file = documentOf(R"([{"major_category": "A", "items": [{"title": "a1"}]}])");
    const auto loaded = [&](LoadOptions options) { return loadDocument(file, options).value().document; };
    // Without new ids the loaded records still have no rid, so both loads match by place.
    const LoadOptions asFound{.assignRecordIds = false};
    EXPECT_EQ(pairing(matchRecords(loaded(asFound), loaded(asFound))), (std::vector<std::string>{"0"}));
    // Loading as the editor does gives each version fresh ids that match nothing.
    EXPECT_EQ(pairing(matchRecords(loaded({}), loaded({}))), (std::vector<std::string>{"-"}));
    const Value project = json(R"({"schema": "orvikquild.project", "documents": {"requirements": )" +
                               std::string(R"({"template_id": "requirements_doc", "groups": [{"items": [{"title": "x"}]}]}}})"));
    const Value read = readProject(project, asFound).project;
    // Reading a project with the same option also leaves the item's rid empty.
    EXPECT_EQ(itemRid(groupItems(documentGroups(projectSlotDocument(read, "requirements"))[0])[0]), "");
}

TEST(RecordMatch, RepeatedGroupNamesCountTheirOccurrence) {
    const Value before = documentOf(R"([{"major_category": "共通", "items": [{"title": "x"}]},
                                        {"major_category": "共通", "items": [{"title": "y"}]}])");
    const Value after = documentOf(R"([{"major_category": "共通", "items": [{"title": "x"}]}])");
    // The second 共通 group is the second occurrence of that name, which the new version lacks, so y
    // stays unmatched.
    EXPECT_EQ(pairing(matchRecords(before, after)), (std::vector<std::string>{"0", "-"}));
}

TEST(RecordMatch, ALaterRecordRepeatingARidIsMatchedByPlace) {
    const Value before = documentOf(R"([{"major_category": "A", "items": [{"rid": "r1"}, {"rid": "r1"}]}])");
    const Value after = documentOf(R"([{"major_category": "A", "items": [{"rid": "r1"}, {"rid": "r1"}]}])");
    const RecordMatch match = matchRecords(before, after);
    EXPECT_EQ(pairing(match), (std::vector<std::string>{"0", "1"}));
    // The repeated r1 is keyed by its place, because the rid key is already taken by the first
    // record.
    EXPECT_NE(match.before[1].key, match.before[0].key);
}

TEST(RecordMatch, ARenamedGroupIsMatchedByTheRecordsItHolds) {
    const Value before = documentOf(R"([{"major_category": "A", "items": [{"rid": "r1"}]},
                                        {"major_category": "B", "items": [{"rid": "r2"}]}])");
    const Value after = documentOf(R"([{"major_category": "B2", "items": [{"rid": "r2"}]},
                                       {"major_category": "A", "items": [{"rid": "r1"}]},
                                       {"major_category": "D", "items": []}])");
    const RecordMatch match = matchRecords(before, after);
    // A keeps r1 and moves to index 1, while B, renamed B2, is found through r2.
    EXPECT_EQ(match.containerAfter(Address::group(0)), Address::group(1));
    EXPECT_EQ(match.containerAfter(Address::group(1)), Address::group(0));
    EXPECT_TRUE(match.containersOnlyBefore.empty());
    // D holds no records, so nothing links it to the old version.
    EXPECT_EQ(match.containersOnlyAfter, (std::vector<Address>{Address::group(2)}));
}

TEST(RecordMatch, ChildGroupsMatchWithinTheirGroup) {
    const Value before = documentOf(R"([{"major_category": "A", "items": [],
        "children": [{"major_category": "x", "items": [{"rid": "r1"}]}, {"major_category": "y", "items": []}]}])");
    const Value after = documentOf(R"([{"major_category": "A", "items": [],
        "children": [{"major_category": "x2", "items": [{"rid": "r1"}]}]}])");
    const RecordMatch match = matchRecords(before, after);
    EXPECT_EQ(match.containerAfter(Address::child(0, 0)), Address::child(0, 0));
    // y holds no records and has no counterpart, while x pairs with x2 through r1.
    EXPECT_EQ(match.containersOnlyBefore, (std::vector<Address>{Address::child(0, 1)}));
}

TEST(KeptInOrder, MarksOneLongestIncreasingRun) {
    struct Case {
        std::vector<std::size_t> sequence;
        std::vector<bool> kept;
    };
    // Each case gives the new positions in old order and marks one longest increasing run as kept.
    // In {2, 1, 0} every run has length one, and the last element is the one kept.
    const std::vector<Case> cases = {
        {{}, {}},
        {{0, 1, 2}, {true, true, true}},
        {{0, 5, 9}, {true, true, true}},       // pushed down by insertions: no move
        {{1, 2, 0}, {true, true, false}},      // the last one moved to the front
        {{2, 0, 1}, {false, true, true}},      // the first one moved to the end
        {{0, 3, 1, 2, 4}, {true, false, true, true, true}},
        {{2, 1, 0}, {false, false, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(keptInOrder(c.sequence), c.kept) << ::testing::PrintToString(c.sequence);
}

}  // namespace
}  // namespace quild
