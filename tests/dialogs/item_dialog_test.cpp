/*
 * Tests the item editing dialog against requirement and issue-tracker documents, and against a
 * whole project for the impact section. A request carries the item's address, with its child part
 * taken from the current selection, and ItemDialog::create returns null when that item does not
 * exist. An injected question callback logs each confirmation prompt and answers with a preset
 * flag. The tests check template field order and captions, the read-only number box, that edits
 * stay in a working copy until Apply, date confirmation, the table badge, and impact lines with
 * jumps across project slots.
 */
#include "dialogs/item_dialog.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "core/json/parse.h"
#include "dialog_fixture.h"
#include "core/project/project.h"
#include "dialogs/field_widget.h"

using namespace quild;
using namespace quild::dialogs;
using namespace quild::dialogs::testing;

namespace {

// The title caption is overridden, while the empty content override leaves the template caption in
// place. The item carries a non-template key, links, two tables and a figure that editing must
// preserve, and its group has a child holding a second item.
constexpr const char* kRequirements = R"({"template_id": "requirements_doc",
  "label_overrides": {"item_fields": {"title": "機能名", "content": ""}},
  "groups": [{"major_category": "認証", "no_format": "category-seq", "group_meta": {}, "items": [
    {"rid": "11111111-1111-4111-8111-111111111111", "title": "ログイン", "content": "ID と合言葉",
     "links": ["22222222-2222-4222-8222-222222222222"], "custom": 7,
     "tables": [{"table_name": "入力", "columns": [{"label": "項目", "width_cm": 3, "align": "w"}], "rows": [["ID"]]},
                {"table_name": "出力", "columns": [{"label": "項目", "width_cm": 3, "align": "w"}], "rows": [["可否"]]}],
     "figures": [{"caption": "画面", "mime": "image/png", "data": "", "intrinsic_w": 1, "intrinsic_h": 1}]}],
   "children": [{"major_category": "再設定", "no_format": "numeric", "group_meta": {}, "items": [
    {"rid": "33333333-3333-4333-8333-333333333333", "title": "再設定メール"}]}]}]})";

// One tracker item with an empty due date and no tables.
constexpr const char* kTracker = R"({"template_id": "issue_tracker_simple", "groups": [
  {"major_category": "仕様", "no_format": "numeric", "items": [{"title": "期限の確認", "due_date": ""}]}]})";

class ItemDialogTest : public DialogFixture {
protected:
    // The request the item page makes: the item of the container selected under the group.
    ItemDialog* open(std::optional<std::size_t> gi, std::optional<std::size_t> ii) {
        // Deletes any earlier dialog first. Selecting a child group before calling this makes the
        // same indices target that child's items, and an address is built only when both indices
        // are given.
        delete dialog;
        const Selection& selected = documents.state().selection;
        const std::optional<std::size_t> ci = selected ? selected->ci : std::nullopt;
        const DialogRequest request{DialogKind::ItemEdit,
                                    gi && ii ? std::optional<Address>(Address::item(*gi, ci, *ii)) : std::nullopt};
        ui.openDialog(request);
        // Logs each prompt into questions and returns answer, so a test can decline or accept the
        // date confirmation.
        dialog = ItemDialog::create(window.get(), documents, ui, request, [this](const QString& question) {
            questions << question;
            return answer;
        });
        if (dialog) dialog->show();
        return dialog;
    }

    void type(const QString& key, const QString& text) {
        retype(dialog->field(key)->control(), text);
    }

    const Value& item(std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) const {
        // Looks the item up in the live stored document each time, through the container at the
        // group and optional child address.
        return groupItems(*containerAt(documents.state().document(), Address{gi, ci, std::nullopt}))[ii];
    }

    ItemDialog* dialog = nullptr;
    QStringList questions;
    bool answer = true;
};

