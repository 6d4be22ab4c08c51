// The context menu and the keyboard of the document layout: which entries a right-click offers,
// that entries run as one step and close the menu, the ways the menu closes without running
// anything, the Menu key on rows and bars; j, k, the arrows, Space and Escape, the keys the layout
// leaves alone; Tab through the column in the order the controls stand.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/document_info/document_info_rules.h"
#include "layout_fixture.h"
#include "views/context_menu.h"
#include "views/wrapped_text.h"

namespace quild::views::testing {
namespace {

// Group 0: two own items and a child group of three; group 1: child groups only; group 2: empty.
const std::string kDesign = documentText("requirements_doc", R"([
  {"major_category": "機能要件", "no_format": "category-seq", "group_meta": {}, "items": [
     {"title": "打刻"}, {"title": "申請"}],
   "children": [
     {"major_category": "帳票", "no_format": "category-seq", "group_meta": {}, "items": [
        {"title": "月次"}, {"title": "日次"}, {"title": "年次"}]}]},
  {"major_category": "子だけ", "no_format": "category-seq", "group_meta": {}, "items": [],
   "children": [
     {"major_category": "第一", "no_format": "category-seq", "group_meta": {}, "items": [{"title": "a"}, {"title": "b"}]},
     {"major_category": "第二", "no_format": "category-seq", "group_meta": {}, "items": [{"title": "c"}]}]},
  {"major_category": "空", "no_format": "category-seq", "group_meta": {}, "items": []}
])");

// The second document, of the work_procedure template: one group holding a single item named
// through "item_name", then an empty group, neither with child groups. The first test reads its
// group menu, which lacks the child-group entry, against that of kDesign.
const std::string kProcedure = documentText("work_procedure", R"([
  {"major_category": "準備", "group_meta": {}, "items": [{"item_name": "停止"}]},
  {"major_category": "作業", "group_meta": {}, "items": []}
])");

// Extends the layout fixture with what the menu and key tests need: a record of the dialogs asked
// for, reading and choosing context menu entries, right-clicks on rail rows and item bars, and key
// presses that report whether they reached the focused control.
class MenuUnderTest : public LayoutUnderTest {
public:
    MenuUnderTest() {
        // Every dialog the layout asks for, in order (the host withdraws kinds it cannot show).
        dialogSpy = ui.subscribe([this](const UiState&, const UiState& after) {
            if (after.dialog) dialogs.push_back(*after.dialog);
        });
    }

    // Null whenever no menu is open, which is how the tests check that a menu has closed.
    QMenu* menu() const { return layout()->contextMenu()->menu(); }
    QStringList entries() const {
        QStringList out;
        if (!menu()) return out;
        // A separator reads as "—", so an expected list shows where the separator stands; with no
        // menu the list is empty.
        for (QAction* a : menu()->actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return out;
    }
    void choose(const QString& entry) {
        ASSERT_NE(menu(), nullptr);
        QAction* found = nullptr;
        for (QAction* a : menu()->actions())
            if (a->text() == entry) found = a;
        ASSERT_NE(found, nullptr) << entry.toStdString();
        // As a click does: the menu hides, then the entry is told.
        menu()->hide();
        // Hiding first matters: the entry runs with the menu already gone, so a test sees the
        // state a real click leaves.
        found->trigger();
        settle();
    }
    void rightClickRow(const QString& text) {
        // A missing row ends the helper at the assertion, before any event is sent.
        const int row = railRow(text);
        ASSERT_GE(row, 0) << text.toStdString();
        QListView* list = rail().list();
        // The row's centre in viewport coordinates; the event carries it together with its global
        // position, as a real right-click would.
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        // Sent to the viewport, where the list receives mouse events, and settled afterwards so
        // the selection and the menu request have both been processed.
        QApplication::sendEvent(list->viewport(), &event);
        settle();
    }
    void rightClickBar(const QString& title) {
        ItemBar* b = bar(title);
        ASSERT_NE(b, nullptr) << title.toStdString();
        // The centre of the bar, in the bar's own coordinates.
        const QPoint at(b->width() / 2, b->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, b->mapToGlobal(at));
        QApplication::sendEvent(b, &event);
        settle();
    }
    // A key press where the window delivers it: the focus widget, else the window. Answers
    // whether it went on past the layout's key handling to the control.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Without a focus widget the press goes to the window itself, as it would in the running
        // app.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        Reached reached;
        // The filter never consumes the event, so seen becomes true only if the press gets as far
        // as the target's own filters; a handler that eats it earlier leaves it false.
        target->installEventFilter(&reached);
        // The text is set as well as the key, so handlers that read the typed character see it.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, keyText(key));
        QApplication::sendEvent(target, &event);
        // Removed before settling, so events handled during settle() are not counted.
        target->removeEventFilter(&reached);
        settle();
        return reached.seen;
    }
    void focusColumn() {
        // Focus is only granted inside the active window, so the window is activated first.
        QApplication::setActiveWindow(&window);
        column().setFocus(Qt::MouseFocusReason);
        settle();
    }
    // A shorthand for an item address as a Selection, e.g. item(0, std::nullopt, 1) is group 0's
    // second own item.
    Selection item(std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) const {
        return Address::item(gi, ci, ii);
    }

