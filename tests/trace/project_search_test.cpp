// The project search: Ctrl+Shift+F from the document, one row per hit across the documents, and the
// jump to a hit's record in its document.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "project_fixture.h"
#include "trace/project_search_view.h"

namespace quild::trace::testing {
namespace {

// "打刻" in a requirement, in a basic-design record's table cell, in an issue's title; "ＰＣ" in full
// width in a detail record.
const std::string kProject =
    slotEntry("requirements", "requirements_doc", R"([{"title": "出退勤の打刻", "content": "PC から"}, {"title": "休暇"}])") +
    "," +
    slotEntry("basic_design", "basic_design",
              R"([{"item_name": "勤怠画面", "tables": [{"table_name": "操作", "columns": [{"label": "名前"}],
                                                       "rows": [["一覧"], ["打刻ボタン"]]}]}])") +
    "," + slotEntry("detail_design", "detail_design", R"([{"item_name": "ＰＣ版"}])") + "," +
    slotEntry("issue_tracker", "issue_tracker_simple", R"([{"title": "打刻漏れ"}])");

// Loads the four-document project and makes the window active, so key presses reach its shortcuts.
class SearchUnderTest : public ProjectUnderTest {
public:
    SearchUnderTest() {
        loadProject(kProject);
        QApplication::setActiveWindow(&window);
        settle();
    }
    // Null whenever the window body is not the search view, which is how the tests check that the
    // panel has closed.
    ProjectSearchView* panel() const { return dynamic_cast<ProjectSearchView*>(root->body()); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to whichever widget has focus, falling back to the window, so they reach the
        // field or the hit row that holds focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
    }
};

// 打刻 appears in the requirement's title, in row 2 of the basic design table and in the issue's
// title; "PC から" does not contain it. That gives 3 rows, in document order.
TEST(ProjectSearch, CtrlShiftFOpensThePanelWithOneRowPerHitAcrossTheDocuments) {
    SearchUnderTest ui;
    ui.press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ProjectSearchView* panel = ui.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), panel->field());
    panel->field()->setText(QStringLiteral("打刻"));
    ui.settle();
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("3 件"));
    const auto rows = panel->visibleRows();
    ASSERT_EQ(rows.size(), 3u);
    const SearchRowText first = rows[0]->text();
    EXPECT_EQ(first.document, QStringLiteral("要件定義"));
    EXPECT_EQ(first.number, QStringLiteral("1-1"));
    EXPECT_EQ(first.label, QStringLiteral("出退勤の打刻"));
    EXPECT_EQ(first.field, QStringLiteral("要件名"));
    // markStart and markLength pick the matched text out of the shown line.
    EXPECT_EQ(first.line.mid(first.markStart, first.markLength), QStringLiteral("打刻"));
    const SearchRowText cell = rows[1]->text();
    EXPECT_EQ(cell.document, QStringLiteral("基本設計"));
    // The field names table 1-1, its second row and its column 名前.
    EXPECT_EQ(cell.field, QStringLiteral("表1-1 2行目「名前」"));
    EXPECT_EQ(cell.line, QStringLiteral("打刻ボタン"));
    EXPECT_EQ(rows[2]->text().document, QStringLiteral("課題管理表"));

    // Width-insensitive as the find bar is.
    panel->field()->setText(QStringLiteral("pc"));
    ui.settle();
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("2 件"));
    panel->caseBox()->setChecked(true);
    ui.settle();
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("0 件"));
}

TEST(ProjectSearch, AClickOnARowOpensTheRecordInItsDocumentAndClosesThePanel) {
    SearchUnderTest ui;
    ui.ui.setSearchViewOpen(true);
    ui.settle();
    ProjectSearchView* panel = ui.panel();
    ASSERT_NE(panel, nullptr);
    panel->field()->setText(QStringLiteral("打刻"));
    ui.settle();
    const auto rows = panel->visibleRows();
    ASSERT_EQ(rows.size(), 3u);
    // rows[1] is the basic design cell hit. Its record is item 0 of group 0, and opening it also
    // closes the panel.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ui.settle();
    EXPECT_EQ(ui.panel(), nullptr);
    EXPECT_FALSE(ui.ui.state().searchViewOpen);
    EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    EXPECT_EQ(ui.selection(), Selection(Address::item(0, std::nullopt, 0)));
    ASSERT_NE(ui.layout(), nullptr);
}

TEST(ProjectSearch, KeysWalkTheRowsEnterOpensEscapeCloses) {
    SearchUnderTest ui;
    ui.ui.setSearchViewOpen(true);
    ui.settle();
    ui.panel()->field()->setText(QStringLiteral("打刻"));
    ui.settle();
    // From the field, the first Down focuses row 0 and the second row 1, the basic design hit. A
    // third moves to the issue row, which Enter opens.
    ui.press(Qt::Key_Down);
    ui.press(Qt::Key_Down);
    auto* focused = qobject_cast<SearchHitRow*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text().document, QStringLiteral("基本設計"));
    ui.press(Qt::Key_Down);
    ui.press(Qt::Key_Return);
    EXPECT_EQ(ui.activeSlot(), SlotKey::IssueTracker);
    EXPECT_EQ(ui.panel(), nullptr);

    ui.ui.setSearchViewOpen(true);
    ui.settle();
    ASSERT_NE(ui.panel(), nullptr);
    // Escape closes the panel and leaves the active document as it was.
    ui.press(Qt::Key_Escape);
    EXPECT_EQ(ui.panel(), nullptr);
    EXPECT_EQ(ui.activeSlot(), SlotKey::IssueTracker);
}

}  // namespace
}  // namespace quild::trace::testing
