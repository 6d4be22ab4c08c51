/*
 * Checks merge3Documents and merge3Projects, which combine a base with two changed versions, ours
 * and theirs. Each case is written as pure edits on one shared requirements document. Ours, theirs
 * and the expected result are each built by applying an edit to a fresh base and renumbering it as
 * the editor would. The merge result must equal the expected version, and its conflicts must match
 * in order, kind and field. When a record has no rid it is matched by group and place, and a
 * conflict names the record by its number in the merged result. The project tests put documents
 * into slots through readProject. They check that slots merge independently, that a conflict names
 * its document, and that a slot that cannot be read is kept as text.
 */
#include "core/compare/merge3.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/project/project.h"
#include "core/trace/record_index.h"
#include "tests/core/json_fixture.h"

namespace quild {
namespace {

using fixtures::json;
using Edit = std::function<Value(const Value&)>;

// Two groups, a child group, a table, a figure and a link: every kind of content a merge meets.
constexpr std::string_view kBase = R"({
  "template_id": "requirements_doc",
  "doc_meta": {"タイトル": "勤怠管理 要件定義書", "更新日": "2026-12-01"},
  "groups": [
    {"major_category": "機能要件", "no_format": "category-seq", "items": [
      {"rid": "ra", "title": "打刻", "content": "出退勤を打刻する。",
       "tables": [{"table_name": "休暇種別", "columns": [{"label": "種別", "width_cm": 3, "align": "w"},
                                                      {"label": "上限", "width_cm": 3, "align": "e"}],
                   "rows": [["有給", "20"], ["慶弔", "5"]]}]},
      {"rid": "rb", "title": "休暇申請", "content": "休暇を申請する。", "links": ["up1"]},
      {"rid": "rc", "title": "残業申請", "content": "残業を申請する。",
       "figures": [{"caption": "申請の流れ", "mime": "image/png", "data": "iVBORw0KGgo="}]}],
     "children": [{"major_category": "帳票", "no_format": "category-seq", "items": [
      {"rid": "rd", "title": "月次勤怠表", "content": "月ごとに出力する。"}]}]},
    {"major_category": "非機能要件", "no_format": "category-seq", "items": [
      {"rid": "re", "title": "性能", "content": "3 秒以内に応答する。"},
      {"rid": "rf", "title": "可用性", "content": "平日日中は止めない。"}]}]
})";

// The pointer from findTemplate is dereferenced without a check, so requirements_doc must be a
// known template.
const Value& requirementsTemplate() { return *findTemplate("requirements_doc"); }

Value loaded(std::string_view text) {
    // Record ids are not assigned here, so rid-less records stay rid-less and the fixtures' short
    // rids stay exactly as written.
    return loadDocument(json(text), {.assignRecordIds = false}).value().document;
}

// The base is parsed afresh on each call, so every version starts from the same input.
Value base() { return loaded(kBase); }

// ---- edits, each a pure function of a document --------------------------------------------------

// Applies `f` to every items list of the document.
Value mapContainers(const Value& document, const std::function<Value(const Value&)>& f) {
    // Only two levels are visited: each group's items and, when a group has children, each child
    // group's items.
    return document.set("groups", json::mapItems(document["groups"], [&](const Value& group, std::size_t) {
        Value next = group.set("items", f(group["items"]));
        if (!group.has("children")) return next;
        return next.set("children", json::mapItems(group["children"], [&](const Value& child, std::size_t) {
                            return child.set("items", f(child["items"]));
                        }));
    }));
}

const Value* findItem(const Value& document, std::string_view rid) {
    const Value* found = nullptr;
    walkDocumentItems(document, [&](const Value& item, const Address&) {
        // This keeps the last match and returns null when there is none. The pointer refers into
        // the given document, so that document must outlive its use.
        if (itemRid(item) == rid) found = &item;
    });
    return found;
}

Edit editItem(std::string rid, std::function<Value(const Value&)> f) {
    return [=](const Value& document) {
        return mapContainers(document, [&](const Value& items) {
            return json::mapItems(items, [&](const Value& item, std::size_t) {
                // Every item with the rid in any container is rewritten, and all other items pass
                // through unchanged.
                return itemRid(item) == rid ? f(item) : item;
            });
        });
    };
}