    std::vector<DialogRequest> dialogs;

private:
    struct Reached : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) seen = true;
            return false;
        }
    };
    // Space gives " ", and a letter gives its lower-case character: Key_J is nine past Key_A, so
    // 'a' + 9 yields "j". Any other key carries no text.
    static QString keyText(Qt::Key key) {
        if (key == Qt::Key_Space) return QStringLiteral(" ");
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(u'a' + (key - Qt::Key_A)));
        return {};
    }
    // Held as a member so the subscription lasts exactly as long as the fixture.
    Subscription dialogSpy;
};

// The menu's entries depend on what was right-clicked: a group, a group that offers a child group,
// a child group, or an item bar. The right-click also selects what it lands on.
TEST(ContextMenu, EntriesPerTargetWithChildAddOnlyUnderThreeLevels) {
    MenuUnderTest ui;
    ui.load(kProcedure);
    ui.rightClickRow(QStringLiteral("1 準備"));
    EXPECT_EQ(ui.entries(), QStringList({"グループ編集…", "複製", "上へ移動", "下へ移動", "—", "削除"}));
    ASSERT_TRUE(ui.ui.state().contextMenu);
    EXPECT_GE(ui.menu()->width(), ContextMenu::kMinWidth);
    // The group heading still offers the child group.
    EXPECT_TRUE(ui.column().groupHeading()->isVisible());
    // Escape closes the first menu before a different document is loaded.
    QTest::keyClick(ui.menu(), Qt::Key_Escape);
    ui.settle();

    ui.load(kDesign);
    ui.rightClickRow(QStringLiteral("1 機能要件"));
    EXPECT_EQ(ui.entries(),
              QStringList({"グループ編集…", "子グループを追加…", "複製", "上へ移動", "下へ移動", "—", "削除"}));
    // A child group's row carries no number, only its name.
    ui.rightClickRow(QStringLiteral("帳票"));
    EXPECT_EQ(ui.entries(), QStringList({"子グループ編集…", "複製", "上へ移動", "下へ移動", "—", "削除"}));
    // The right-click selected the child group before the menu.
    EXPECT_EQ(ui.selection(), Selection(Address::child(0, 0)));
    ui.rightClickBar(QStringLiteral("日次"));
    EXPECT_EQ(ui.entries(),
              QStringList({"詳細編集…", "別の場所へ移動…", "複製", "上へ移動", "下へ移動", "—", "削除"}));
    // "日次" is the second item of group 0's first child group.
    EXPECT_EQ(ui.selection(), ui.item(0, 0, 1));
}

