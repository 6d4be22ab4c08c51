// The document column: headings, chips and numbers, the add buttons and icon buttons, toggling
// item cards, the issue trackers' columns and badges, scrolling the open card into place, the
// content width, and that long groups make widgets only for the bars in view.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "layout_fixture.h"

namespace quild::views::testing {
namespace {

// Group 0: numbered, own items and a child whose no_format is ""; group 1: unnumbered with a
// child; group 2: without items; group 3: a child group with an empty name.
const std::string kDesign = documentText("requirements_doc", R"([
  {"major_category": "機能要件", "no_format": "category-seq", "group_meta": {}, "items": [
     {"title": "打刻", "review": "OK", "priority": "高"},
     {"title": "申請", "review": "", "priority": "高", "tables": [{"table_no": "", "table_name": "t", "columns": [], "rows": []}]},
     {"title": "承認", "review": "", "priority": "",
      "figures": [{"figure_no": "", "caption": "a", "mime": "image/png", "data": ""},
                  {"figure_no": "", "caption": "b", "mime": "image/png", "data": ""}]}],
   "children": [{"major_category": "帳票", "no_format": "", "group_meta": {}, "items": [{"title": "月次"}]}]},
  {"major_category": "付録", "no_format": "", "group_meta": {}, "items": [{"no": "A", "title": "用語"}],
   "children": [{"major_category": "略語", "no_format": "category-seq", "group_meta": {}, "items": [{"no": "B", "title": "略"}]}]},
  {"major_category": "空", "no_format": "category-seq", "group_meta": {}, "items": []},
  {"major_category": "名無し", "no_format": "category-seq", "group_meta": {}, "items": [],
   "children": [{"major_category": "", "no_format": "category-seq", "group_meta": {}, "items": []}]}
])");

// Nothing is selected, so the column shows group 0 as loaded. The heading gets the "§1" prefix and
// the breadcrumb gets "1 ". Sub-heading 0 is the group's own segment and sub-heading 1 is the
// child "帳票". The child's no_format is "", yet it still shows a chip numbered under the parent
// ("1-…"). Its bar "月次" carries the dash instead of a number, while the group's own item "打刻" gets
// a real number.
TEST(DocumentColumn, NumberedGroupKeepsChipsWhileAnUnnumberedChildShowsDashes) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    DocumentColumn& column = ui.column();
    // The section marker and the breadcrumb number both come from group 0's position and its
    // "category-seq" format.
    EXPECT_EQ(column.groupHeading()->text(), QStringLiteral("§1機能要件"));
    EXPECT_EQ(column.breadcrumbBar()->text(), QStringLiteral("1 機能要件"));
    ASSERT_EQ(column.subHeadings().size(), 2u);
    SubHeading* child = column.subHeadings()[1];
    // isVisibleTo(child) checks visibility relative to the sub-heading itself, so the result does
    // not depend on whether the window is shown.
    EXPECT_TRUE(child->chip()->isVisibleTo(child));
    EXPECT_TRUE(child->chip()->text().startsWith(QStringLiteral("1-")));
    EXPECT_EQ(child->name()->text(), QStringLiteral("帳票"));
    EXPECT_EQ(child->count()->text(), QStringLiteral("1 項目"));
    ASSERT_NE(ui.bar(QStringLiteral("月次")), nullptr);
    EXPECT_EQ(ui.bar(QStringLiteral("月次"))->content().number, QStringLiteral("—"));
    EXPECT_NE(ui.bar(QStringLiteral("打刻"))->content().number, QStringLiteral("—"));
}

