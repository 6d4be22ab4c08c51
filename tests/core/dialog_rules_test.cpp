/*
 * Tests the rules behind the group, item and move dialogs, with no UI involved. A group dialog's
 * settings come from the template, initialGroupDraft fills editable fields from a stored group,
 * and groupPatch validates the draft and builds the object to write back. The item tests cover the
 * working copy, date-shape checks and the impact section that looks records up by rid across
 * project documents. The move tests build target lists, the source label and a planned insert
 * position.
 */
#include "core/editing/dialog_rules.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// Sorted keys make the expected strings independent of the order in which the code inserts
// members.
std::string compact(const Value& v) { return json::compactSortedText(v); }

TEST(GroupDialogRules, SettingsOfTheBuiltInTemplates) {
    struct Case {
        const char* id;
        const char* caption;
        bool numbering;
        const char* newFormat;
        std::size_t metaFields;
    };
    const Case cases[] = {
        {"work_procedure", "カテゴリ名", false, "numeric", 0},
        {"issue_tracker_simple", "区分名", true, "numeric", 0},
        {"issue_tracker_full", "区分名", true, "numeric", 0},
        {"requirements_doc", "要件分類", true, "category-seq", 1},
        {"basic_design", "設計区分", true, "category-seq", 1},
        {"detail_design", "設計区分", true, "category-seq", 1},
    };
    // Child-group dialogs always use "子グループ名" as the caption. Only work_procedure offers no
    // numbering, and there the initial draft format is "" rather than the template's new-group
    // format.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Value& templ = *findTemplate(c.id);
        const GroupDialogSettings group = groupDialogSettings(templ, false);
        EXPECT_EQ(group.nameCaption, c.caption);
        EXPECT_EQ(groupDialogSettings(templ, true).nameCaption, "子グループ名");
        EXPECT_EQ(group.numberingOffered, c.numbering);
        if (c.numbering) {
            EXPECT_EQ(group.formats, (std::vector<std::string>{"numeric", "category-seq", "short-seq"}));
        }
        EXPECT_EQ(group.newGroupFormat, c.newFormat);
        ASSERT_EQ(group.metaFields.size(), c.metaFields);
        if (c.metaFields) {
            EXPECT_EQ(group.metaFields[0]["key"].str(), "概要");
        }
        EXPECT_EQ(initialGroupDraft(group, nullptr).format, c.numbering ? c.newFormat : "");
    }
}

TEST(GroupDialogRules, PatchRefusesMissingNamesAndKeepsOtherMeta) {
    const GroupDialogSettings settings = groupDialogSettings(*findTemplate("basic_design"), false);
    const Value stored = json(R"({"major_category":"画面","short_name":"事前","group_meta":{"概要":"旧","memo":"keep"}})");
    GroupDraft draft = initialGroupDraft(settings, &stored);
    // The draft starts with no format when the stored group has none, whatever the template's
    // new-group format is.
    EXPECT_EQ(draft.format, "");  // no stored format: "項番を割り当てない"
    EXPECT_EQ(draft.shortName, "事前");
    ASSERT_EQ(draft.meta.size(), 1u);
    EXPECT_EQ(draft.meta[0].text, "旧");

    // A name made only of ASCII spaces and an ideographic space counts as blank; the message is
    // built from the template's group caption.
    draft.name = " \u3000 ";
    auto refused = groupPatch(settings, draft, &stored);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "設計区分を入力してください");

    draft.name = "  帳票 ";
    draft.format = "short-seq";
    // A short-seq format needs a non-blank short name.
    draft.shortName = " ";
    refused = groupPatch(settings, draft, &stored);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "略式名（short-seq 用）を入力してください");

    draft.format = "numeric";
    // The meta entry is key, text and an edited flag. Only edited entries replace stored values,
    // and group_meta members outside the template's meta fields, such as memo, are kept.
    draft.meta[0] = {"概要", "新", true};
    const auto patch = groupPatch(settings, draft, &stored);
    ASSERT_TRUE(patch.ok());
    // The name and short name are trimmed, so " " is written as "".
    EXPECT_EQ(compact(patch.value()),
              R"({"group_meta":{"memo":"keep","概要":"新"},"major_category":"帳票","no_format":"numeric","short_name":""})");
}

