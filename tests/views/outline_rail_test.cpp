// The outline rail: which rows it lists for each selection, what a click, a key or a right-click
// on a row does, and when a group or child group reads as fully reviewed.
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "layout_fixture.h"

namespace quild::views::testing {
namespace {

// Group 0: two own items and two child groups; group 1: child groups only; group 2: empty.
const std::string kDesign = documentText("requirements_doc", R"([
  {"major_category": "機能要件", "no_format": "category-seq", "group_meta": {}, "items": [
     {"title": "打刻", "review": "OK"}, {"title": "申請", "review": "OK"}],
   "children": [
     {"major_category": "帳票", "no_format": "category-seq", "group_meta": {}, "items": [
        {"title": "月次", "review": "OK"}, {"title": "日次", "review": "OK"}]},
     {"major_category": "通知", "no_format": "category-seq", "group_meta": {}, "items": [
        {"title": "メール", "review": "保留"}]}]},
  {"major_category": "子だけ", "no_format": "category-seq", "group_meta": {}, "items": [],
   "children": [
     {"major_category": "第一", "no_format": "category-seq", "group_meta": {}, "items": [{"title": "a"}, {"title": "b"}]},
     {"major_category": "第二", "no_format": "category-seq", "group_meta": {}, "items": [{"title": "c"}]}]},
  {"major_category": "空", "no_format": "category-seq", "group_meta": {}, "items": []}
])");

QStringList titlesOf(const QStringList& rows) {
    QStringList out;
    for (const QString& row : rows) out << row.section(u' ', -1);
    return out;
}

TEST(OutlineRail, ADocumentWithoutGroupsShowsTheHeadingAndThePlaceholder) {
    LayoutUnderTest ui;
    ui.load(documentText("requirements_doc", "[]"));
    EXPECT_EQ(ui.rail().model()->rowCount(), 0);
    ASSERT_TRUE(ui.column().placeholder()->isVisible());
    auto* add = ui.column().placeholder()->findChild<QPushButton*>(QStringLiteral("placeholderAddGroup"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral(" 大項目を追加"));
    add->click();
    ASSERT_TRUE(ui.ui.state().dialog);
    EXPECT_EQ(ui.ui.state().dialog->kind, DialogKind::GroupAdd);
}

TEST(OutlineRail, OnlyTheSelectedGroupIsExpandedAndOnlyTheSelectedChildShowsItsItems) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    // After loading: group 0 selected, no child: own items, then the child rows without items.
    EXPECT_EQ(titlesOf(ui.railTexts()), QStringList({"機能要件", "打刻", "申請", "帳票", "通知", "子だけ", "空"}));
    ui.documents.select(Address::child(0, 0));
    ui.settle();
    EXPECT_EQ(titlesOf(ui.railTexts()), QStringList({"機能要件", "帳票", "月次", "日次", "通知", "子だけ", "空"}));
}

TEST(OutlineRail, AGroupWithOnlyChildGroupsListsChildRowsAndOpensNoPage) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    ui.rail().activate(ui.railRow(QStringLiteral("2 子だけ")));
    ui.settle();
    EXPECT_EQ(titlesOf(ui.railTexts()), QStringList({"機能要件", "子だけ", "第一", "第二", "空"}));
    EXPECT_EQ(ui.selection(), Address::group(1));
    EXPECT_TRUE(ui.column().breadcrumbBar()->text().endsWith(QStringLiteral(" 第一")));
    EXPECT_EQ(ui.column().openCard(), nullptr);
}

TEST(OutlineRail, RowClicksSelectAsTheRowKindSays) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    // A child row selects the child and opens its first item.
    ui.rail().activate(ui.railRow(QStringLiteral("帳票")));
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, 0, 0));
    ASSERT_NE(ui.page(), nullptr);
    EXPECT_EQ(ui.column().openCard()->bar()->content().title, QStringLiteral("月次"));
    // Its second item, then the selected child's row again: back to the first item.
    ui.rail().activate(ui.railTexts().indexOf(QRegularExpression(QStringLiteral(".* 日次"))));
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, 0, 1));
    ui.rail().activate(ui.railRow(QStringLiteral("帳票")));
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, 0, 0));
    // The selected group's row clears the child and the item, closing the page.
    ui.rail().activate(0);
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::group(0));
    EXPECT_EQ(ui.column().openCard(), nullptr);
    // An own item's row selects the group's own items and the item.
    ui.rail().activate(ui.railTexts().indexOf(QRegularExpression(QStringLiteral(".* 申請"))));
    ui.settle();
    EXPECT_EQ(ui.selection(), Address::item(0, std::nullopt, 1));
}

TEST(OutlineRail, EnterAndSpaceActLikeAClickOnTheCurrentRow) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    QListView* list = ui.rail().list();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        ui.documents.select(Address::group(0));
        ui.settle();
        list->setCurrentIndex(ui.rail().model()->index(ui.railRow(QStringLiteral("通知"))));
        QTest::keyClick(list, key);
        ui.settle();
        EXPECT_EQ(ui.selection(), Address::item(0, 1, 0)) << key;
    }
}