Edit setField(std::string rid, std::string key, Value value) {
    return editItem(rid, [=](const Value& item) { return item.set(key, value); });
}

Edit setLinks(std::string rid, std::vector<Value> links) {
    return setField(rid, "links", Value::array(links));
}

Edit setCell(std::string rid, std::size_t r, std::size_t c, std::string text) {
    return editItem(rid, [=](const Value& item) {
        // Only the first table is edited. Row r and column c must already exist.
        const Value& table = item["tables"][0];
        const Value rows = table["rows"].setAt(r, table["rows"][r].setAt(c, Value(text)));
        return item.set("tables", item["tables"].setAt(0, table.set("rows", rows)));
    });
}

Edit setCaption(std::string rid, std::string caption) {
    return editItem(rid, [=](const Value& item) {
        // Only the first figure's caption changes. The item must already have at least one figure.
        return item.set("figures", item["figures"].setAt(0, item["figures"][0].set("caption", Value(caption))));
    });
}

Edit removeRecord(std::string rid) {
    return [=](const Value& document) {
        return mapContainers(document, [&](const Value& items) {
            std::vector<Value> kept;
            for (const Value& item : items.items())
                if (itemRid(item) != rid) kept.push_back(item);
            return Value::array(std::move(kept));
        });
    };
}

// Puts an item at `position` of group `gi` (of its child group `ci`).
Edit insertRecord(Value item, std::size_t gi, std::optional<std::size_t> ci, std::size_t position) {
    return [=](const Value& document) {
        const Value& group = document["groups"][gi];
        Value next;
        // When ci is set, the item goes into that child group of group gi; otherwise it goes into
        // the group's own items.
        if (ci) {
            const Value& child = group["children"][*ci];
            next = group.set("children", group["children"].setAt(*ci, child.set("items", child["items"].insertAt(position, item))));
        } else {
            next = group.set("items", group["items"].insertAt(position, item));
        }
        return document.set("groups", document["groups"].setAt(gi, next));
    };
}

Edit moveRecord(std::string rid, std::size_t gi, std::optional<std::size_t> ci, std::size_t position) {
    return [=](const Value& document) {
        // The record must exist in the document. Its position is counted after it has been
        // removed: for example, moving rc to 0 in [ra, rb, rc] first leaves [ra, rb] and then
        // gives [rc, ra, rb].
        const Value item = *findItem(document, rid);
        return insertRecord(item, gi, ci, position)(removeRecord(rid)(document));
    };
}

Edit setGroupField(std::size_t gi, std::string key, Value value) {
    return [=](const Value& document) {
        // Only top-level groups can be addressed; child groups are not reachable through this
        // edit.
        return document.set("groups", document["groups"].setAt(gi, document["groups"][gi].set(key, value)));
    };
}

Edit setInfo(std::string key, std::string value) {
    return [=](const Value& document) { return document.set("doc_meta", document["doc_meta"].set(key, Value(value))); };
}

Edit appendGroup(Value group) {
    return [=](const Value& document) { return document.set("groups", document["groups"].append(group)); };
}

Edit removeGroup(std::size_t gi) {
    return [=](const Value& document) { return document.set("groups", document["groups"].removeAt(gi)); };
}

Edit both(Edit first, Edit second) {
    // The order matters for positions. After inserting rg at 3 into three items there are four, so
    // the later rh also goes at 3 on its own side but at 4 in the expected result.
    return [=](const Value& document) { return second(first(document)); };
}

Edit unchanged() {
    return [](const Value& document) { return document; };
}

Value newRecord(std::string rid, std::string title) {
    // The number is left empty so that renumbering in version() fills it according to the group's
    // format.
    return Value::object({{"rid", Value(rid)}, {"no", ""}, {"title", Value(title)}, {"content", "新しい要件。"}});
}

// A version as the editor saves it: edited and renumbered.
Value version(const Edit& edit) { return renumberDocument(edit(base()), requirementsTemplate()); }