// Moving the first group up changes nothing, yet the menu still closes.
TEST(ContextMenu, MoveUpOnTheFirstGroupLeavesTheDocumentAndClosesTheMenu) {
    MenuUnderTest ui;
    ui.load(kDesign);
    const json::Value before = ui.documents.state().document();
    ui.rightClickRow(QStringLiteral("1 機能要件"));
    ui.choose(QStringLiteral("上へ移動"));
    EXPECT_TRUE(same(ui.documents.state().document(), before));
    EXPECT_FALSE(ui.ui.state().contextMenu);
    EXPECT_EQ(ui.menu(), nullptr);
    // No undo step exists, so the no-op was not recorded as an edit.
    EXPECT_FALSE(ui.documents.state().canUndo());
}

// "年次" is the third item of child group 0, so the move request carries the child index as well as
// the item index.
TEST(ContextMenu, MoveElsewhereFromAChildGroupsBarCarriesItsChildIndex) {
    MenuUnderTest ui;
    ui.load(kDesign);
    ui.rightClickBar(QStringLiteral("年次"));
    ui.choose(QStringLiteral("別の場所へ移動…"));
    ASSERT_FALSE(ui.dialogs.empty());
    EXPECT_EQ(ui.dialogs.back(), DialogRequest(DialogKind::ItemMove, Address::item(0, 0, 2)));
    EXPECT_EQ(ui.menu(), nullptr);
}

// Deleting takes effect at once with no confirmation dialog, and a single undo restores the
// document.
TEST(ContextMenu, DeleteRemovesAtOnceAndUndoBringsItBack) {
    MenuUnderTest ui;
    ui.load(kDesign);
    const json::Value before = ui.documents.state().document();
    ui.rightClickBar(QStringLiteral("申請"));
    ui.choose(QStringLiteral("削除"));
    EXPECT_EQ(ui.bar(QStringLiteral("申請")), nullptr);
    EXPECT_FALSE(ui.ui.state().contextMenu);
    ui.documents.undo();
    ui.settle();
    EXPECT_TRUE(same(ui.documents.state().document(), before));
    EXPECT_NE(ui.bar(QStringLiteral("申請")), nullptr);
}

// Three ways out: a window resize, Escape on the menu, and a dialog opening over it. None of them
// changes the document.
TEST(ContextMenu, ClosesOnResizeEscapeAndADialogWithoutRunningAnything) {
    MenuUnderTest ui;
    ui.load(kDesign);
    const json::Value before = ui.documents.state().document();

    ui.rightClickBar(QStringLiteral("打刻"));
    ASSERT_NE(ui.menu(), nullptr);
    // A size different from the fixture's 1100 by 720, so a real resize happens.
    ui.window.resize(1000, 700);
    ui.settle();
    EXPECT_FALSE(ui.ui.state().contextMenu);
    EXPECT_EQ(ui.menu(), nullptr);

    ui.rightClickBar(QStringLiteral("打刻"));
    ASSERT_NE(ui.menu(), nullptr);
    QTest::keyClick(ui.menu(), Qt::Key_Escape);
    ui.settle();
    EXPECT_FALSE(ui.ui.state().contextMenu);
    EXPECT_EQ(ui.menu(), nullptr);

    ui.rightClickRow(QStringLiteral("1 機能要件"));
    ASSERT_NE(ui.menu(), nullptr);
    // Any dialog opening closes the menu; Help runs nothing.
    ui.ui.openDialog({DialogKind::Help});
    ui.settle();
    EXPECT_EQ(ui.menu(), nullptr);
    EXPECT_TRUE(same(ui.documents.state().document(), before));
}

// Driven entirely by keys: Down three times, then Return runs 複製 on "打刻".
TEST(ContextMenu, ArrowKeysAndEnterRunAnEntry) {
    MenuUnderTest ui;
    ui.load(kDesign);
    ui.rightClickBar(QStringLiteral("打刻"));
    ASSERT_NE(ui.menu(), nullptr);
    // 詳細編集…, 別の場所へ移動…, 複製.
    for (int i = 0; i < 3; ++i) QTest::keyClick(ui.menu(), Qt::Key_Down);
    QTest::keyClick(ui.menu(), Qt::Key_Return);
    ui.settle();
    EXPECT_EQ(ui.menu(), nullptr);
    // Group 0's own items go from two to three.
    EXPECT_EQ(groupItems(documentGroups(ui.documents.state().document())[0]).size(), 3u);
    // The copy is selected.
    EXPECT_EQ(ui.selection(), ui.item(0, std::nullopt, 1));
}

