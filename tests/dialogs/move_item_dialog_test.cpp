/*
 * Opens the item-move dialog on loaded documents and checks the places it offers and its refusal
 * of a move that would leave the item where it is. It also checks where items land and how they
 * are numbered after a move. open() deletes any earlier dialog, records the request with the ui
 * and asks MoveItemDialog::create for a dialog, which may be null. choose() picks a target entry
 * and clicks the position radio whose text matches. item() and count() read a group's items
 * straight from the document.
 */
#include "dialogs/move_item_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "core/json/parse.h"
#include "dialog_fixture.h"
#include "dialogs/field_widget.h"

using namespace quild;
using namespace quild::dialogs;
using namespace quild::dialogs::testing;

namespace {

// A three-level design. Group 0 has two items and a child group with two more. Group 1 has empty
// category names, no items of its own and a child with one item.
constexpr const char* kDesign = R"({"template_id": "basic_design", "groups": [
  {"major_category": "画面", "no_format": "category-seq", "items": [
     {"rid": "a0000000-0000-4000-8000-000000000001", "item_name": "一覧表示"},
     {"rid": "a0000000-0000-4000-8000-000000000002", "item_name": "詳細表示"}],
   "children": [{"major_category": "一覧", "no_format": "numeric", "items": [
     {"rid": "b0000000-0000-4000-8000-000000000001", "item_name": "絞り込み"},
     {"rid": "b0000000-0000-4000-8000-000000000002", "item_name": "並べ替え"}]}]},
  {"major_category": "", "no_format": "category-seq", "items": [],
   "children": [{"major_category": "", "no_format": "numeric", "items": [
     {"rid": "c0000000-0000-4000-8000-000000000001", "item_name": "月次"}]}]}
]})";

// A two-level tracker whose first group still has a child group holding one item, and whose second
// group is empty.
constexpr const char* kTracker = R"({"template_id": "issue_tracker_simple", "groups": [
  {"major_category": "仕様", "no_format": "numeric", "items": [{"title": "一件目"}],
   "children": [{"major_category": "細目", "no_format": "numeric", "items": [{"title": "子の一件"}]}]},
  {"major_category": "運用", "no_format": "numeric", "items": []}
]})";

class MoveItemDialogTest : public DialogFixture {
protected:
    // A request with no group index carries no address at all. Otherwise ci and ii may each be
    // empty on their own, which the missing-item test relies on.
    MoveItemDialog* open(std::optional<std::size_t> gi, std::optional<std::size_t> ci, std::optional<std::size_t> ii) {
        delete dialog;
        const DialogRequest request{DialogKind::ItemMove,
                                    gi ? std::optional<Address>(Address{*gi, ci, ii}) : std::nullopt};
        ui.openDialog(request);
        dialog = MoveItemDialog::create(window.get(), documents, ui, request);
        if (dialog) dialog->show();
        return dialog;
    }

    QStringList entries() const {
        QStringList out;
        for (int i = 0; i < dialog->targetBox()->count(); ++i) out << dialog->targetBox()->itemText(i);
        return out;
    }
    void choose(int entry, const QString& position) {
        dialog->targetBox()->setCurrentIndex(entry);
        for (auto* radio : dialog->positionChoice()->findChildren<QRadioButton*>())
            if (radio->text() == position) radio->click();
    }

    const Value& item(std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) const {
        // An address with no item index names the group or child group, whose item list is then
        // indexed.
        return groupItems(*containerAt(documents.state().document(), Address{gi, ci, std::nullopt}))[ii];
    }
    std::size_t count(std::size_t gi, std::optional<std::size_t> ci) const {
        return groupItems(*containerAt(documents.state().document(), Address{gi, ci, std::nullopt})).size();
    }

    MoveItemDialog* dialog = nullptr;
};

// Source (0, 0, 1) is the second item of group 0's child, so the child's entry at index 1 is
// chosen with position end. The group with empty names is listed under generated names.
TEST_F(MoveItemDialogTest, ThreeLevelsOfferChildGroupsWithTheCurrentPlaceChosen) {
    load(kDesign);
    ASSERT_NE(open(0, 0, 1), nullptr);
    EXPECT_EQ(dialog->box()->accessibleName(), QStringLiteral("項目の移動"));
    EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("移動"));
    EXPECT_EQ(dialog->box()->width(), 680);
    EXPECT_EQ(dialog->sourceLine()->text(), QStringLiteral("移動元: 並べ替え"));
    EXPECT_EQ(entries(), (QStringList{"画面（グループ直下）（2 件）", "画面 / 一覧（2 件）", "グループ2（グループ直下）（0 件）",
                                      "グループ2 / 子1（1 件）"}));
    EXPECT_EQ(dialog->targetBox()->currentIndex(), 1);
    EXPECT_EQ(dialog->positionChoice()->value(), QStringLiteral("end"));
    QStringList positions;
    for (auto* radio : dialog->positionChoice()->findChildren<QRadioButton*>()) positions << radio->text();
    EXPECT_EQ(positions, (QStringList{"先頭", "末尾"}));
    EXPECT_FALSE(dialog->errorLine()->isVisibleTo(dialog));
}