// ---- the table of cases ---------------------------------------------------------------------------

struct Expected {
    // The conflict kind and the field path that the merge is expected to report.
    ConflictKind kind;
    std::string field;
};

struct MergeCase {
    std::string name;
    Edit ours;
    Edit theirs;
    // The result edit is applied to the base and renumbered like the two sides. An empty conflict
    // list means the merge must be clean.
    Edit result;  // applied to the base
    std::vector<Expected> conflicts = {};
};

// This lets gtest print a failing parameter by its case name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const MergeCase& c) { return out << c.name; }

class Merge3Cases : public testing::TestWithParam<MergeCase> {};

// The case names become test names, so each must be unique within a suite and a valid identifier.
std::string caseName(const testing::TestParamInfo<MergeCase>& info) { return info.param.name; }

TEST_P(Merge3Cases, MergesByRecordIdentity) {
    const MergeCase& c = GetParam();
    // Both sides go through version(), so each is renumbered just as a saved file would be.
    const DocumentMerge merged = merge3Documents(base(), version(c.ours), version(c.theirs));
    const Value expected = version(c.result);
    EXPECT_EQ(merged.document, expected) << "merged:\n"
                                         << json::fileFormText(merged.document) << "expected:\n"
                                         << json::fileFormText(expected);
    std::vector<std::string> got, want;
    for (const MergeConflict& conflict : merged.conflicts)
        got.push_back(std::to_string(static_cast<int>(conflict.kind)) + " " + conflict.field);
    for (const Expected& conflict : c.conflicts)
        want.push_back(std::to_string(static_cast<int>(conflict.kind)) + " " + conflict.field);
    EXPECT_EQ(got, want);
}

// These are shared link values used by the link cases.
const Value kUp2 = Value("up2");
const Value kUp3 = Value("up3");