// Group 1 has no_format "", so its heading, breadcrumb and rail row all carry the bare name. Both
// of its bars show the dash, even though each item has an explicit "no" ("A", "B"). The child "略語"
// also shows the dash although its own format is "category-seq". Under an unnumbered group the
// child's chip is hidden.
TEST(DocumentColumn, UnnumberedGroupShowsNoNumberAnywhere) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    // Each selection is followed by settle() before any widget is read, so the column reflects the
    // new state.
    ui.documents.select(Address::group(1));
    ui.settle();
    DocumentColumn& column = ui.column();
    EXPECT_EQ(column.groupHeading()->text(), QStringLiteral("付録"));
    EXPECT_EQ(column.breadcrumbBar()->text(), QStringLiteral("付録"));
    // Rail row 1 is group 1, and its text matches the heading with no number prepended.
    EXPECT_EQ(ui.rail().model()->index(1).data().toString(), QStringLiteral("付録"));
    EXPECT_EQ(ui.bar(QStringLiteral("用語"))->content().number, QStringLiteral("—"));
    EXPECT_EQ(ui.bar(QStringLiteral("略"))->content().number, QStringLiteral("—"));
    SubHeading* child = column.subHeadings()[1];
    EXPECT_FALSE(child->chip()->isVisibleTo(child));
}

// Group 3 has no items of its own and one child with an empty name, so it has exactly one
// sub-heading. That heading and the rail show the placeholder "（無題）". The add button quotes the
// raw empty name, which leaves the brackets empty.
TEST(DocumentColumn, AChildWithoutANameReadsUntitledAndItsAddButtonKeepsEmptyBrackets) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    ui.documents.select(Address::group(3));
    ui.settle();
    ASSERT_EQ(ui.column().subHeadings().size(), 1u);
    EXPECT_EQ(ui.column().subHeadings()[0]->name()->text(), QStringLiteral("（無題）"));
    EXPECT_EQ(ui.column().addButtons()[0]->text(), QStringLiteral("「」に項目を追加"));
    EXPECT_TRUE(ui.railTexts().contains(QStringLiteral("（無題）")));
}

// Group 2 has neither items nor children, so it gets the single newItemButton, whose text begins
// with a space. Clicking it creates item 0 directly in the group (no child), which gives address
// item(2, nullopt, 0). The page opens, and the button hides now that the group has an item.
TEST(DocumentColumn, AddButtonsSelectTheirSegmentAndOpenTheNewItem) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    // The group without segments offers only " 新規項目を追加".
    ui.documents.select(Address::group(2));
    ui.settle();
    ASSERT_TRUE(ui.column().newItemButton()->isVisible());
    EXPECT_EQ(ui.column().newItemButton()->text(), QStringLiteral(" 新規項目を追加"));
    ui.column().newItemButton()->click();
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(2, std::nullopt, 0));
    EXPECT_NE(ui.page(), nullptr);
    EXPECT_FALSE(ui.column().newItemButton()->isVisible());

    // A child segment's button, while the group's own items are selected.
    ui.documents.select(Address::group(0));
    ui.settle();
    ASSERT_EQ(ui.column().addButtons().size(), 2u);
    EXPECT_EQ(ui.column().addButtons()[0]->text(), QStringLiteral("項目を追加"));
    EXPECT_EQ(ui.column().addButtons()[1]->text(), QStringLiteral("「帳票」に項目を追加"));
    // The child "帳票" held one item, so the new item lands at index 1 of child 0, giving item(0, 0,
    // 1). The document's child count goes from 1 to 2. The new item's empty title shows as "（無題）"
    // on the open card's bar.
    ui.column().addButtons()[1]->click();
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, 0, 1));
    EXPECT_EQ(groupItems(groupChildren(documentGroups(ui.documents.state().document())[0])[0]).size(), 2u);
    ASSERT_NE(ui.column().openCard(), nullptr);
    EXPECT_EQ(ui.column().openCard()->bar()->content().title, QStringLiteral("（無題）"));
}

