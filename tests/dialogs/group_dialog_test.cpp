/*
 * Tests the group dialog through its four request kinds: adding or editing a top-level group or a
 * child group. A request is first recorded with the UI state, then GroupDialog::create builds a
 * dialog, or returns null when the addressed record does not exist. Tests type into the dialog's
 * boxes, click its format radios and submit, then read the stored document back. They check frame
 * text and width per kind, caption and format choices per template, blank-name and short-name
 * validation, how the format and short name are stored, that unedited or unrelated meta values
 * survive, and that Escape discards while Ctrl+Enter submits.
 */
#include "dialogs/group_dialog.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "dialog_fixture.h"
#include "dialogs/field_widget.h"

using namespace quild;
using namespace quild::dialogs;
using namespace quild::dialogs::testing;

namespace {

// A design document: one group with meta beyond the template's and a child group; a second group
// that was never numbered.
constexpr const char* kDesign = R"({"template_id": "basic_design", "groups": [
  {"major_category": "画面", "short_name": "旧", "no_format": "short-seq",
   "group_meta": {"概要": "一覧と詳細", "独自": "残す"}, "items": [],
   "children": [{"major_category": "一覧", "no_format": "numeric", "group_meta": {"概要": 5}, "items": []}]},
  {"major_category": "凡例", "group_meta": {"概要": ""}, "items": []}
]})";

// The first group stores short-seq with a short name and the second stores no format, so tests can
// see the dialog keep whatever is stored.
constexpr const char* kWorkProcedure = R"({"template_id": "work_procedure", "groups": [
  {"major_category": "準備", "short_name": "準", "no_format": "short-seq", "items": []},
  {"major_category": "作業", "items": []}
]})";

// A single group with no format, used to add a second group through the full format choice.
constexpr const char* kTracker = R"({"template_id": "issue_tracker_simple", "groups": [
  {"major_category": "仕様", "items": []}
]})";

class GroupDialogTest : public DialogFixture {
protected:
    // Deletes any earlier dialog first, so a test holds at most one at a time. The request goes to
    // ui.openDialog before create, and the dialog is shown only when create returned one.
    GroupDialog* open(DialogKind kind, std::optional<std::size_t> gi = {}, std::optional<std::size_t> ci = {}) {
        delete dialog;
        // An address is built only when the first index is given, and its third member is always
        // empty here. GroupAdd accepts a request without an address, while GroupEdit refuses one.
        const DialogRequest request{kind, gi ? std::optional<Address>(Address{*gi, ci, std::nullopt}) : std::nullopt};
        ui.openDialog(request);
        dialog = GroupDialog::create(window.get(), documents, ui, request);
        if (dialog) dialog->show();
        return dialog;
    }

    // Finds a format radio by its visible label; an unknown label records a non-fatal failure and
    // returns null.
    QRadioButton* choice(const QString& label) const {
        for (auto* radio : dialog->formatChoice()->findChildren<QRadioButton*>())
            if (radio->text() == label) return radio;
        ADD_FAILURE() << "no choice " << label.toStdString();
        return nullptr;
    }
    QStringList choiceLabels() const {
        QStringList labels;
        for (auto* radio : dialog->formatChoice()->findChildren<QRadioButton*>()) labels << radio->text();
        return labels;
    }
    void typeName(const QString& text) { retype(dialog->nameBox(), text); }

    // Reads the live stored document on every call, so it reflects whatever the last submit wrote.
    const Value& group(std::size_t gi) const { return documentGroups(documents.state().document())[gi]; }

    GroupDialog* dialog = nullptr;
};

const QString kNoNumbering = QStringLiteral("項番を割り当てない");
// The expected radio labels in the order the dialog lists them, with no-numbering last.
const QStringList kAllFormats = {QStringLiteral("数値 (1, 2, 3 …)"), QStringLiteral("カテゴリ番号-連番 (1-1, 1-2 …)"),
                                 QStringLiteral("略式+連番 (略式1, 略式2 …)"), kNoNumbering};

// ---- what the dialog shows ----------------------------------------------------------------------

