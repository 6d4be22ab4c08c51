// The incomplete list: its sections and rows, the jump to an entry, rebuilding when the project
// changes, and that a long list makes widgets only for the rows in view.
#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include "core/operations/operations.h"
#include "project_fixture.h"
#include "views/item_bar.h"

namespace quild::trace::testing {
namespace {

// Requirements: on hold, rejected, empty with priority 高, OK. Basic design: one OK, one NG in a
// child group. Detail design: no items. No issue tracker.
const std::string kRequirements = slotEntry("requirements", "requirements_doc", R"([
    {"title": "保留の要件", "review": "保留"},
    {"title": "", "review": "却下"},
    {"title": "未承諾", "review": "", "priority": "高"},
    {"title": "済み", "review": "OK"}])");
// This entry is written out by hand because the basic design nests a child group. Its OK item
// stays off the list, and its NG item, in child group 0, is the one incomplete entry.
const std::string kBasic = R"("basic_design": )" + documentText("basic_design", R"([
    {"major_category": "画面", "no_format": "category-seq", "group_meta": {}, "items": [{"item_name": "済み", "review": "OK"}],
     "children": [{"major_category": "入力", "no_format": "category-seq", "group_meta": {},
                   "items": [{"item_name": "入力チェック", "review": "NG"}]}]}])");
// A detail-design document with no items.
const std::string kDetail = slotEntry("detail_design", "detail_design", "[]");

TEST(IncompleteList, SectionsAndRowsOfEachDesignDocument) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic);
    ui.click(ui.tabs().incompleteTab());
    IncompleteListView* list = ui.incompleteList();
    ASSERT_NE(list, nullptr);
    // Four requirements minus the one reviewed OK leaves three, and the OK item of basic design is
    // never counted.
    EXPECT_EQ(list->countLabel(SlotKey::Requirements)->text(), QStringLiteral("未完了 3 件"));
    EXPECT_EQ(list->countLabel(SlotKey::BasicDesign)->text(), QStringLiteral("未完了 1 件"));
    // Detail design is absent from the project, so it shows as not added and without the all-OK
    // label.
    EXPECT_EQ(list->countLabel(SlotKey::DetailDesign)->text(), QStringLiteral("未追加"));
    EXPECT_FALSE(list->allOkLabel(SlotKey::DetailDesign)->isVisible());

    const std::vector<views::ItemBar*> rows = list->visibleRows();
    // The rows are the three requirements followed by the one basic-design row.
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        MarkClass mark;
        QString title, badge;
    };
    // A 保留 review gets the Hold mark and 却下 or NG get the Active mark. An empty review gets the
    // None mark with its own badge text.
    const Expected expected[] = {
        {MarkClass::Hold, QStringLiteral("保留の要件"), QStringLiteral("保留")},
        {MarkClass::Active, QStringLiteral("（無題）"), QStringLiteral("却下")},
        // Never the priority's mark.
        {MarkClass::None, QStringLiteral("未承諾"), QStringLiteral("未")},
        {MarkClass::Active, QStringLiteral("入力チェック"), QStringLiteral("NG")},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const views::BarContent& c = rows[i]->content();
        EXPECT_EQ(c.mark, expected[i].mark);
        EXPECT_EQ(c.title, expected[i].title);
        ASSERT_EQ(c.badges.size(), 1u);
        EXPECT_EQ(c.badges[0].text, expected[i].badge);
        // Each row's single badge carries the same mark as the row.
        EXPECT_EQ(c.badges[0].mark, expected[i].mark);
        EXPECT_EQ(rows[i]->toolTip(), QStringLiteral("この項目へ移動"));
        EXPECT_TRUE(rows[i]->isVisible());
    }
    // Requirements items carry numbers in a numbered group.
    EXPECT_NE(rows[0]->content().number, QStringLiteral("—"));
}

TEST(IncompleteList, DesignDocumentWithoutItemsOrReviewFieldHasNothingLeft) {
    ProjectUnderTest ui;
    // A hand-written project: a basic-design slot holding a document whose template has no review field.
    ui.loadProject(kDetail + R"(, "basic_design": )" +
                   documentText("work_procedure", R"([{"major_category": "g", "items": [{"item_name": "x"}]}])"));
    // The list is opened through the UI state rather than by clicking its tab.
    ui.ui.setIncompleteViewOpen(true);
    ui.settle();
    IncompleteListView* list = ui.incompleteList();
    ASSERT_NE(list, nullptr);
    // A document with no items and one whose template has no review field both count as complete.
    // Each has the complete property set and shows the all-OK label.
    for (SlotKey slot : {SlotKey::BasicDesign, SlotKey::DetailDesign}) {
        EXPECT_EQ(list->countLabel(slot)->text(), QStringLiteral("未完了なし（全件OK）"));
        EXPECT_TRUE(list->countLabel(slot)->property("complete").toBool());
        EXPECT_TRUE(list->allOkLabel(slot)->isVisible());
        EXPECT_EQ(list->allOkLabel(slot)->text(), QStringLiteral("全項目レビュー OK"));
    }
    EXPECT_EQ(list->countLabel(SlotKey::Requirements)->text(), QStringLiteral("未追加"));
    // Nothing is incomplete, so no rows exist.
    EXPECT_TRUE(list->visibleRows().empty());
}