// Keyboard opening: the Menu key on a focused item bar, and Shift+F10 on the rail's current row,
// each open the menu for what has focus rather than what the mouse points at.
TEST(ContextMenu, TheMenuKeyAndShiftF10OpenItOnTheFocusedRowOrBar) {
    MenuUnderTest ui;
    ui.load(kDesign);
    ItemBar* b = ui.bar(QStringLiteral("申請"));
    ASSERT_NE(b, nullptr);
    QApplication::setActiveWindow(&ui.window);
    b->setFocus(Qt::TabFocusReason);
    ui.press(Qt::Key_Menu);
    ASSERT_TRUE(ui.ui.state().contextMenu);
    EXPECT_EQ(ui.ui.state().contextMenu->at, ui.item(0, std::nullopt, 1));
    // Placed at the bar: just below it, inside its width.
    const QPoint at(ui.ui.state().contextMenu->x, ui.ui.state().contextMenu->y);
    const QRect barInWindow(b->mapTo(&ui.window, QPoint(0, 0)), b->size());
    // QRect::bottom() is the last row of the bar, so bottom() + 1 is the first pixel just below
    // it.
    EXPECT_EQ(at.y(), barInWindow.bottom() + 1);
    EXPECT_TRUE(barInWindow.left() < at.x() && at.x() < barInWindow.right());
    // Closed through the ui store before the second half of the test.
    ui.ui.closeContextMenu();
    ui.settle();

    ui.rail().list()->setFocus(Qt::TabFocusReason);
    // Row 0 is group 0's own row, so the menu is expected to be for Address::group(0).
    ui.rail().list()->setCurrentIndex(ui.rail().model()->index(0, 0));
    ui.press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(ui.ui.state().contextMenu);
    EXPECT_EQ(ui.ui.state().contextMenu->at, Address::group(0));
    EXPECT_EQ(ui.entries().first(), QStringLiteral("グループ編集…"));
}