TEST_F(GroupDialogTest, FrameFollowsModeAndTarget) {
    load(kDesign);
    // Each kind has its own title, read as the box's accessible name, and its own submit text.
    // Only the two edit kinds show the warning that changing format or short name renumbers the
    // group's items.
    struct Case {
        DialogKind kind;
        std::optional<std::size_t> gi, ci;
        QString title, submit;
        bool editHint;
    };
    const Case cases[] = {
        {DialogKind::GroupAdd, {}, {}, "グループ追加", "追加", false},
        {DialogKind::GroupEdit, 0, {}, "グループ編集", "適用", true},
        {DialogKind::ChildAdd, 0, {}, "子グループ追加", "追加", false},
        {DialogKind::ChildEdit, 0, 0, "子グループ編集", "適用", true},
    };
    const QString editHint = QStringLiteral("※ 項番形式・略式名を変更すると、このグループのアイテム項番が振り直されます。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Opening again inside the loop relies on open deleting the previous dialog.
        ASSERT_NE(open(c.kind, c.gi, c.ci), nullptr);
        EXPECT_EQ(dialog->box()->accessibleName(), c.title);
        EXPECT_EQ(dialog->submitButton()->text(), c.submit);
        EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("キャンセル"));
        // The box is 460 pixels wide for every kind.
        EXPECT_EQ(dialog->box()->width(), 460);
        bool hinted = false;
        for (auto* label : dialog->body()->findChildren<QLabel*>()) hinted |= label->text() == editHint;
        EXPECT_EQ(hinted, c.editHint);
    }
}

TEST_F(GroupDialogTest, BodyFollowsTheTemplate) {
    // Each template decides the name caption, whether a format choice exists, which format starts
    // checked and which meta fields appear. The short-name block stays hidden because no starting
    // format here is short-seq.
    struct Case {
        const char* templateId;
        bool child;
        QString caption;
        QString initialChoice;  // empty: no format choice offered
        QStringList meta;
    };
    const Case cases[] = {
        {"work_procedure", false, "カテゴリ名", {}, {}},
        {"issue_tracker_simple", false, "区分名", kAllFormats[0], {}},
        {"issue_tracker_full", true, "子グループ名", kAllFormats[0], {}},
        {"requirements_doc", false, "要件分類", kAllFormats[1], {"章概要"}},
        {"detail_design", false, "設計区分", kAllFormats[1], {"章概要"}},
        {"basic_design", true, "子グループ名", kAllFormats[1], {"章概要"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        // Each case starts a fresh document from the template and adds one group, so the child
        // kinds have a parent at index 0.
        documents.newDocument(*findTemplate(c.templateId));
        documents.addGroup();
        ASSERT_NE(open(c.child ? DialogKind::ChildAdd : DialogKind::GroupAdd, 0), nullptr);
        EXPECT_EQ(dialog->findChild<FieldWidget*>()->caption(), c.caption);
        EXPECT_TRUE(dialog->nameBox()->text().isEmpty());
        if (c.initialChoice.isEmpty()) {
            EXPECT_EQ(dialog->formatChoice(), nullptr);
        } else {
            ASSERT_NE(dialog->formatChoice(), nullptr);
            EXPECT_EQ(choiceLabels(), kAllFormats);
            EXPECT_TRUE(choice(c.initialChoice)->isChecked());
        }
        QStringList meta;
        for (FieldWidget* field : dialog->metaFields()) meta << field->caption();
        EXPECT_EQ(meta, c.meta);
        if (!c.meta.isEmpty()) {
            // The one meta field these templates show is multi-line.
            EXPECT_EQ(dialog->metaFields()[0]->kind(), QStringLiteral("textarea"));
        }
        EXPECT_FALSE(dialog->shortNameBlock()->isVisibleTo(dialog));
    }
}

TEST_F(GroupDialogTest, RequestsForMissingRecordsMakeNoDialog) {
    // Null is returned for the following: no document, a group index past kDesign's two groups, an
    // edit with no index, and a ChildAdd parent past the end. It is also null for a child index
    // past group 0's single child, a child of group 1, which has none, and a ChildEdit with no
    // child index.
    EXPECT_EQ(open(DialogKind::GroupAdd), nullptr) << "no document";
    load(kDesign);
    EXPECT_EQ(open(DialogKind::GroupEdit, 2), nullptr);
    EXPECT_EQ(open(DialogKind::GroupEdit), nullptr);
    EXPECT_EQ(open(DialogKind::ChildAdd, 7), nullptr);
    EXPECT_EQ(open(DialogKind::ChildEdit, 0, 1), nullptr);
    EXPECT_EQ(open(DialogKind::ChildEdit, 1, 0), nullptr);
    EXPECT_EQ(open(DialogKind::ChildEdit, 0), nullptr);
}

// ---- name and short name ------------------------------------------------------------------------

TEST_F(GroupDialogTest, BlankNameIsRefusedUntilANameIsGivenThenStoredTrimmed) {
    // A name of only spaces is refused. The error line names the template's caption, the dialog
    // stays open, and the document is unchanged and not dirty.
    load(kWorkProcedure);
    const Value before = documents.state().document();
    open(DialogKind::GroupAdd);
    typeName(QStringLiteral("   "));
    dialog->submitButton()->click();
    EXPECT_TRUE(dialog->errorLine()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("カテゴリ名を入力してください"));
    EXPECT_FALSE(closed());
    EXPECT_TRUE(same(documents.state().document(), before));
    EXPECT_FALSE(documents.state().dirty());

    // Typing does not clear the error; only the next submit does (by closing the dialog).
    typeName(QStringLiteral(" \u3000後片付け  "));
    EXPECT_TRUE(dialog->errorLine()->isVisibleTo(dialog));
    // The typed name mixes ASCII and ideographic spaces, and both are trimmed before storing.
    dialog->submitButton()->click();
    EXPECT_TRUE(closed());
    // kWorkProcedure starts with two groups, so the new group lands at index 2 and becomes the
    // selection.
    ASSERT_EQ(documentGroups(documents.state().document()).size(), 3u);
    EXPECT_EQ(group(2)["major_category"].str(), "後片付け");
    EXPECT_FALSE(group(2).has("no_format")) << "a work procedure is never numbered";
    EXPECT_EQ(documents.state().selection, Address::group(2));
}

TEST_F(GroupDialogTest, ShortSeqNeedsAShortName) {
    // Choosing short-seq reveals the short-name block, and a short name of only spaces is refused
    // with its own message.
    load(kTracker);
    open(DialogKind::GroupAdd);
    typeName(QStringLiteral("運用"));
    choice(kAllFormats[2])->click();
    ASSERT_TRUE(dialog->shortNameBlock()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->shortNameBox()->placeholderText(), QStringLiteral("例: 事前"));
    typeText(dialog->shortNameBox(), QStringLiteral("  "));
    dialog->submitButton()->click();
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("略式名（short-seq 用）を入力してください"));
    EXPECT_EQ(documentGroups(documents.state().document()).size(), 1u);

    // With both the name and the short name blank, the name message is the one shown, replacing
    // the earlier line.
    typeName(QString());  // a later failure replaces the earlier line
    dialog->submitButton()->click();
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("区分名を入力してください"));

    typeName(QStringLiteral("運用"));
    // The short name is trimmed when stored, so its trailing space is dropped.
    typeText(dialog->shortNameBox(), QStringLiteral("運 "));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(group(1)["no_format"].str(), "short-seq");
    EXPECT_EQ(group(1)["short_name"].str(), "運");
}