TEST_F(MoveItemDialogTest, TwoLevelsOfferGroupsAndWhereAChildGroupsItemIs) {
    load(kTracker);
    open(0, std::nullopt, 0);
    // In the two-level template, only the groups are listed when the source is one of a group's
    // own items.
    EXPECT_EQ(entries(), (QStringList{"仕様（1 件）", "運用（0 件）"}));
    EXPECT_EQ(dialog->sourceLine()->text(), QStringLiteral("移動元: 一件目"));
    // An item of a child group starts on its own place, not on its group's items.
    open(0, 0, 0);
    EXPECT_EQ(entries(), (QStringList{"仕様（1 件）", "仕様 / 細目（現在の位置）（1 件）", "運用（0 件）"}));
    EXPECT_EQ(dialog->targetBox()->currentIndex(), 1);

    const Value before = documents.state().document();
    dialog->submitButton()->click();
    EXPECT_FALSE(closed()) << "an unchanged move is refused";
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("移動先が現在位置と同じです"));
    EXPECT_TRUE(same(documents.state().document(), before));
    EXPECT_EQ(count(0, 0), 1u);

    // Entry 2 is the empty second group. Moving to its end leaves the child group empty and puts
    // the item first in that group.
    choose(2, QStringLiteral("末尾"));
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(count(0, 0), 0u);
    EXPECT_EQ(item(1, std::nullopt, 0)["title"].str(), "子の一件");
}

TEST_F(MoveItemDialogTest, TheLastItemToTheEndOfItsOwnPlaceIsRefused) {
    load(kDesign);
    const Value before = documents.state().document();
    // The last of group 0's own items, with the default end position, would stay where it is, so
    // the submit is refused and the error line is shown.
    open(0, std::nullopt, 1);
    dialog->submitButton()->click();
    EXPECT_FALSE(closed());
    EXPECT_TRUE(dialog->errorLine()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("移動先が現在位置と同じです"));
    EXPECT_TRUE(same(documents.state().document(), before));

    choose(0, QStringLiteral("先頭"));  // the same place, at the start: a real reorder
    dialog->submitButton()->click();
    ASSERT_TRUE(closed());
    // Moved to the start of its own place, the second item becomes first and the selection follows
    // it to index 0.
    EXPECT_EQ(item(0, std::nullopt, 0)["item_name"].str(), "詳細表示");
    EXPECT_EQ(documents.state().selection, Address::item(0, std::nullopt, 0));
}

TEST_F(MoveItemDialogTest, TheFirstItemToTheStartOfItsOwnPlaceChangesNothing) {
    load(kDesign);
    const Value before = documents.state().document();
    open(0, 0, 0);
    // Entry 1 is the item's own child group. Moving the first item to the start closes the dialog
    // but leaves the document equal and not dirty.
    choose(1, QStringLiteral("先頭"));
    dialog->submitButton()->click();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(same(documents.state().document(), before));
    EXPECT_FALSE(documents.state().dirty());
}

// Group 0's first item moves into entry 3, the child of group 1, which holds one item. At the
// start it lands at 0; at the end it lands at 1.
TEST_F(MoveItemDialogTest, IntoAChildGroupOfAnotherGroupRenumberingBothPlaces) {
    struct Case {
        QString position;
        std::size_t landsAt;
    };
    for (const Case& c : {Case{"先頭", 0}, Case{"末尾", 1}}) {
        SCOPED_TRACE(c.position.toStdString());
        load(kDesign);
        const Value firstBefore = item(0, std::nullopt, 0), resident = item(1, 0, 0);
        open(0, std::nullopt, 0);
        choose(3, c.position);
        dialog->submitButton()->click();
        ASSERT_TRUE(closed());
        ASSERT_EQ(count(1, 0), 2u);
        const Value& moved = item(1, 0, c.landsAt);
        EXPECT_EQ(moved["rid"], firstBefore["rid"]);
        if (c.landsAt == 0) {
            // At index 0 the moved item takes the number the resident held. The item left in group
            // 0 takes the moved item's old number.
            EXPECT_EQ(moved["no"], resident["no"]) << "the first number of its new place";
        }
        EXPECT_NE(item(1, 0, 0)["no"], item(1, 0, 1)["no"]);
        EXPECT_NE(moved["no"], firstBefore["no"]);
        EXPECT_EQ(item(0, std::nullopt, 0)["no"], firstBefore["no"]) << "the item left behind moves up";
        EXPECT_EQ(documents.state().selection, Address::item(1, 0, c.landsAt));
    }
}

// Each of these yields no dialog: no document loaded, an item index past group 0's two items, a
// child index group 0 lacks, a third group, and a request without an item index.
TEST_F(MoveItemDialogTest, RequestsForMissingItemsMakeNoDialog) {
    EXPECT_EQ(open(0, std::nullopt, 0), nullptr) << "no document";
    load(kDesign);
    EXPECT_EQ(open(0, std::nullopt, 2), nullptr);
    EXPECT_EQ(open(0, 1, 0), nullptr);
    EXPECT_EQ(open(2, std::nullopt, 0), nullptr);
    EXPECT_EQ(open(0, std::nullopt, std::nullopt), nullptr);
}

}  // namespace