// Only one side changes something, so the merge must take that change and report no conflict.
INSTANTIATE_TEST_SUITE_P(
    OneSide, Merge3Cases,
    testing::Values(
        MergeCase{"FieldEditedByTheirs", unchanged(), setField("rb", "content", "有給と特別休暇を申請する。"),
                  setField("rb", "content", "有給と特別休暇を申請する。")},
        MergeCase{"FieldEditedByOurs", setField("re", "title", "応答性能"), unchanged(), setField("re", "title", "応答性能")},
        MergeCase{"RecordAddedByTheirs", unchanged(), insertRecord(newRecord("rg", "早退申請"), 0, {}, 1),
                  insertRecord(newRecord("rg", "早退申請"), 0, {}, 1)},
        MergeCase{"RecordAddedByOurs", insertRecord(newRecord("rg", "保守性"), 1, {}, 2), unchanged(),
                  insertRecord(newRecord("rg", "保守性"), 1, {}, 2)},
        MergeCase{"RecordRemovedAgainstAnUnchangedOne", unchanged(), removeRecord("rc"), removeRecord("rc")},
        MergeCase{"RecordRemovedByOurs", removeRecord("re"), unchanged(), removeRecord("re")},
        MergeCase{"MovedToAnotherGroupByTheirs", unchanged(), moveRecord("rb", 1, {}, 1), moveRecord("rb", 1, {}, 1)},
        MergeCase{"MovedIntoAChildGroupByTheirs", unchanged(), moveRecord("ra", 0, 0, 0), moveRecord("ra", 0, 0, 0)},
        MergeCase{"ReorderedByTheirs", unchanged(), moveRecord("rc", 0, {}, 0), moveRecord("rc", 0, {}, 0)},
        MergeCase{"ReorderedByOurs", moveRecord("rf", 1, {}, 0), unchanged(), moveRecord("rf", 1, {}, 0)},
        MergeCase{"LinkAddedByTheirs", unchanged(), setLinks("rb", {Value("up1"), kUp2}), setLinks("rb", {Value("up1"), kUp2})},
        MergeCase{"LinkRemovedByOurs", setLinks("rb", {}), unchanged(), setLinks("rb", {})},
        MergeCase{"TableCellEditedByTheirs", unchanged(), setCell("ra", 1, 1, "7"), setCell("ra", 1, 1, "7")},
        MergeCase{"FigureCaptionEditedByOurs", setCaption("rc", "申請と承認の流れ"), unchanged(),
                  setCaption("rc", "申請と承認の流れ")},
        MergeCase{"GroupRenamedByTheirs", unchanged(), setGroupField(1, "major_category", "品質要件"),
                  setGroupField(1, "major_category", "品質要件")},
        MergeCase{"GroupNumberingFormatChangedByOurs", setGroupField(0, "no_format", "numeric"), unchanged(),
                  setGroupField(0, "no_format", "numeric")},
        MergeCase{"DocumentInformationEditedByTheirs", unchanged(), setInfo("タイトル", "勤怠管理 要件定義書 第2版"),
                  setInfo("タイトル", "勤怠管理 要件定義書 第2版")},
        MergeCase{"GroupRemovedByTheirs", unchanged(), removeGroup(1), removeGroup(1)},
        MergeCase{"GroupAddedByTheirs", unchanged(),
                  appendGroup(json(R"({"major_category": "移行要件", "no_format": "category-seq",
                                       "items": [{"rid": "rh", "no": "", "title": "データ移行"}]})")),
                  appendGroup(json(R"({"major_category": "移行要件", "no_format": "category-seq",
                                       "items": [{"rid": "rh", "no": "", "title": "データ移行"}]})"))}),
    caseName);

// Both sides change things, but the changes are apart or identical, so they combine without
// conflict.
INSTANTIATE_TEST_SUITE_P(
    BothSides, Merge3Cases,
    testing::Values(
        MergeCase{"DifferentRecordsEdited", setField("ra", "content", "打刻する。"), setField("rb", "note", "人事部と確認"),
                  both(setField("ra", "content", "打刻する。"), setField("rb", "note", "人事部と確認"))},
        // The record added above renumbers everything after it: numbers are no conflict.
        MergeCase{"RecordAddedAboveAnEditedOne", insertRecord(newRecord("rg", "早退申請"), 0, {}, 0),
                  setField("rc", "content", "事前に申請する。"),
                  both(insertRecord(newRecord("rg", "早退申請"), 0, {}, 0), setField("rc", "content", "事前に申請する。"))},
        MergeCase{"RecordsAddedInOneGroupBySides", insertRecord(newRecord("rg", "早退申請"), 0, {}, 3),
                  insertRecord(newRecord("rh", "休日出勤"), 0, {}, 3),
                  both(insertRecord(newRecord("rg", "早退申請"), 0, {}, 3), insertRecord(newRecord("rh", "休日出勤"), 0, {}, 4))},
        MergeCase{"SameFieldEditTwice", setField("rb", "content", "同じ"), setField("rb", "content", "同じ"),
                  setField("rb", "content", "同じ")},
        MergeCase{"SameRecordAddedTwice", insertRecord(newRecord("rg", "早退申請"), 1, {}, 0),
                  insertRecord(newRecord("rg", "早退申請"), 1, {}, 0), insertRecord(newRecord("rg", "早退申請"), 1, {}, 0)},
        // Both took the same commit, ours after adding a record of its own in front of it.
        MergeCase{"SameRecordAddedTwiceBesideAnotherAddition",
                  both(insertRecord(newRecord("rg", "早退申請"), 1, {}, 0), insertRecord(newRecord("rh", "休日出勤"), 1, {}, 0)),
                  insertRecord(newRecord("rg", "早退申請"), 1, {}, 0),
                  both(insertRecord(newRecord("rg", "早退申請"), 1, {}, 0), insertRecord(newRecord("rh", "休日出勤"), 1, {}, 0))},
        MergeCase{"SameRecordRemovedTwice", removeRecord("rd"), removeRecord("rd"), removeRecord("rd")},
        MergeCase{"LinksAddedOnBothSidesAreUnited", setLinks("rb", {Value("up1"), kUp2}), setLinks("rb", {Value("up1"), kUp3}),
                  setLinks("rb", {Value("up1"), kUp2, kUp3})},
        MergeCase{"LinkRemovedBesideALinkAdded", setLinks("rb", {}), setLinks("rb", {Value("up1"), kUp3}), setLinks("rb", {kUp3})},
        MergeCase{"CellsOfOneTableEditedApart", setCell("ra", 0, 1, "25"), setCell("ra", 1, 0, "特別"),
                  both(setCell("ra", 0, 1, "25"), setCell("ra", 1, 0, "特別"))},
        MergeCase{"MovedByOneSideEditedByTheOther", moveRecord("rb", 1, {}, 0), setField("rb", "content", "半休も申請する。"),
                  both(moveRecord("rb", 1, {}, 0), setField("rb", "content", "半休も申請する。"))}),
    caseName);

// Each case reports its conflicts, and the result keeps ours's value for every contested field.
INSTANTIATE_TEST_SUITE_P(
    Conflicts, Merge3Cases,
    testing::Values(
        MergeCase{"FieldChangedToTwoTexts", setField("rb", "content", "こちら"), setField("rb", "content", "あちら"),
                  setField("rb", "content", "こちら"), {{ConflictKind::Field, "content"}}},
        MergeCase{"TableCellChangedToTwoTexts", setCell("ra", 1, 1, "6"), setCell("ra", 1, 1, "7"), setCell("ra", 1, 1, "6"),
                  {{ConflictKind::Field, "tables[0].rows[1][1]"}}},
        MergeCase{"FigureCaptionChangedToTwoTexts", setCaption("rc", "こちら"), setCaption("rc", "あちら"),
                  setCaption("rc", "こちら"), {{ConflictKind::Field, "figures[0].caption"}}},
        MergeCase{"RemovedByOursChangedByTheirs", removeRecord("re"), setField("re", "content", "2 秒以内"), removeRecord("re"),
                  {{ConflictKind::RemovedAndChanged, "（レコード）"}}},
        MergeCase{"ChangedByOursRemovedByTheirs", setField("re", "content", "2 秒以内"), removeRecord("re"),
                  setField("re", "content", "2 秒以内"), {{ConflictKind::RemovedAndChanged, "（レコード）"}}},
        MergeCase{"MovedByOursRemovedByTheirs", moveRecord("rf", 0, {}, 0), removeRecord("rf"), moveRecord("rf", 0, {}, 0),
                  {{ConflictKind::RemovedAndChanged, "（レコード）"}}},
        MergeCase{"MovedToTwoPlaces", moveRecord("rb", 1, {}, 0), moveRecord("rb", 0, 0, 1), moveRecord("rb", 1, {}, 0),
                  {{ConflictKind::Moved, "（位置）"}}},
        MergeCase{"DocumentInformationChangedToTwoTexts", setInfo("タイトル", "こちら"), setInfo("タイトル", "あちら"),
                  setInfo("タイトル", "こちら"), {{ConflictKind::Field, "doc_meta.タイトル"}}},
        // The group stays for the record ours changed; the record theirs removed with it is gone.
        MergeCase{"GroupRemovedByTheirsHoldingARecordOursChanged", setField("re", "content", "2 秒以内"), removeGroup(1),
                  both(setField("re", "content", "2 秒以内"), removeRecord("rf")),
                  {{ConflictKind::RemovedAndChanged, "（レコード）"}, {ConflictKind::RemovedAndChanged, "（グループ）"}}},
        MergeCase{"GroupRenamedTwice", setGroupField(1, "major_category", "品質"), setGroupField(1, "major_category", "性能"),
                  setGroupField(1, "major_category", "品質"), {{ConflictKind::Field, "major_category"}}}),
    caseName);

// The conflicts name the record as the result numbers it, with the three values.
TEST(Merge3, AConflictNamesTheRecordAndTheThreeValues) {
    // Ours adds rg at the front of group 0, which moves rc from 1-3 to 1-4 in the merged result.
    const Edit ours = both(insertRecord(newRecord("rg", "早退申請"), 0, {}, 0), setField("rc", "content", "こちら"));
    const DocumentMerge merged = merge3Documents(base(), version(ours), version(setField("rc", "content", "あちら")));
    ASSERT_EQ(merged.conflicts.size(), 1u);
    const MergeConflict& conflict = merged.conflicts[0];
    EXPECT_EQ(conflict.rid, "rc");
    EXPECT_EQ(conflict.no, "1-4");  // behind the record ours added
    EXPECT_EQ(conflict.label, "残業申請");
    EXPECT_EQ(conflict.base, "残業を申請する。");
    EXPECT_EQ(conflict.ours, "こちら");
    EXPECT_EQ(conflict.theirs, "あちら");
    // The line combines the number, the label, the field and the base, ours and theirs values in a
    // fixed format.
    EXPECT_EQ(conflictLine(conflict), "競合: 1-4 残業申請: content — 元「残業を申請する。」 こちら「こちら」 あちら「あちら」");
}

TEST(Merge3, RecordsWithoutRidMatchByGroupAndPlace) {
    // Neither record has a rid, so the merge can only pair them by their group and position.
    const std::string file = R"({"template_id": "requirements_doc", "groups": [
        {"major_category": "機能要件", "items": [{"title": "打刻", "content": "元"}, {"title": "申請", "content": "元"}]}]})";
    const Value original = loaded(file);
    // This builds a copy of the original in which only the item at position has new content.
    auto edited = [&](std::size_t position, std::string text) {
        const Value& group = original["groups"][0];
        const Value item = group["items"][position].set("content", Value(text));
        return original.set("groups", original["groups"].setAt(0, group.set("items", group["items"].setAt(position, item))));
    };
    const DocumentMerge merged = merge3Documents(original, edited(0, "こちら"), edited(1, "あちら"));
    EXPECT_TRUE(merged.conflicts.empty());
    const auto items = groupItems(documentGroups(merged.document)[0]);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["content"], Value("こちら"));
    EXPECT_EQ(items[1]["content"], Value("あちら"));
    // They stay without one, so that the next merge still finds them by place.
    EXPECT_FALSE(items[0].has("rid"));
}