// Fields follow the template's item field order, with the overridden title caption. The number
// field is a read-only box showing 1-1 for the first item of the first category-seq group.
TEST_F(ItemDialogTest, OneFieldPerTemplateItemFieldUnderItsShownLabel) {
    load(kRequirements);
    ASSERT_NE(open(0, 0), nullptr);
    EXPECT_EQ(dialog->box()->accessibleName(), QStringLiteral("アイテム詳細編集"));
    EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("適用"));
    EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(dialog->box()->width(), 680);

    QStringList keys, captions;
    for (FieldWidget* field : dialog->fields()) keys << field->key(), captions << field->caption();
    EXPECT_EQ(keys, (QStringList{"no", "title", "content", "priority", "acceptance", "review", "note"}));
    EXPECT_EQ(captions, (QStringList{"項番", "機能名", "要件内容", "優先度", "受入基準", "承諾", "備考"}));
    EXPECT_EQ(dialog->field("title")->text(), QStringLiteral("ログイン"));
    EXPECT_EQ(dialog->field("content")->kind(), QStringLiteral("textarea"));
    EXPECT_TRUE(dialog->extraFields().empty());

    auto* number = qobject_cast<QLineEdit*>(dialog->field("no")->control());
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->isReadOnly());
    EXPECT_EQ(number->text(), QStringLiteral("1-1"));
    EXPECT_EQ(number->placeholderText(), QStringLiteral("（自動採番）"));
}