// Group 1 has no own items, so j opens item 0 of its first child group; Down moves to item 1,
// which ends that segment; k steps back. No press reaches the column's control.
TEST(KeyNavigation, JOpensTheFirstItemOfTheFirstChildGroupWhenTheGroupHasNoOwnItems) {
    MenuUnderTest ui;
    ui.load(kDesign);
    ui.documents.select(Address::group(1));
    ui.settle();
    ui.focusColumn();
    EXPECT_FALSE(ui.press(Qt::Key_J));
    EXPECT_EQ(ui.selection(), ui.item(1, 0, 0));
    ASSERT_NE(ui.page(), nullptr);
    EXPECT_FALSE(ui.press(Qt::Key_Down));
    EXPECT_EQ(ui.selection(), ui.item(1, 0, 1));
    // The end of the segment: nothing moves, and the column does not scroll (once the scroll to
    // the opened item has come to rest).
    QTRY_COMPARE(ui.column().verticalScrollBar()->value(), ui.column().scrollTarget());
    const int scrolled = ui.column().verticalScrollBar()->value();
    // A Down at the last item of the segment is swallowed but moves neither the selection nor the
    // scroll.
    EXPECT_FALSE(ui.press(Qt::Key_Down));
    ui.settle();
    EXPECT_EQ(ui.selection(), ui.item(1, 0, 1));
    EXPECT_EQ(ui.column().scrollTarget(), scrolled);
    EXPECT_EQ(ui.column().verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(ui.press(Qt::Key_K));
    EXPECT_EQ(ui.selection(), ui.item(1, 0, 0));
}

// With group 0 selected and nothing open, k opens the group's last own item; Space closes it back
// to the group, and Space again opens the first item.
TEST(KeyNavigation, KOpensTheLastItemAndSpaceTogglesToTheFirst) {
    MenuUnderTest ui;
    ui.load(kDesign);
    ui.focusColumn();
    EXPECT_FALSE(ui.press(Qt::Key_K));
    EXPECT_EQ(ui.selection(), ui.item(0, std::nullopt, 1));
    EXPECT_FALSE(ui.press(Qt::Key_Space));
    EXPECT_EQ(ui.selection(), Selection(Address::group(0)));
    EXPECT_EQ(ui.page(), nullptr);
    EXPECT_FALSE(ui.press(Qt::Key_Space));
    EXPECT_EQ(ui.selection(), ui.item(0, std::nullopt, 0));
    // Escape closes the page; with nothing open it goes on to the control.
    EXPECT_FALSE(ui.press(Qt::Key_Escape));
    EXPECT_EQ(ui.selection(), Selection(Address::group(0)));
    // With nothing open, Escape is not used by the layout, so it reaches the control and press
    // answers true.
    EXPECT_TRUE(ui.press(Qt::Key_Escape));
    // Keys outside the table are left alone.
    EXPECT_TRUE(ui.press(Qt::Key_X));
}

// Navigation keys are left to the control when the rail list or an item bar holds focus, and are
// ignored while a context menu is open.
TEST(KeyNavigation, KeysAreLeftAloneOnControlsAndWhileAMenuOrDialogIsOpen) {
    MenuUnderTest ui;
    ui.load(kDesign);
    // After a click on its row the outline keeps the focus: j goes to the list.
    QApplication::setActiveWindow(&ui.window);
    ui.rail().list()->setFocus(Qt::MouseFocusReason);
    ui.press(Qt::Key_J);
    // The list consumed j, so the selection stays on group 0.
    EXPECT_EQ(ui.selection(), Selection(Address::group(0)));
    // On an item bar Space toggles that bar, not the first item.
    ui.bar(QStringLiteral("申請"))->setFocus(Qt::TabFocusReason);
    ui.press(Qt::Key_Space);
    EXPECT_EQ(ui.selection(), ui.item(0, std::nullopt, 1));

    // While the menu is open the column's keys do nothing.
    ui.focusColumn();
    ui.rightClickRow(QStringLiteral("1 機能要件"));
    ASSERT_TRUE(ui.ui.state().contextMenu);
    const Selection before = ui.selection();
    QKeyEvent j(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    // Sent straight to the column, bypassing focus, so only the open menu can explain why nothing
    // moves.
    QApplication::sendEvent(&ui.column(), &j);
    EXPECT_EQ(ui.selection(), before);
}

// The key navigation follows the layout's visibility: hidden, a j sent to the window moves
// nothing; shown again, it is back in place.
TEST(KeyNavigation, InstalledOnlyWhileTheLayoutIsShown) {
    MenuUnderTest ui;
    ui.load(kDesign);
    DocumentLayout* layout = ui.layout();
    EXPECT_TRUE(layout->navigationInstalled());
    layout->hide();
    EXPECT_FALSE(layout->navigationInstalled());
    ui.focusColumn();
    QKeyEvent j(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    QApplication::sendEvent(&ui.window, &j);
    EXPECT_EQ(ui.selection(), Selection(Address::group(0)));
    layout->show();
    EXPECT_TRUE(layout->navigationInstalled());
}

// A group long enough that most bars are out of view.
std::string longGroup(int items) {
    // Builds items titled 項目0 to 項目(items - 1), with a comma before each but the first; for 3
    // items that is {"title": "項目0"},{"title": "項目1"},{"title": "項目2"}.
    std::string list;
    for (int i = 0; i < items; ++i) list += (i ? "," : "") + std::string(R"({"title": "項目)") + std::to_string(i) + "\"}";
    return documentText("requirements_doc", R"([{"major_category": "長い", "no_format": "category-seq",
        "group_meta": {}, "items": [)" + list + "]}]");
}

// Sixty bars overflow the view. Tabbing 29 times must reach 項目1 to 項目29 in order, each brought
// fully into the viewport and below the open card's clearance; Backtab then returns to 項目28.
TEST(TabOrder, TabFollowsTheBarsAndBringsTheNextOneIntoView) {
    MenuUnderTest ui;
    ui.load(longGroup(60));
    QApplication::setActiveWindow(&ui.window);
    ItemBar* first = ui.bar(QStringLiteral("項目0"));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    // Tab from bar to bar, past the bottom of the view.
    for (int i = 1; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ui.settle();
        auto* focused = qobject_cast<ItemBar*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr) << i;
        ASSERT_EQ(focused->content().title, QStringLiteral("項目%1").arg(i));
        // The focused bar's rectangle in viewport coordinates, checked against the viewport's own
        // rectangle.
        const QRect inViewport(focused->mapTo(ui.column().viewport(), QPoint(0, 0)), focused->size());
        EXPECT_TRUE(ui.column().viewport()->rect().contains(inViewport)) << i;
        EXPECT_GE(inViewport.top(), DocumentColumn::kOpenCardClearance) << i;
    }
    // And back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ui.settle();
    auto* back = qobject_cast<ItemBar*>(QApplication::focusWidget());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->content().title, QStringLiteral("項目28"));
}