TEST(DocumentColumn, IconButtonsOpenTheirDialogs) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    DocumentColumn& column = ui.column();
    // Each case pairs a button with the text expected in both its tooltip and its accessible name,
    // and with the dialog request a click must store.
    struct Case {
        QToolButton* button;
        QString title;
        DialogRequest request;
    };
    // GroupAdd carries no address. The others carry group 0, or child 0 of group 0, which is
    // sub-heading 1.
    const Case cases[] = {
        {column.breadcrumbBar()->addGroupButton(), QStringLiteral("大項目を追加"), {DialogKind::GroupAdd}},
        {column.groupHeading()->editButton(),
         QStringLiteral("大項目を編集"),
         {DialogKind::GroupEdit, Address::group(0)}},
        {column.groupHeading()->addChildButton(),
         QStringLiteral("中項目を追加"),
         {DialogKind::ChildAdd, Address::group(0)}},
        {column.subHeadings()[1]->editButton(),
         QStringLiteral("中項目を編集"),
         {DialogKind::ChildEdit, Address::child(0, 0)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->toolTip(), c.title);
        EXPECT_EQ(c.button->accessibleName(), c.title);
        // The previous case's request is cleared first, so a stale request cannot satisfy this
        // case's comparison.
        ui.ui.closeDialog();
        c.button->click();
        EXPECT_EQ(ui.ui.state().dialog, std::optional<DialogRequest>(c.request)) << c.title.toStdString();
    }
}

// Clicking "月次" selects item(0, 0, 0), meaning group 0, child 0, item 0, and opens its card.
// Clicking the open bar again drops only the item from the selection, leaving child(0, 0). Space
// on a focused bar acts like a click and selects the group's own item 1, "申請".
TEST(DocumentColumn, BarsToggleTheirItemAndRightClickAsksForTheMenu) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    QTest::mouseClick(ui.bar(QStringLiteral("月次")), Qt::LeftButton);
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, 0, 0));
    ASSERT_NE(ui.column().openCard(), nullptr);
    EXPECT_TRUE(ui.column().openCard()->bar()->content().open);
    // The open bar closes its page and keeps the group and child selection.
    QTest::mouseClick(ui.column().openCard()->bar(), Qt::LeftButton);
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::child(0, 0));
    EXPECT_EQ(ui.column().openCard(), nullptr);
    // Keys act like clicks.
    ItemBar* bar = ui.bar(QStringLiteral("申請"));
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Space);
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, std::nullopt, 1));
    // Right-click on another item: its segment and the item, then the menu request.
    ui.column().verticalScrollBar()->setValue(0);
    ui.settle();
    bar = ui.bar(QStringLiteral("打刻"));
    ASSERT_NE(bar, nullptr);
    const QPoint at(20, 10);
    // The expected request position is in window coordinates. The event itself carries the
    // bar-local point and the global point.
    const QPoint inWindow = bar->mapTo(bar->window(), at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &event);
    ui.settle();
    // A right-click also selects the item, and the menu request then carries that item's address.
    EXPECT_EQ(ui.selection(), Address::item(0, std::nullopt, 0));
    EXPECT_EQ(ui.ui.state().contextMenu,
              std::optional<ContextMenuRequest>({inWindow.x(), inWindow.y(), Address::item(0, std::nullopt, 0)}));
}

TEST(DocumentColumn, AClickedBarKeepsTheFocusWhenItsPageOpens) {
    // Also while another window is active, as when the click is what brings the editor forward:
    // the item with a table must not hand the focus on to its caption editor.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active window" : "inactive window");
        LayoutUnderTest ui;
        ui.load(kDesign);
        QWidget other;
        if (!active) {
            other.show();
            QApplication::setActiveWindow(&other);
        }
        QTest::mouseClick(ui.bar(QStringLiteral("申請")), Qt::LeftButton);
        ui.settle();
        ASSERT_NE(ui.column().openCard(), nullptr);
        EXPECT_EQ(ui.window.focusWidget(), ui.column().openCard()->bar());
    }
}