// Selecting child 0 of group 0 makes the same indices open the child's first item. The note
// written there leaves the group's own item with an empty note.
TEST_F(ItemDialogTest, TheSelectedChildGroupHoldsTheItem) {
    load(kRequirements);
    documents.select(Address::child(0, 0));
    open(0, 0);
    EXPECT_EQ(dialog->field("title")->text(), QStringLiteral("再設定メール"));
    type("note", QStringLiteral("子の備考"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(item(0, 0, 0)["note"].str(), "子の備考");
    EXPECT_EQ(item(0, std::nullopt, 0)["note"].str(), "");
}

// Null is returned for no document, an item index past the group's single item, a group index past
// the only group, and no group index. It is also null when the selection names a child that does
// not exist.
TEST_F(ItemDialogTest, RequestsForMissingItemsMakeNoDialog) {
    EXPECT_EQ(open(0, 0), nullptr) << "no document";
    load(kRequirements);
    EXPECT_EQ(open(0, 1), nullptr);
    EXPECT_EQ(open(1, 0), nullptr);
    EXPECT_EQ(open(std::nullopt, 0), nullptr);
    documents.select(Address::child(0, 3));
    EXPECT_EQ(open(0, 0), nullptr);
}

// Applying without edits still marks the document dirty and adds an empty extra object. Every
// existing key, the non-template one included, is written back equal, and the size check shows
// extra is the only new key.
TEST_F(ItemDialogTest, ApplyingWithoutEditsWritesTheItemBackWithAnExtraObject) {
    load(kRequirements);
    const Value before = item(0, std::nullopt, 0);
    ASSERT_FALSE(before.has("extra"));
    open(0, 0);
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_TRUE(documents.state().dirty());
    const Value& after = item(0, std::nullopt, 0);
    ASSERT_TRUE(after["extra"].isObject());
    EXPECT_EQ(after["extra"].size(), 0u);
    for (const char* key : {"rid", "no", "links", "tables", "figures", "custom", "title"})
        EXPECT_EQ(after[key], before[key]) << key;
    EXPECT_EQ(after.size(), before.size() + 1);
}

// Typing updates the working copy at once, but Escape discards it and leaves the store unchanged.
// Ctrl+Return from another field then applies, and the untouched numeric value stays a number.
TEST_F(ItemDialogTest, EditsReachTheStoreOnlyOnApply) {
    load(kRequirements);
    const Value before = documents.state().document();
    open(0, 0);
    type("title", QStringLiteral("ログイン認証"));
    EXPECT_EQ(dialog->workingCopy()["title"].str(), "ログイン認証");
    QTest::keyClick(dialog->field("title")->control(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(same(documents.state().document(), before));

    open(0, 0);
    EXPECT_EQ(dialog->field("title")->text(), QStringLiteral("ログイン")) << "reopening starts from the store";
    type("title", QStringLiteral("ログイン認証"));
    QTest::keyClick(dialog->field("content")->control(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(closed());
    EXPECT_EQ(item(0, std::nullopt, 0)["title"].str(), "ログイン認証");
    EXPECT_EQ(item(0, std::nullopt, 0)["custom"], Value(7)) << "untouched values keep their kind";
}

TEST_F(ItemDialogTest, DatesInAnotherFormAreConfirmedNotRefused) {
    // A due date that resembles a date but is not strict YYYY-MM-DD raises one confirmation:
    // unpadded, slash-separated and full-width-digit forms all do. Strict-format text passes
    // silently even with an out-of-range month and day, and so does an empty date. With a yes
    // answer every case is stored as typed.
    const QString question = QStringLiteral("日付形式（YYYY-MM-DD）でない項目があります。このまま続けますか？");
    struct Case {
        QString due;
        bool asks;
    };
    const Case cases[] = {{"2024-1-5", true}, {"2024/01/05", true}, {"２０２４-０１-０５", true},
                          {"2024-13-45", false}, {"", false}, {"2024-01-05", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due.toStdString());
        load(kTracker);
        questions.clear();
        answer = true;
        open(0, 0);
        type("due_date", c.due);
        dialog->submitButton()->click();
        EXPECT_EQ(questions, c.asks ? QStringList{question} : QStringList{});
        EXPECT_TRUE(closed());
        EXPECT_EQ(item(0, std::nullopt, 0)["due_date"].str(), c.due.toStdString());
    }
}

TEST_F(ItemDialogTest, DecliningTheDateQuestionKeepsTheDialogAndItsEdits) {
    // Two non-strict dates raise a single question. Answering no keeps the dialog open with the
    // typed text and the document clean; a second submit with yes stores both dates as typed.
    load(kTracker);
    answer = false;
    open(0, 0);
    type("due_date", QStringLiteral("来週"));
    type("completed_date", QStringLiteral("2024-1-5"));
    dialog->submitButton()->click();
    EXPECT_EQ(questions.size(), 1) << "one question for all the dates";
    EXPECT_FALSE(closed());
    EXPECT_FALSE(documents.state().dirty());
    EXPECT_EQ(dialog->field("due_date")->text(), QStringLiteral("来週"));

    answer = true;
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(item(0, std::nullopt, 0)["due_date"].str(), "来週");
    EXPECT_EQ(item(0, std::nullopt, 0)["completed_date"].str(), "2024-1-5");
}

TEST_F(ItemDialogTest, TablesAreCountedOnlyWhereTheTemplateHasThem) {
    // The badge counts the item's tables: two for the group's item and zero for the child's item,
    // which has none. The tracker template has no table section, so no badge exists. The body's
    // hint labels are the table prefix and a note that table data is kept.
    load(kRequirements);
    open(0, 0);
    ASSERT_NE(dialog->tableBadge(), nullptr);
    EXPECT_EQ(dialog->tableBadge()->text(), QStringLiteral("表 2 件"));
    QStringList hints;
    for (auto* label : dialog->body()->findChildren<QLabel*>())
        if (label->property("textRole").toString() == u"hint") hints << label->text();
    EXPECT_EQ(hints, (QStringList{"表: ", "（表の編集 UI は次フェーズ。データは保持されます）"}));
    documents.select(Address::child(0, 0));
    open(0, 0);
    EXPECT_EQ(dialog->tableBadge()->text(), QStringLiteral("表 0 件"));

    load(kTracker);
    open(0, 0);
    EXPECT_EQ(dialog->tableBadge(), nullptr);
}

// ---- impact section -----------------------------------------------------------------------------

constexpr const char* kProject = R"({"schema": "orvikquild.project", "documents": {
  "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "認証", "no_format": "category-seq",
    "items": [{"rid": "aaaaaaaa-0000-4000-8000-000000000001", "title": "ログイン"}]}]},
  "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "画面", "no_format": "category-seq",
    "items": [], "children": [{"major_category": "一覧", "no_format": "numeric",
      "items": [{"rid": "bbbbbbbb-0000-4000-8000-000000000001", "item_name": "ログイン画面"}]}]}]},
  "issue_tracker": {"template_id": "issue_tracker_simple", "groups": [{"major_category": "影響", "no_format": "numeric",
    "items": [
      {"title": "両方あり", "impact_origin": "aaaaaaaa-0000-4000-8000-000000000001",
       "impact_target": "bbbbbbbb-0000-4000-8000-000000000001"},
      {"title": "起点削除", "impact_origin": "aaaaaaaa-0000-4000-8000-00000000dead",
       "impact_target": "bbbbbbbb-0000-4000-8000-000000000001", "impact_recurred": true},
      {"title": "影響先削除", "impact_target": "bbbbbbbb-0000-4000-8000-00000000dead"},
      {"title": "影響先が文字でない", "impact_origin": "aaaaaaaa-0000-4000-8000-000000000001", "impact_target": 5},
      {"title": "影響なし"}]}]}}})";