TEST(Merge3, NoRidIsUsedTwiceInTheResult) {
    // Both sides added a record under one rid with different content in different groups: one
    // record, OURS's, in OURS's place.
    const DocumentMerge merged = merge3Documents(base(), version(insertRecord(newRecord("rg", "こちら"), 0, {}, 0)),
                                                 version(insertRecord(newRecord("rg", "あちら"), 1, {}, 0)));
    std::unordered_set<std::string> rids;
    std::size_t count = 0;
    walkDocumentItems(merged.document, [&](const Value& item, const Address&) {
        rids.insert(std::string(itemRid(item)));
        ++count;
    });
    // Every item in base carries a rid, so an equal count of distinct rids and items proves that
    // no rid appears twice.
    EXPECT_EQ(rids.size(), count);
    EXPECT_EQ(recordLabel(*findItem(merged.document, "rg")), "こちら");
    std::vector<std::string> fields;
    for (const MergeConflict& conflict : merged.conflicts) fields.push_back(conflict.field);
    EXPECT_EQ(fields, (std::vector<std::string>{"title", "（位置）"}));
}

// ---- projects ---------------------------------------------------------------------------------

ReadProject projectOf(const Value& requirements, const std::optional<Value>& basic) {
    // The requirements slot is always present, and basic_design is present only when a document is
    // given. readProject is told not to assign ids, matching loaded().
    Value documents = Value::object({{"requirements", requirements}});
    if (basic) documents = documents.set("basic_design", *basic);
    const Value project = Value::object({{"schema", Value(kProjectSchema)},
                                         {"schema_version", "1.0.0"},
                                         {"project_meta", Value::object({{"title", "勤怠"}})},
                                         {"documents", documents}});
    return readProject(project, {.assignRecordIds = false});
}