TEST(DocumentColumn, ClosingAnItemByItsBarKeepsTheFocusOnThatBar) {
    // The next Space must close or open the same item again, never press "項目を追加".
    struct Case {
        const char* title;
        bool byKey;  // Space on the focused bar instead of a click
    };
    for (const Case& c : {Case{"申請", false}, Case{"月次", false}, Case{"承認", true}, Case{"月次", true}}) {
        SCOPED_TRACE(std::string(c.title) + (c.byKey ? " by Space" : " by click"));
        LayoutUnderTest ui;
        // The test window is made active so that focusWidget and the key clicks below operate on
        // it.
        QApplication::setActiveWindow(&ui.window);
        ui.load(kDesign);
        const QString title = QString::fromUtf8(c.title);
        ItemBar* bar = ui.bar(title);
        ASSERT_NE(bar, nullptr);
        // toggle either focuses the bar and presses Space, or clicks it, and then settles.
        auto toggle = [&](ItemBar* b) {
            if (c.byKey) {
                b->setFocus(Qt::TabFocusReason);
                QTest::keyClick(b, Qt::Key_Space);
            } else {
                QTest::mouseClick(b, Qt::LeftButton);
            }
            ui.settle();
        };
        toggle(bar);
        ASSERT_NE(ui.column().openCard(), nullptr);
        ASSERT_EQ(ui.window.focusWidget(), ui.column().openCard()->bar());
        toggle(ui.column().openCard()->bar());
        ASSERT_EQ(ui.column().openCard(), nullptr);
        // The bar is looked up again after closing, because the closed row's widget can differ
        // from the open card's bar.
        ItemBar* closed = ui.bar(title);
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ(ui.window.focusWidget(), closed);
        // After a click the bar holds focus without keyboard focus, so the focus ring appears only
        // in the Space cases.
        EXPECT_EQ(closed->hasKeyboardFocus(), c.byKey) << "the ring shows only for keyboard focus";
        // Space now reopens that same item.
        QTest::keyClick(ui.window.focusWidget(), Qt::Key_Space);
        ui.settle();
        ASSERT_NE(ui.column().openCard(), nullptr);
        EXPECT_EQ(ui.column().openCard()->bar()->content().title, title);
    }
}

