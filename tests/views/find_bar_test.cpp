// The find bar above the document column, driven with the keys a user presses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "layout_fixture.h"
#include "views/find_bar.h"
#include "views/item_page.h"
#include "views/table_grid.h"
#include "views/wrapped_text.h"

namespace quild::views::testing {
namespace {

// "pc" in a field of the first item, in a table cell of the second, and in an item of a child
// group that starts folded away in the rail; "ＰＣ" in full width in the group's information.
const std::string kDocument = documentText("requirements_doc", R"([
  {"major_category": "機能", "no_format": "category-seq", "group_meta": {"概要": "ＰＣ向け"},
   "items": [
     {"title": "打刻", "content": "一行目\n社員は PC から打刻する"},
     {"title": "休暇", "tables": [{"table_name": "種別", "columns": [{"label": "端末"}, {"label": "可否"}],
                                   "rows": [["スマホ", "可"], ["pc", "可"]]}]}],
   "children": [{"major_category": "帳票", "no_format": "category-seq", "group_meta": {},
                 "items": [{"title": "月次", "note": "Pc で出力"}]}]},
  {"major_category": "非機能", "no_format": "category-seq", "group_meta": {}, "items": [{"title": "性能"}]}])");

class FindUnderTest : public LayoutUnderTest {
public:
    FindUnderTest() {
        load(kDocument);
        QApplication::setActiveWindow(&window);
        settle();
    }
    FindBar& findBar() const { return *layout()->findBar(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
    }
    void find(const QString& text) {
        press(Qt::Key_F, Qt::ControlModifier);
        // Key clicks carry Latin letters; Japanese comes through the input method as a whole.
        bool latin = true;
        for (QChar c : text) latin = latin && c.unicode() < 0x80;
        if (latin) QTest::keyClicks(findBar().findField(), text);
        else findBar().findField()->insert(text);
        settle();
    }
    QString count() const { return findBar().countLabel()->text(); }
};

TEST(FindBar, CtrlFOpensTheBarAndTypingFindsEveryWidthAndCase) {
    FindUnderTest ui;
    EXPECT_FALSE(ui.findBar().isVisible());
    ui.find(QStringLiteral("pc"));
    ASSERT_TRUE(ui.findBar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), ui.findBar().findField());
    // The group's "ＰＣ", the first item's "PC", the cell "pc", the child group's "Pc".
    EXPECT_EQ(ui.count(), QStringLiteral("1 / 4"));
    EXPECT_EQ(ui.selection(), Selection(Address::group(0)));
    ui.findBar().caseBox()->setChecked(true);
    ui.settle();
    EXPECT_EQ(ui.count(), QStringLiteral("1 / 1"));
    ui.findBar().caseBox()->setChecked(false);
    ui.findBar().findField()->setText(QStringLiteral("見当たらない"));
    ui.settle();
    EXPECT_EQ(ui.count(), QStringLiteral("見つかりません"));
    EXPECT_FALSE(ui.findBar().replaceAllButton()->isEnabled());
}

TEST(FindBar, EnterAndF3GoOnShiftGoesBackEachHitOpenedAndMarked) {
    FindUnderTest ui;
    ui.find(QStringLiteral("pc"));
    ui.press(Qt::Key_Return);
    EXPECT_EQ(ui.count(), QStringLiteral("2 / 4"));
    EXPECT_EQ(ui.selection(), Selection(Address::item(0, std::nullopt, 0)));
    ASSERT_NE(ui.page(), nullptr);
    WrappedText* content = ui.page()->shownField("content");
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->hasMark());
    // The keyboard stays in the bar while the hits are opened.
    EXPECT_EQ(QApplication::focusWidget(), ui.findBar().findField());