TEST_F(GroupDialogTest, AnotherFormatHidesTheShortNameAndKeepsIt) {
    // Switching away from short-seq hides the short-name block, but the stored short name is left
    // in place, and the untouched name is written back unchanged.
    load(kDesign);
    open(DialogKind::GroupEdit, 0);
    EXPECT_TRUE(choice(kAllFormats[2])->isChecked());
    EXPECT_TRUE(dialog->shortNameBlock()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->shortNameBox()->text(), QStringLiteral("旧"));
    choice(kAllFormats[0])->click();
    EXPECT_FALSE(dialog->shortNameBlock()->isVisibleTo(dialog));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(group(0)["no_format"].str(), "numeric");
    EXPECT_EQ(group(0)["short_name"].str(), "旧");
    EXPECT_EQ(group(0)["major_category"].str(), "画面");
}

// ---- numbering format ---------------------------------------------------------------------------

TEST_F(GroupDialogTest, AGroupWithoutFormatOpensUnnumberedAndStaysSo) {
    // Group 1 stores no format, so the no-numbering radio starts checked and its hint is visible.
    // The hint follows the radio: it hides for another format and returns when no-numbering is
    // chosen again.
    load(kDesign);
    open(DialogKind::GroupEdit, 1);
    EXPECT_TRUE(choice(kNoNumbering)->isChecked());
    ASSERT_NE(dialog->noNumberingHint(), nullptr);
    EXPECT_TRUE(dialog->noNumberingHint()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->noNumberingHint()->text(),
              QStringLiteral("改訂履歴・凡例など、章番号を付けないグループ用です。配下アイテムも自動項番しません。"));
    choice(kAllFormats[1])->click();
    EXPECT_FALSE(dialog->noNumberingHint()->isVisibleTo(dialog));
    choice(kNoNumbering)->click();
    EXPECT_TRUE(dialog->noNumberingHint()->isVisibleTo(dialog));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    // Submitting stores no_format as an explicit empty string, so an absent format becomes empty,
    // and no category number is added.
    ASSERT_TRUE(group(1).has("no_format"));
    EXPECT_EQ(group(1)["no_format"].str(), "");
    EXPECT_FALSE(group(1).has("category_no")) << "an unnumbered group gets no category number";
}