TEST(GroupDialogRules, UneditedMetaOfAnotherKindGoesBackAsStored) {
    const GroupDialogSettings settings = groupDialogSettings(*findTemplate("requirements_doc"), false);
    const Value stored = json(R"({"major_category":"機能","group_meta":{"概要":12}})");
    GroupDraft draft = initialGroupDraft(settings, &stored);
    // A stored number shows as text in the draft. Left unedited it is written back as the number
    // 12, and once edited it becomes the string "12".
    EXPECT_EQ(draft.meta[0].text, "12");
    EXPECT_EQ(compact(groupPatch(settings, draft, &stored).value()["group_meta"]), R"({"概要":12})");
    draft.meta[0].edited = true;
    EXPECT_EQ(compact(groupPatch(settings, draft, &stored).value()["group_meta"]), R"({"概要":"12"})");
}

TEST(GroupDialogRules, WorkProcedureNeverWritesAFormat) {
    const GroupDialogSettings settings = groupDialogSettings(*findTemplate("work_procedure"), false);
    const Value stored = json(R"({"major_category":"事前確認","no_format":"short-seq","short_name":"事前"})");
    const GroupDraft draft = initialGroupDraft(settings, &stored);
    // The draft still shows the stored format, but because numbering is not offered, the patch
    // leaves no_format out.
    EXPECT_EQ(draft.format, "short-seq");
    const auto patch = groupPatch(settings, draft, &stored);
    ASSERT_TRUE(patch.ok());
    EXPECT_EQ(compact(patch.value()), R"({"major_category":"事前確認","short_name":"事前"})");
}

TEST(ItemDialogRules, WorkingCopyAndDates) {
    const Value item = json(R"({"rid":"r","no":"1-1","links":["a"]})");
    const Value copy = itemWorkingCopy(item);
    // A working copy gains an empty extra object when the item has none; an existing extra is
    // carried over as it is.
    EXPECT_EQ(compact(copy), R"({"extra":{},"links":["a"],"no":"1-1","rid":"r"})");
    const Value withExtra = json(R"({"extra":{"k":"v"}})");
    EXPECT_TRUE(same(itemWorkingCopy(withExtra)["extra"], withExtra["extra"]));

    // Only the digit-and-hyphen shape is checked, so month 13 and day 45 pass. Full-width digits,
    // a trailing space and a five-digit year fail.
    for (const char* good : {"2024-01-05", "2024-13-45", "0000-00-00"}) EXPECT_TRUE(isIsoDateText(good)) << good;
    for (const char* bad : {"2024-1-5", "2024/01/05", "２０２４-01-05", "2024-01-05 ", "", "20240-1-05"})
        EXPECT_FALSE(isIsoDateText(bad)) << bad;

    const Value& tracker = *findTemplate("issue_tracker_simple");
    // An empty date is allowed, and completed_date passes because its shape is right even though
    // its values are not.
    EXPECT_EQ(badDateFields(tracker, json(R"({"due_date":"2024-1-5","completed_date":"2024-13-45"})")),
              std::vector<std::string>{"due_date"});
    EXPECT_TRUE(badDateFields(tracker, json(R"({"due_date":""})")).empty());
}

TEST(ItemDialogRules, ImpactSectionLooksUpOriginAndTarget) {
    const Value project = json(R"({"documents":{"requirements":{"groups":[{"items":[
        {"rid":"req","no":"1-1","title":"要件"}]}]},
        "basic_design":{"groups":[{"items":[{"rid":"bas","no":"2-1","item_name":"設計"}]}]}}})");
    const Value issue = json(R"({"impact_origin":"gone","impact_target":"bas","impact_recurred":true})");
    // An origin rid found nowhere leaves origin empty without dropping the section; the target
    // found in basic_design is labelled by its item_name.
    const auto section = impactSection(project, issue);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->recurred);
    EXPECT_EQ(section->origin, std::nullopt);
    ASSERT_TRUE(section->target);
    EXPECT_EQ(section->target->docKey, SlotKey::BasicDesign);
    EXPECT_EQ(section->target->label, "設計");

    const auto found = impactSection(project, json(R"({"impact_origin":"req","impact_target":"deleted"})"));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->recurred);
    EXPECT_EQ(found->origin->no, "1-1");
    EXPECT_EQ(found->target, std::nullopt);

    // An empty project value, or an issue whose only impact reference is a number, gives no
    // section at all.
    EXPECT_EQ(impactSection(Value(), issue), std::nullopt);
    EXPECT_EQ(impactSection(project, json(R"({"impact_target":3})")), std::nullopt);
}