TEST(OutlineRail, RightClickSelectsTheRowThenRequestsTheMenuAtTheWindowPosition) {
    struct Case {
        QString row;
        MenuTarget target;
        Address at;  // selected, and the menu's record
    };
    const Case cases[] = {
        {QStringLiteral("1 機能要件"), MenuTarget::Group, Address::group(0)},
        {QStringLiteral("通知"), MenuTarget::ChildGroup, Address::child(0, 1)},
        {QStringLiteral("申請"), MenuTarget::Item, Address::item(0, std::nullopt, 1)},
    };
    for (const Case& c : cases) {
        LayoutUnderTest ui;
        ui.load(kDesign);
        auto rowOf = [&] {
            return c.row == QStringLiteral("申請") ? ui.railTexts().indexOf(QRegularExpression(QStringLiteral(".* 申請")))
                                                   : ui.railRow(c.row);
        };
        const int row = rowOf();
        ASSERT_GE(row, 0) << c.row.toStdString();
        QListView* list = ui.rail().list();
        const QRect clicked = list->visualRect(ui.rail().model()->index(row));
        const QPoint at = clicked.center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        ui.settle();
        EXPECT_EQ(ui.selection(), c.at) << c.row.toStdString();
        ASSERT_TRUE(ui.ui.state().contextMenu);
        const ContextMenuRequest& menu = *ui.ui.state().contextMenu;
        // Where the row stands once selected (a child's row moves up as the group's own items fold).
        const QRect now = list->visualRect(ui.rail().model()->index(rowOf()));
        const QPoint inWindow = list->viewport()->mapTo(list->window(), at - clicked.topLeft() + now.topLeft());
        EXPECT_EQ(menu, (ContextMenuRequest{inWindow.x(), inWindow.y(), c.at})) << c.row.toStdString();
        EXPECT_EQ(menu.target(), c.target);
    }
}

TEST(OutlineRail, ARightClickThatMovesItsRowOpensTheMenuWhereTheRowNowStands) {
    // Group 0 is open; selecting another group folds it, so the rows below it move up.
    struct Case {
        QString row;
        Address at;
    };
    const Case cases[] = {
        {QStringLiteral("2 子だけ"), Address::group(1)},
        {QStringLiteral("3 空"), Address::group(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        LayoutUnderTest ui;
        ui.load(kDesign);
        QListView* list = ui.rail().list();
        const int before = ui.railRow(c.row);
        ASSERT_GE(before, 0);
        const QRect clicked = list->visualRect(ui.rail().model()->index(before));
        const QPoint at = clicked.topLeft() + QPoint(20, 9);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        ui.settle();
        EXPECT_EQ(ui.selection(), c.at);
        const int after = ui.railRow(c.row);
        ASSERT_LT(after, before) << "the row moved up";
        ASSERT_TRUE(ui.ui.state().contextMenu);
        const ContextMenuRequest& menu = *ui.ui.state().contextMenu;
        const QRect now = list->visualRect(ui.rail().model()->index(after));
        const QPoint expected = list->viewport()->mapTo(list->window(), now.topLeft() + QPoint(20, 9));
        EXPECT_EQ(menu, (ContextMenuRequest{expected.x(), expected.y(), c.at}));
    }
}

TEST(OutlineRail, ANewlySelectedGroupIsBroughtIntoSightButEditsLeaveTheRailAlone) {
    LayoutUnderTest ui;
    std::string groups = "[";
    for (int g = 0; g < 60; ++g)
        groups += std::string(g ? "," : "") + R"({"major_category": "G)" + std::to_string(g) +
                  R"(", "group_meta": {}, "items": [{"title": "x"}]})";
    ui.load(documentText("requirements_doc", groups + "]"));
    QListView* list = ui.rail().list();
    auto inSight = [&](int row) { return list->viewport()->rect().intersects(list->visualRect(list->model()->index(row, 0))); };
    ui.documents.select(Address::group(59));
    ui.settle();
    EXPECT_TRUE(inSight(59));

    // Scrolled away by the user, the rail stays put while the open group is edited.
    list->verticalScrollBar()->setValue(0);
    ui.documents.updateGroup(Address::group(59), json::Value::object({{json::Value("major_category"), json::Value("H")}}));
    ui.settle();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST(OutlineRail, TabStepsFromRowToRowAndLeavesAfterTheLast) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    ui.documents.select(Address::group(2));  // "空": no items, so the rail holds the three group rows only
    ui.settle();
    QListView* list = ui.rail().list();
    QApplication::setActiveWindow(&ui.window);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex().row(), 2);
    EXPECT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus());
    // Enter on a row reached by Tab acts as a click.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(ui.selection(), Address::group(1));
}

TEST(OutlineRail, ReviewHighlightNeedsEveryItemOkAndAReviewField) {
    LayoutUnderTest ui;
    ui.load(kDesign);
    auto tip = [&](const QString& row) {
        return ui.rail().model()->index(ui.railRow(row)).data(Qt::ToolTipRole).toString();
    };
    const QString ok = QStringLiteral("レビュー全件 OK");
    // "通知" holds a 保留, so the group with it is not reviewed; "帳票" is; groups without items never are.
    EXPECT_EQ(tip(QStringLiteral("帳票")), ok);
    EXPECT_EQ(tip(QStringLiteral("通知")), QString());
    EXPECT_EQ(tip(QStringLiteral("1 機能要件")), QString());
    EXPECT_EQ(tip(QStringLiteral("3 空")), QString());
    // Once the last item is OK, the whole group is.
    json::Value item = documentGroups(ui.documents.state().document())[0]["children"][1]["items"][0];
    ui.documents.select(Address::child(0, 1));
    ui.documents.updateItem(Address::item(0, 1, 0), item.set("review", "OK"));
    ui.settle();
    EXPECT_EQ(tip(QStringLiteral("1 機能要件")), ok);
    EXPECT_EQ(tip(QStringLiteral("通知")), ok);

    // The issue tracker has no review field: nothing is ever highlighted.
    ui.load(documentText("issue_tracker_simple", R"([{"major_category": "課題", "group_meta": {}, "items": [
        {"title": "x", "review": "OK", "result": "完了"}]}])"));
    EXPECT_EQ(ui.rail().model()->index(0).data(Qt::ToolTipRole).toString(), QString());
}

}  // namespace
}  // namespace quild::views::testing