// Each case opens item 1 of group 0 and focuses the first visible, enabled line edit in its page.
// It then changes the selection in one of three ways.
TEST(DocumentColumn, AFocusedFieldThatGoesHandsTheKeyboardToTheColumnNotTheHeader) {
    struct Case {
        const char* name;
        std::function<void(LayoutUnderTest&)> change;
    };
    const Case cases[] = {
        {"the item closes", [](LayoutUnderTest& ui) { ui.documents.select(Address::group(0)); }},
        {"another group shows", [](LayoutUnderTest& ui) { ui.documents.select(Address::group(1)); }},
        {"another item opens", [](LayoutUnderTest& ui) { ui.documents.select(Address::item(0, std::nullopt, 2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutUnderTest ui;
        QApplication::setActiveWindow(&ui.window);
        ui.load(kDesign);
        ui.documents.select(Address::item(0, std::nullopt, 1));
        ui.settle();
        ASSERT_NE(ui.page(), nullptr);
        QLineEdit* field = nullptr;
        for (QLineEdit* line : ui.page()->findChildren<QLineEdit*>())
            if (line->isVisible() && line->isEnabled()) field = field ? field : line;
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field);
        // A QPointer becomes null if the field is deleted, so the check below does not read a dead
        // widget.
        const QPointer<QLineEdit> watched = field;
        c.change(ui);
        ui.settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A field that survived, is still visible and still holds focus passes the case.
        // Otherwise, focus must be on the column itself, and the next Tab must land on one of the
        // column's descendants.
        if (watched && watched->isVisible() && focus == watched) continue;  // the field stayed
        EXPECT_EQ(focus, &ui.column()) << "now on " << focus->metaObject()->className() << " "
                                       << focus->accessibleName().toStdString();
        // The next Tab stays in the content.
        QTest::keyClick(focus, Qt::Key_Tab);
        ui.settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(ui.column().isAncestorOf(QApplication::focusWidget()));
    }
}

TEST(DocumentColumn, BarsOfADesignDocumentCarryAttachmentAndReviewBadges) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    // badges collects the badge texts of the bar titled as given, in order.
    auto badges = [&](const char* title) {
        QStringList out;
        for (const BarBadge& b : ui.bar(QString::fromUtf8(title))->content().badges) out << b.text;
        return out;
    };
    // "打刻" has priority "高", yet only the review badge "OK" appears, and its mark is Done. "申請"
    // has an empty review, so it shows its one table as "表 1" plus its priority, and its mark is
    // Active. "承認" has two figures and no priority, giving only "図 2".
    EXPECT_EQ(badges("打刻"), QStringList({"OK"}));
    EXPECT_EQ(badges("申請"), QStringList({"表 1", "高"}));
    EXPECT_EQ(badges("承認"), QStringList({"図 2"}));
    EXPECT_EQ(ui.bar(QStringLiteral("打刻"))->content().mark, MarkClass::Done);
    EXPECT_EQ(ui.bar(QStringLiteral("申請"))->content().mark, MarkClass::Active);
}

TEST(DocumentColumn, IssueTrackerBarsShowStatusCellsUnderTheListHeader) {
    LayoutUnderTest ui;
    // The header override renames the requester column, so the first column head reads "依頼元" at
    // 120 px. The fourth column is 96 px wide.
    ui.load(documentText("issue_tracker_simple", R"([{"major_category": "課題", "group_meta": {}, "items": [
        {"title": "残り", "requester": "営業", "assignee": "", "due_date": "", "result": "",
         "figures": [{"figure_no": "", "caption": "", "mime": "image/png", "data": ""}]},
        {"title": "済み", "requester": "", "assignee": "", "due_date": "", "result": "完了"}]}])",
                         R"("label_overrides": {"item_fields": {"requester": "依頼元"}}, )"));
    ASSERT_EQ(ui.column().listHeaders().size(), 1u);
    ListHeader* header = ui.column().listHeaders()[0];
    ASSERT_TRUE(header->isVisible());
    ASSERT_EQ(header->columns().size(), 4u);
    EXPECT_EQ(header->columns()[0], (std::pair<QString, int>(QStringLiteral("依頼元"), 120)));
    EXPECT_EQ(header->columns()[3].second, 96);

    // The first item's figure does not produce a badge on a tracker's bar. Its empty result yields
    // an empty cell and no mark.
    const BarContent open = ui.bar(QStringLiteral("残り"))->content();
    ASSERT_EQ(open.cells.size(), 4u);
    EXPECT_EQ(open.cells[0].text, QStringLiteral("営業"));
    EXPECT_EQ(open.cells[3].text, QString());  // drawn as a faint "—"
    EXPECT_TRUE(open.badges.empty());          // no 図 badge on a tracker's bar
    EXPECT_EQ(open.mark, MarkClass::None);
    // A result of "完了" makes the fourth cell a status cell marked Success, and the bar's own mark
    // follows it.
    const BarContent done = ui.bar(QStringLiteral("済み"))->content();
    EXPECT_TRUE(done.cells[3].isStatus);
    EXPECT_EQ(done.cells[3].mark, MarkClass::Success);
    EXPECT_EQ(done.mark, MarkClass::Success);

    // Heads and cells share their boxes.
    ItemBar* bar = ui.bar(QStringLiteral("済み"));
    // The bar and the header have equal widths, and the cell widths are fed to the same rectangle
    // helper the bar uses. The first cell's left edge must then equal the first caption's left
    // edge.
    ASSERT_EQ(bar->width(), header->width());
    std::vector<int> widths;
    for (const BarCell& cell : done.cells) widths.push_back(cell.width);
    EXPECT_EQ(bar::cellRects(bar->width(), bar->height(), widths).front().left(),
              header->captionRects().front().left());
}