// Loads the whole project and makes the issue tracker active, so item dialogs open on its items
// and resolve impact records in the other slots.
class ItemDialogImpact : public ItemDialogTest {
protected:
    void SetUp() override {
        ItemDialogTest::SetUp();
        auto parsed = json::parse(kProject);
        ASSERT_TRUE(parsed.ok());
        documents.loadProjectParsed(parsed.value(), std::nullopt);
        documents.selectActiveSlot(SlotKey::IssueTracker);
    }

    // The section's lines, in order; each link-styled jump as "[移動]".
    QStringList impactLines() const {
        QStringList lines;
        bool inSection = false;
        for (auto* label : dialog->body()->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("影響元（依存トレース）")) inSection = true;
            if (!inSection || label->property("textRole").toString() != u"hint") continue;
            lines << label->text();
        }
        return lines;
    }
    // Reads the number a record currently has in a slot, so the expected lines follow whatever
    // numbering the project load produced.
    QString number(SlotKey slot, std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) const {
        const Value& document = projectSlotDocument(documents.state().project(), slotKeyName(slot));
        return valueText(groupItems(*containerAt(document, Address{gi, ci, std::nullopt}))[ii]["no"]);
    }
};

TEST_F(ItemDialogImpact, LinesFollowWhatTheIndexStillHolds) {
    const QString origin = QStringLiteral("起点要件: %1 ログイン").arg(number(SlotKey::Requirements, 0, {}, 0));
    const QString target = QStringLiteral("影響先: 基本設計 %1 ログイン画面").arg(number(SlotKey::BasicDesign, 0, 0, 0));
    const QString gone = QStringLiteral("影響先レコードが見つかりません（削除された可能性）。");
    const QString recurred = QStringLiteral("⚠ 完了後に再波及があります（再確認を推奨）。");
    struct Case {
        std::size_t ii;
        QStringList lines;
        bool originJump, targetJump;
    };
    // Item 0 has a live origin and target and shows both lines and both jumps. Item 1's origin is
    // unknown and it carries the recurred flag, so it shows the recurrence warning and the target
    // without an origin jump. Item 2's target is unknown and yields only the not-found line. A
    // non-string target suppresses everything, even a live origin, and item 4 has no impact keys.
    const Case cases[] = {
        {0, {origin, target}, true, true},
        {1, {recurred, target}, false, true},
        {2, {gone}, false, false},
        {3, {}, false, false},
        {4, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ii);
        open(0, c.ii);
        EXPECT_EQ(impactLines(), c.lines);
        EXPECT_EQ(dialog->originJump() != nullptr, c.originJump);
        EXPECT_EQ(dialog->targetJump() != nullptr, c.targetJump);
        if (dialog->targetJump()) {
            EXPECT_EQ(dialog->targetJump()->text(), QStringLiteral("移動"));
        }
    }
}

TEST_F(ItemDialogImpact, JumpGoesToTheRecordAndDropsTheEdits) {
    // A jump closes the dialog, switches the active slot to the linked record's document and
    // selects the record. It discards the typed title, so the project and the dirty flag are
    // unchanged.
    const Value before = documents.state().project();
    open(0, 0);
    type("title", QStringLiteral("書き換え"));
    dialog->targetJump()->click();
    EXPECT_TRUE(closed());
    EXPECT_EQ(documents.state().activeSlot(), SlotKey::BasicDesign);
    EXPECT_EQ(documents.state().selection, Address::item(0, 0, 0));
    EXPECT_TRUE(same(documents.state().project(), before));
    EXPECT_FALSE(documents.state().dirty());

    // The jump left another slot active, so the tracker is made active again before reopening; the
    // origin jump lands on the requirement with no child part.
    documents.selectActiveSlot(SlotKey::IssueTracker);
    open(0, 0);
    dialog->originJump()->click();
    EXPECT_EQ(documents.state().activeSlot(), SlotKey::Requirements);
    EXPECT_EQ(documents.state().selection, Address::item(0, std::nullopt, 0));
}

TEST_F(ItemDialogImpact, NoSectionOutsideAProject) {
    // Loading the tracker document alone, outside a project, gives no impact section and no jumps,
    // even though the item has impact keys.
    auto parsed = json::parse(kProject);
    ASSERT_TRUE(parsed.ok());
    ASSERT_TRUE(documents.loadParsed(parsed.value()["documents"]["issue_tracker"], std::nullopt).ok());
    open(0, 0);
    EXPECT_TRUE(impactLines().isEmpty());
    EXPECT_EQ(dialog->targetJump(), nullptr);
}

}  // namespace