Value basicDesign(std::string content) {
    // The content text is spliced raw into JSON, so it must not contain quotes or backslashes.
    return json(R"({"template_id": "basic_design", "groups": [{"major_category": "画面", "no_format": "category-seq", "items": [
        {"rid": "b1", "item_name": "打刻画面", "content": ")" + content + R"(", "links": ["ra"]}]}]})");
}

TEST(Merge3, ProjectsMergeSlotBySlot) {
    const ReadProject original = projectOf(base(), std::nullopt);
    // Ours edits the requirements; theirs adds the basic design.
    const ReadProject ours = projectOf(version(setField("ra", "content", "こちら")), std::nullopt);
    const ReadProject theirs = projectOf(base(), basicDesign("ボタンで打刻"));
    // Ours changed the requirements slot and theirs added the basic_design slot. Each change is
    // taken in its own slot, and project_meta passes through.
    const ProjectMerge merged = merge3Projects(original, ours, theirs);
    EXPECT_TRUE(merged.conflicts.empty());
    EXPECT_EQ((*findItem(projectSlotDocument(merged.project, "requirements"), "ra"))["content"], Value("こちら"));
    EXPECT_EQ(projectSlotDocument(merged.project, "basic_design"), projectSlotDocument(theirs.project, "basic_design"));
    EXPECT_EQ(merged.project["project_meta"]["title"], Value("勤怠"));
}