// "申請" is the last own item of group 0, so the next Tab reaches the first add button, then a
// control inside the child group's heading, then that child's first bar, "月次".
TEST(TabOrder, TabFromAnItemBarReachesTheAddButtonsAndHeadingButtonsInOrder) {
    MenuUnderTest ui;
    ui.load(kDesign);
    QApplication::setActiveWindow(&ui.window);
    ui.bar(QStringLiteral("申請"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ui.settle();
    EXPECT_EQ(QApplication::focusWidget(), ui.column().addButtons()[0]);
    // Next: the child group's edit button, then its first bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ui.settle();
    EXPECT_TRUE(ui.column().subHeadings()[1]->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ui.settle();
    auto* focused = qobject_cast<ItemBar*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->content().title, QStringLiteral("月次"));
}

// Renaming a field's label through the label settings patch shows at once both in the list
// header's column caption and on the open item page, where the old caption no longer appears.
TEST(LabelOverrides, CaptionsFollowAtOnceOnThePageAndTheListHeader) {
    MenuUnderTest ui;
    ui.load(documentText("issue_tracker_simple", R"([{"major_category": "課題", "group_meta": {}, "items": [
        {"title": "残り", "requester": "営業"}]}])"));
    ui.documents.selectItem(0);
    ui.settle();
    // Exactly one list header, whose first column is the requester field.
    ASSERT_EQ(ui.column().listHeaders().size(), 1u);
    EXPECT_EQ(ui.column().listHeaders()[0]->columns()[0].first, QStringLiteral("起票者"));
    // The label rows start from the document and its template; only the "requester" row is changed
    // before the patch is built.
    std::vector<LabelRow> rows = initialLabelRows(ui.documents.state().document(), *ui.documents.state().templ());
    for (LabelRow& row : rows)
        if (row.key == "requester") row.text = "依頼元";
    ui.documents.patchDocument(labelSettingsPatch(rows));
    ui.settle();
    EXPECT_EQ(ui.column().listHeaders()[0]->columns()[0].first, QStringLiteral("依頼元"));
    ASSERT_NE(ui.page(), nullptr);
    QStringList captions;
    // Captions may sit in plain labels or in wrapped text, so both kinds of child are gathered.
    for (QLabel* label : ui.page()->findChildren<QLabel*>()) captions << label->text();
    for (WrappedText* text : ui.page()->findChildren<WrappedText*>()) captions << text->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("依頼元")));
    EXPECT_FALSE(captions.contains(QStringLiteral("起票者")));
}

}  // namespace
}  // namespace quild::views::testing