TEST(IncompleteList, RowOfAnotherSlotSwitchesToItsDocumentSelectsTheItemAndHidesTheList) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic);
    ASSERT_EQ(ui.activeSlot(), SlotKey::Requirements);
    ui.click(ui.tabs().incompleteTab());
    // revealRow scrolls the basic-design section's first entry into view and returns its row. That
    // entry is the NG item inside child group 0.
    views::ItemBar* row = ui.incompleteList()->revealRow(SlotKey::BasicDesign, 0);
    ASSERT_NE(row, nullptr);
    ui.click(row);
    EXPECT_EQ(ui.incompleteList(), nullptr);
    EXPECT_FALSE(ui.ui.state().incompleteViewOpen);
    EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    // The selection addresses group 0, child group 0, item 0.
    EXPECT_EQ(ui.selection(), Selection(Address::item(0, 0, 0)));
    EXPECT_TRUE(ui.tabs().tab(SlotKey::BasicDesign)->isActive());
    ASSERT_NE(ui.layout(), nullptr);
    ASSERT_NE(ui.column().openCard(), nullptr);
    EXPECT_EQ(ui.column().openCard()->bar()->content().title, QStringLiteral("入力チェック"));
    // Jumping to an entry does not mark the project as changed.
    EXPECT_FALSE(ui.documents.state().dirty());
}

TEST(IncompleteList, AClickedRowTakesTheKeyboardToTheItemItOpens) {
    ProjectUnderTest ui;
    QApplication::setActiveWindow(&ui.window);
    ui.loadProject(kRequirements + "," + kBasic);
    ui.click(ui.tabs().incompleteTab());
    views::ItemBar* row = ui.incompleteList()->revealRow(SlotKey::BasicDesign, 0);
    ASSERT_NE(row, nullptr);
    ui.click(row);
    ASSERT_NE(ui.layout(), nullptr);
    ASSERT_NE(ui.column().openCard(), nullptr);
    // The keyboard lands on the bar of the card opened for the item.
    EXPECT_EQ(QApplication::focusWidget(), ui.column().openCard()->bar());
}

TEST(IncompleteList, ItsTabPutsTheKeyboardInTheListNotInTheHeader) {
    ProjectUnderTest ui;
    QApplication::setActiveWindow(&ui.window);
    ui.loadProject(kRequirements + "," + kBasic);
    ui.documents.select(Address::item(0, std::nullopt, 0));
    ui.settle();
    // Focus starts on a document card, so the test shows that the list takes the keyboard from
    // elsewhere.
    ui.column().openCard()->bar()->setFocus(Qt::TabFocusReason);
    ui.click(ui.tabs().incompleteTab());
    ASSERT_NE(ui.incompleteList(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), ui.incompleteList());
    // The next Tab goes to the first row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ui.settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(ui.incompleteList()->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
}

TEST(IncompleteList, RebuildsWhenTheProjectChanges) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic);
    ui.click(ui.tabs().incompleteTab());
    IncompleteListView* list = ui.incompleteList();
    // The link editor's kind of change: a slot that is not active.
    ui.documents.setRecordLinks(SlotKey::BasicDesign, Address::item(0, 0, 0), {"x"});
    const json::Value basic = ui.slotDocument(SlotKey::BasicDesign);
    const json::Value item = basic["groups"][0]["children"][0]["items"][0].set("review", "OK");
    // The NG item's review becomes OK, which leaves basic design complete.
    ui.documents.updateSlotDocument(SlotKey::BasicDesign, replaceItemAt(basic, Address::item(0, 0, 0), item));
    ui.settle();
    // The same list widget is rebuilt in place, not replaced.
    ASSERT_EQ(ui.incompleteList(), list);
    EXPECT_EQ(list->countLabel(SlotKey::BasicDesign)->text(), QStringLiteral("未完了なし（全件OK）"));
    // Only the three requirements rows remain.
    EXPECT_EQ(list->visibleRows().size(), 3u);

    // Another project: the list stays and shows it.
    ui.loadProject(kDetail);
    // The list stays open across loading another project, and the requirements slot that this
    // project lacks shows as not added.
    ASSERT_NE(ui.incompleteList(), nullptr);
    EXPECT_EQ(ui.incompleteList()->countLabel(SlotKey::Requirements)->text(), QStringLiteral("未追加"));
    EXPECT_EQ(ui.incompleteList()->countLabel(SlotKey::DetailDesign)->text(), QStringLiteral("未完了なし（全件OK）"));
}

TEST(IncompleteList, LongListsMakeWidgetsOnlyForTheRowsInView) {
    std::string items = "[";
    // These are 3000 requirements, all with an empty review, so every one is incomplete; their
    // titles run from 要件0 to 要件2999.
    for (int i = 0; i < 3000; ++i) items += std::string(i ? "," : "") + R"({"title": "要件)" + std::to_string(i) + R"(", "review": ""})";
    items += "]";
    ProjectUnderTest ui;
    ui.loadProject(slotEntry("requirements", "requirements_doc", items));
    ui.click(ui.tabs().incompleteTab());
    IncompleteListView* list = ui.incompleteList();
    ASSERT_NE(list, nullptr);
    // Every entry is counted, even though fewer than 20 row widgets exist.
    EXPECT_EQ(list->entryCount(SlotKey::Requirements), 3000u);
    EXPECT_EQ(list->entry(SlotKey::Requirements, 2999).title, "要件2999");
    EXPECT_LT(list->visibleRows().size(), 20u);

    views::ItemBar* far = list->revealRow(SlotKey::Requirements, 2500);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->content().title, QStringLiteral("要件2500"));
    // The revealed row lies fully inside the viewport.
    EXPECT_TRUE(list->viewport()->rect().contains(far->geometry()));
    EXPECT_LT(list->visibleRows().size(), 20u);

    // Down walks on from a focused row, scrolling as it goes.
    far->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    auto* focused = dynamic_cast<views::ItemBar*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    // Thirty Down presses from entry 2500 end on entry 2530, which is still inside the viewport.
    EXPECT_EQ(focused->content().title, QStringLiteral("要件2530"));
    EXPECT_TRUE(list->viewport()->rect().contains(focused->geometry()));
}

}  // namespace
}  // namespace quild::trace::testing