TEST(MoveDialogRules, TargetsSourceLabelAndPlan) {
    const Value doc = json(R"({"groups":[
        {"major_category":"機能","items":[{},{}],"children":[{"major_category":"帳票","items":[{}]},{"items":[]}]},
        {"items":[]}]})");
    const auto design = moveTargets(doc, *findTemplate("basic_design"));
    // With child groups, each group lists a direct-under-group entry, then one entry per child.
    // Unnamed groups and children fall back to "グループ" or "子" plus their 1-based index.
    ASSERT_EQ(design.size(), 4u);
    EXPECT_EQ(design[0].label, "機能（グループ直下）");
    EXPECT_EQ(design[0].count, 2u);
    EXPECT_EQ(design[1].label, "機能 / 帳票");
    EXPECT_EQ(design[2].label, "機能 / 子2");
    EXPECT_EQ(design[2].at, Address::child(0, 1));
    EXPECT_EQ(design[3].label, "グループ2（グループ直下）");
    const auto tracker = moveTargets(doc, *findTemplate("issue_tracker_simple"));
    ASSERT_EQ(tracker.size(), 2u);
    EXPECT_EQ(tracker[0].label, "機能");
    EXPECT_EQ(tracker[1].label, "グループ2");
    // An item of a child group under two levels: its own place right after its group's entry.
    const auto fromChild = moveTargetsFor(doc, *findTemplate("issue_tracker_simple"), Address::child(0, 1));
    ASSERT_EQ(fromChild.size(), 3u);
    EXPECT_EQ(fromChild[1].label, "機能 / 子2（現在の位置）");
    EXPECT_EQ(fromChild[1].at, Address::child(0, 1));
    EXPECT_EQ(fromChild[1].count, 0u);
    EXPECT_EQ(fromChild[2].label, "グループ2");
    // Where children are already listed, or the source is a group itself, no entry is added.
    EXPECT_EQ(moveTargetsFor(doc, *findTemplate("basic_design"), Address::child(0, 1)).size(), design.size());
    EXPECT_EQ(moveTargetsFor(doc, *findTemplate("issue_tracker_simple"), Address::group(0)).size(), 2u);

    EXPECT_EQ(moveSourceLabel(json(R"({"title":"T","no":"1"})"), 0), "T");
    // An empty item_name wins over title, so the label is "". With neither field the label falls
    // back to no, then to "項目" plus index + 1 (4 gives "項目 5").
    EXPECT_EQ(moveSourceLabel(json(R"({"item_name":"","title":"T"})"), 0), "");
    EXPECT_EQ(moveSourceLabel(json(R"({"no":"1-2"})"), 0), "1-2");
    EXPECT_EQ(moveSourceLabel(json(R"({})"), 4), "項目 5");

    auto samePlace = planMove(design[0], Address::item(0, std::nullopt, 1), InsertAt::End);
    ASSERT_FALSE(samePlace.ok());
    EXPECT_EQ(samePlace.error().message, "移動先が現在位置と同じです");
    EXPECT_EQ(samePlace.error().kind, ErrorKind::Invalid);
    auto toStart = planMove(design[0], Address::item(0, std::nullopt, 0), InsertAt::Start);
    ASSERT_TRUE(toStart.ok());
    EXPECT_EQ(toStart->insertIndex, 0u);
    auto intoChild = planMove(design[1], Address::item(0, std::nullopt, 0), InsertAt::End);
    ASSERT_TRUE(intoChild.ok());
    EXPECT_EQ(intoChild->target, Address::child(0, 0));
    // Inserting at the end of the child, which holds one item, gives insert index 1.
    EXPECT_EQ(intoChild->insertIndex, 1u);
}

}  // namespace
}  // namespace quild