    ui.press(Qt::Key_F3);
    EXPECT_EQ(ui.count(), QStringLiteral("3 / 4"));
    EXPECT_EQ(ui.selection(), Selection(Address::item(0, std::nullopt, 1)));
    ASSERT_NE(ui.page(), nullptr);
    ASSERT_EQ(ui.page()->tableGrids().size(), 1u);
    // The cell is selected, no editor opened in it: what is typed still goes to the bar.
    const QModelIndexList cells = ui.page()->tableGrids()[0]->view()->selectionModel()->selectedIndexes();
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(std::pair(cells[0].row(), cells[0].column()), std::pair(1, 0));
    EXPECT_EQ(QApplication::focusWidget(), ui.findBar().findField());

    // The child group's item, folded away in the rail, is opened all the same.
    ui.press(Qt::Key_Return);
    EXPECT_EQ(ui.count(), QStringLiteral("4 / 4"));
    EXPECT_EQ(ui.selection(), Selection(Address::item(0, 0, 0)));
    ASSERT_NE(ui.page(), nullptr);
    EXPECT_TRUE(ui.page()->shownField("note")->hasMark());

    ui.press(Qt::Key_Return);  // round to the first
    EXPECT_EQ(ui.count(), QStringLiteral("1 / 4"));
    ui.press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(ui.count(), QStringLiteral("4 / 4"));
    ui.press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(ui.count(), QStringLiteral("3 / 4"));
}

TEST(FindBar, EscapeClosesTheBarTakesTheMarkAwayAndGivesTheKeyboardBack) {
    FindUnderTest ui;
    ui.documents.select(Address::item(1, std::nullopt, 0));
    ui.settle();
    ItemBar* opened = ui.bar(QStringLiteral("性能"));
    ASSERT_NE(opened, nullptr);
    opened->setFocus(Qt::TabFocusReason);
    ui.find(QStringLiteral("打刻"));
    ui.press(Qt::Key_Return);
    ASSERT_NE(ui.page(), nullptr);
    EXPECT_TRUE(ui.page()->shownField("content")->hasMark());
    ui.press(Qt::Key_Escape);
    EXPECT_FALSE(ui.findBar().isVisible());
    EXPECT_FALSE(ui.page()->shownField("content")->hasMark());
    // The bar that had the keyboard is a pooled one; the keyboard comes back to where it was.
    EXPECT_EQ(QApplication::focusWidget(), opened);
}

TEST(FindBar, ReplaceOneThenAllEachOneStepAndUndoRestoresEverything) {
    FindUnderTest ui;
    const json::Value before = ui.documents.state().document();
    ui.press(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(ui.findBar().replaceShown());
    QTest::keyClicks(ui.findBar().findField(), QStringLiteral("pc"));
    ui.findBar().replaceField()->setText(QStringLiteral("端末"));
    ui.press(Qt::Key_Return);  // to the first item's "PC"
    ui.findBar().replaceButton()->click();
    ui.settle();
    EXPECT_EQ(ui.findBar().replacedLabel()->text(), QStringLiteral("1 件を置換しました"));
    EXPECT_EQ(ui.documents.state().document()["groups"][0]["items"][0]["content"].str(), "一行目\n社員は 端末 から打刻する");
    // The next hit is current: the table cell.
    EXPECT_EQ(ui.count(), QStringLiteral("2 / 3"));
    EXPECT_EQ(ui.documents.state().undoSteps, 1u);

    ui.findBar().replaceAllButton()->click();
    ui.settle();
    EXPECT_EQ(ui.findBar().replacedLabel()->text(), QStringLiteral("3 件を置換しました"));
    EXPECT_EQ(ui.count(), QStringLiteral("見つかりません"));
    EXPECT_EQ(ui.documents.state().undoSteps, 2u);
    ui.documents.undo();
    ui.documents.undo();
    ui.settle();
    EXPECT_TRUE(same(ui.documents.state().document(), before));
    // The bar searched the document as it is again.
    EXPECT_EQ(ui.count(), QStringLiteral("– / 4"));
}

}  // namespace
}  // namespace quild::views::testing