TEST(Merge3, ProjectConflictsNameTheirDocument) {
    const ReadProject original = projectOf(base(), basicDesign("元"));
    const ProjectMerge merged = merge3Projects(original, projectOf(base(), basicDesign("こちら")),
                                               projectOf(base(), basicDesign("あちら")));
    ASSERT_EQ(merged.conflicts.size(), 1u);
    EXPECT_EQ(merged.conflicts[0].docKey, "basic_design");
    EXPECT_EQ(merged.conflicts[0].no, "1-1");
    // A project conflict line puts the document's display name in brackets before the number.
    EXPECT_EQ(conflictLine(merged.conflicts[0]),
              "競合: [基本設計] 1-1 打刻画面: content — 元「元」 こちら「こちら」 あちら「あちら」");
}

TEST(Merge3, ASlotRemovedOnOneSideGoesUnlessTheOtherChangedIt) {
    const ReadProject original = projectOf(base(), basicDesign("元"));
    const ReadProject removed = projectOf(base(), std::nullopt);
    // Ours left the slot as it was in the base, so theirs's removal wins and reading the slot
    // gives null.
    const ProjectMerge unchangedElsewhere = merge3Projects(original, original, removed);
    EXPECT_TRUE(unchangedElsewhere.conflicts.empty());
    EXPECT_TRUE(projectSlotDocument(unchangedElsewhere.project, "basic_design").isNull());
    // Ours changed it: it stays as ours has it, and the removal is a conflict.
    const ReadProject changed = projectOf(base(), basicDesign("こちら"));
    // Ours changed the slot that theirs removed, so ours's version stays and the removal is
    // reported under the document pseudo-field.
    const ProjectMerge kept = merge3Projects(original, changed, removed);
    ASSERT_EQ(kept.conflicts.size(), 1u);
    EXPECT_EQ(kept.conflicts[0].kind, ConflictKind::RemovedAndChanged);
    EXPECT_EQ(kept.conflicts[0].field, "（文書）");
    EXPECT_EQ(projectSlotDocument(kept.project, "basic_design"), projectSlotDocument(changed.project, "basic_design"));
}

TEST(Merge3, ASlotThatCannotBeReadIsKeptAsItsText) {
    // A slot naming an unknown template cannot be loaded. It is carried in keptSlots instead of
    // being merged.
    const Value unknown = json(R"({"template_id": "no_such_template", "groups": []})");
    const ReadProject original = projectOf(base(), unknown);
    const ReadProject theirs = projectOf(version(setField("ra", "content", "あちら")), unknown);
    const ProjectMerge merged = merge3Projects(original, original, theirs);
    EXPECT_TRUE(merged.conflicts.empty());
    // The kept text passes through the merge unchanged while the requirements slot merges as
    // usual. projectText writes it back into the project output.
    EXPECT_EQ(merged.keptSlots["basic_design"], original.keptSlots["basic_design"]);
    EXPECT_NE(projectText(merged.project, merged.keptSlots).find("no_such_template"), std::string::npos);
}

}  // namespace
}  // namespace quild