TEST(DocumentColumn, NarrowColumnsDropStatusColumnsFromTheRightBeforeTheTitleGetsShort) {
    const std::string simple =
        documentText("issue_tracker_simple", R"([{"major_category": "課題", "group_meta": {}, "items": [
        {"no": "12-345", "title": "特別休暇の種類を確定する", "requester": "開発チーム", "assignee": "人事部 佐藤",
         "due_date": "2026-12-15", "result": "対応中"}]}])");
    const std::string full =
        documentText("issue_tracker_full", R"([{"major_category": "課題", "group_meta": {}, "items": [
        {"title": "月次締め処理で残業時間の端数が切り捨てられる件", "category": "仕様", "status": "対応中",
         "priority": "高", "assignee": "鈴木", "due_date": "2026-01-20"}]}])");
    struct Case {
        const char* name;
        const std::string* document;
        int windowWidth;
        std::size_t columns;  // status columns shown, from the left
    };
    // The simple tracker shows 4 status columns at 1400 px, 2 at 950, 1 at 900 and 0 at 720. The
    // full tracker shows 5, 4, 3, 2 and 0 at 1400, 1100, 950, 900 and 720. Each case keeps the
    // leftmost columns.
    const Case cases[] = {
        {"simple, wide", &simple, 1400, 4}, {"simple, 950", &simple, 950, 2},   {"simple, 900", &simple, 900, 1},
        {"simple, narrowest", &simple, 720, 0}, {"full, wide", &full, 1400, 5}, {"full, default", &full, 1100, 4},
        {"full, 950", &full, 950, 3},       {"full, 900", &full, 900, 2},       {"full, narrowest", &full, 720, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutUnderTest ui;
        // The window is resized before loading, so the first layout already uses this width.
        ui.window.resize(c.windowWidth, 720);
        ui.load(*c.document);
        ASSERT_EQ(ui.column().visibleBars().size(), 1u);
        ItemBar* bar = ui.column().visibleBars().front();
        ListHeader* header = ui.column().listHeaders().front();
        const ItemBar::Boxes boxes = bar->boxes();
        EXPECT_EQ(boxes.cells.size(), c.columns) << "bar width " << bar->width();
        // The header shows the same columns in the same boxes.
        const std::vector<QRect> captions = header->captionRects();
        // The header drops the same columns as the bar, and each caption starts where its cell box
        // starts.
        ASSERT_EQ(captions.size(), boxes.cells.size());
        for (std::size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(captions[i].left(), boxes.cells[i].left());
        // The title keeps about twelve full-width characters, and nothing runs into anything.
        EXPECT_GE(boxes.title.width(), bar::titleMinWidth);
        EXPECT_LT(boxes.number.right(), boxes.title.left());
        if (!boxes.cells.empty()) {
            EXPECT_LT(boxes.title.right(), boxes.cells.front().left());
        }
    }
}

TEST(DocumentColumn, PreviousAndNextStepThroughTheSegment) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    // This opens item 0 of the current group, which is group 0 after load. Its own segment has
    // three items, so two steps reach index 2 and disable Next. The child's "月次" is never reached.
    ui.documents.selectItem(0);
    ui.settle();
    EXPECT_FALSE(ui.page()->previousButton()->isEnabled());
    EXPECT_EQ(ui.page()->previousButton()->toolTip(), QStringLiteral("前の項目"));
    EXPECT_EQ(ui.page()->nextButton()->toolTip(), QStringLiteral("次の項目"));
    ui.page()->nextButton()->click();
    ui.settle();
    ui.page()->nextButton()->click();
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, std::nullopt, 2));
    EXPECT_TRUE(ui.page()->previousButton()->isEnabled());
    EXPECT_FALSE(ui.page()->nextButton()->isEnabled());
    ui.page()->previousButton()->click();
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, std::nullopt, 1));
}