TEST_F(GroupDialogTest, WorkProcedureKeepsItsStoredFormat) {
    // With no format choice offered, the dialog keeps the stored format: short-seq stays and shows
    // the short-name block, and an absent format stays absent after submit.
    load(kWorkProcedure);
    open(DialogKind::GroupEdit, 0);
    EXPECT_EQ(dialog->formatChoice(), nullptr);
    EXPECT_EQ(dialog->noNumberingHint(), nullptr);
    ASSERT_TRUE(dialog->shortNameBlock()->isVisibleTo(dialog)) << "the stored format is short-seq";
    typeName(QStringLiteral("準備作業"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(group(0)["no_format"].str(), "short-seq");
    EXPECT_EQ(group(0)["major_category"].str(), "準備作業");

    open(DialogKind::GroupEdit, 1);
    EXPECT_FALSE(dialog->shortNameBlock()->isVisibleTo(dialog));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_FALSE(group(1).has("no_format"));
}

// ---- meta fields --------------------------------------------------------------------------------

TEST_F(GroupDialogTest, MetaEditKeepsTheOtherStoredKeys) {
    // Only the template's meta key gets a field. The stored key outside the template is kept when
    // the edited value is written back.
    load(kDesign);
    open(DialogKind::GroupEdit, 0);
    ASSERT_EQ(dialog->metaFields().size(), 1u);
    auto* area = qobject_cast<QPlainTextEdit*>(dialog->metaFields()[0]->control());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("一覧と詳細"));
    retype(area, QStringLiteral("検索画面"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    const Value& meta = group(0)["group_meta"];
    EXPECT_EQ(meta["概要"].str(), "検索画面");
    EXPECT_EQ(meta["独自"].str(), "残す");
}

TEST_F(GroupDialogTest, UneditedNonTextMetaGoesBackAsStored) {
    // A numeric meta value is shown in its text form, but when that field is left unedited the
    // original number is stored back, not the text.
    load(kDesign);
    open(DialogKind::ChildEdit, 0, 0);
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dialog->metaFields()[0]->control())->toPlainText(), QStringLiteral("5"));
    typeName(QStringLiteral("一覧画面"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    const Value& child = groupChildren(group(0))[0];
    EXPECT_EQ(child["major_category"].str(), "一覧画面");
    EXPECT_TRUE(child["group_meta"]["概要"].isNumber());
}

// ---- each kind and the keys ---------------------------------------------------------------------

TEST_F(GroupDialogTest, ChildGroupsAreAddedAndEditedInTheirGroup) {
    // A new child of group 0 is appended after the existing child, takes category-seq as the basic
    // design's starting choice, and becomes the selection. Editing it afterwards renames only the
    // child.
    load(kDesign);
    open(DialogKind::ChildAdd, 0);
    typeName(QStringLiteral("詳細"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    ASSERT_EQ(groupChildren(group(0)).size(), 2u);
    EXPECT_EQ(groupChildren(group(0))[1]["major_category"].str(), "詳細");
    EXPECT_EQ(groupChildren(group(0))[1]["no_format"].str(), "category-seq");
    EXPECT_EQ(documents.state().selection, Address::child(0, 1));

    open(DialogKind::ChildEdit, 0, 1);
    EXPECT_EQ(dialog->nameBox()->text(), QStringLiteral("詳細"));
    typeName(QStringLiteral("詳細画面"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(groupChildren(group(0))[1]["major_category"].str(), "詳細画面");
    EXPECT_EQ(group(0)["major_category"].str(), "画面");
}

TEST_F(GroupDialogTest, CtrlEnterSubmitsAndEscapeDiscards) {
    // Escape in the name box closes without writing, leaving the document identical and clean.
    // Ctrl+Return submits and marks the document dirty.
    load(kDesign);
    const Value before = documents.state().document();
    open(DialogKind::GroupEdit, 0);
    typeName(QStringLiteral("捨てる名前"));
    QTest::keyClick(dialog->nameBox(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(same(documents.state().document(), before));
    EXPECT_FALSE(documents.state().dirty());

    open(DialogKind::GroupEdit, 0);
    EXPECT_EQ(dialog->nameBox()->text(), QStringLiteral("画面")) << "reopening starts from the store";
    typeName(QStringLiteral("画面設計"));
    QTest::keyClick(dialog->nameBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(closed());
    EXPECT_EQ(group(0)["major_category"].str(), "画面設計");
    EXPECT_TRUE(documents.state().dirty());
}

}  // namespace