// A group of `count` items of the requirements template.
std::string longGroup(int count) {
    std::string items;
    for (int i = 0; i < count; ++i)
        items += (i ? "," : "") + std::string(R"({"title": "項目)") + std::to_string(i) + R"("})";
    return documentText(
        "requirements_doc",
        R"([{"major_category": "大量", "no_format": "category-seq", "group_meta": {}, "items": [)" + items + "]}]");
}

TEST(DocumentColumn, ALongGroupMakesBarWidgetsOnlyForTheRowsInView) {
    LayoutUnderTest ui;
    ui.load(longGroup(3000));
    DocumentColumn& column = ui.column();
    // The bound is one widget per full bar height plus 2 for partial rows at the top and bottom.
    // For example, a 600 px viewport with 40 px bars allows 17 widgets.
    const std::size_t perScreen = std::size_t(column.viewport()->height() / bar::height) + 2;
    EXPECT_LE(column.barWidgets().size(), perScreen);
    // The rail has 3001 rows for the 3000 items, so it holds one row besides them.
    EXPECT_EQ(ui.rail().model()->rowCount(), 3001);
    // Scrolling to the end reuses the same few widgets for the last items.
    column.verticalScrollBar()->setValue(column.verticalScrollBar()->maximum());
    ui.settle();
    EXPECT_LE(column.barWidgets().size(), perScreen);
    // At the end, the last item has a widget and the first has none, so the widgets were reused
    // rather than added.
    EXPECT_NE(ui.bar(QStringLiteral("項目2999")), nullptr);
    EXPECT_EQ(ui.bar(QStringLiteral("項目0")), nullptr);
    // Opening an item there brings its card to the top, 64 px below the column's top edge.
    ui.documents.selectItem(1500);
    ui.settle();
    // QTRY_COMPARE retries until the scroll position reaches scrollTarget, because it need not
    // arrive in a single settle.
    QTRY_COMPARE(column.verticalScrollBar()->value(), column.scrollTarget());
    ASSERT_NE(column.openCard(), nullptr);
    EXPECT_EQ(column.openCard()->y(), DocumentColumn::kOpenCardClearance);
    // The pinned breadcrumb covers the column from its top edge to the card: no bar above the
    // card shows half cut between them.
    const QRect crumb = column.breadcrumbBar()->geometry();
    EXPECT_EQ(crumb.top(), 0);
    EXPECT_EQ(crumb.width(), column.viewport()->width());
    // QRect::bottom() is top + height − 1, so bottom() + 1 is the first pixel below the
    // breadcrumb. It must be exactly the card's top.
    EXPECT_EQ(crumb.bottom() + 1, column.openCard()->y());
    EXPECT_LE(column.barWidgets().size(), perScreen);
}

// After renaming item 1, item 0 keeps its very same widget. The widget that showed item 1 now
// shows the new title, so no bar was rebuilt.
TEST(DocumentColumn, AnEditOfOneItemRebindsOnlyThatBar) {
    LayoutUnderTest ui;
    ui.load(longGroup(50));
    ItemBar* first = ui.bar(QStringLiteral("項目0"));
    ItemBar* second = ui.bar(QStringLiteral("項目1"));
    ASSERT_NE(first, nullptr);
    const json::Value item = documentGroups(ui.documents.state().document())[0]["items"][1];
    ui.documents.updateItem(Address::item(0, std::nullopt, 1), item.set("title", "改名"));
    ui.settle();
    EXPECT_EQ(ui.bar(QStringLiteral("項目0")), first);
    EXPECT_EQ(ui.bar(QStringLiteral("改名")), second);
}

TEST(DocumentColumn, ContentIsCentredAtTheDocumentWidth) {
    LayoutUnderTest ui;
    // The 2000 px window is wider than both widths, so each width fits and centring shows.
    ui.window.resize(2000, 800);
    ui.load(kDesign);
    DocumentColumn& column = ui.column();
    const struct {
        appearance::DocWidth width;
        int px;
    } cases[] = {{appearance::DocWidth::Wide, 1400}, {appearance::DocWidth::Narrow, 980}};
    for (const auto& c : cases) {
        ui.appearance.setDocWidth(c.width);
        ui.settle();
        const QRect box = column.contentBox();
        EXPECT_EQ(box.width(), c.px);
        // The left edge is half of the spare width, using integer division. For example, a 1700 px
        // viewport with 1400 px content gives 150.
        EXPECT_EQ(box.left(), (column.viewport()->width() - c.px) / 2);
        EXPECT_EQ(column.groupHeading()->width(), c.px);
    }
    // The bottom margin lets the last card scroll up: 30 % of the window's height below the content.
    EXPECT_GE(column.verticalScrollBar()->maximum() + column.viewport()->height(), int(0.3 * 800));
}

}  // namespace
}  // namespace quild::views::testing
