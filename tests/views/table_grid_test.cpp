// The table grid on the item page: typing into cells (one merged step per cell, the editor kept
// across the commits), the heading and row buttons with their disabled rules, the column drag, the
// shape indicator, and the paste box.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "layout_fixture.h"
#include "core/json/write.h"
#include "core/table/table_ops.h"
#include "views/table_grid.h"
#include "views/tsv_paste_box.h"

namespace quild::views::testing {
namespace {

const std::string kGridDocument = documentText("requirements_doc", R"([{"major_category": "機能", "group_meta": {},
    "items": [{"title": "表の項目", "tables": [{"table_no": "", "table_name": "勤怠",
        "columns": [{"label": "A", "width_cm": 3, "align": "w"}, {"label": "B", "width_cm": 3, "align": "center"},
                    {"label": "C", "width_cm": 3, "align": "e"}],
        "rows": [["a1", "b1", "c1"], ["a2", "b2", "c2"]]}]}]}])");

struct GridUnderTest {
    LayoutUnderTest ui;

    GridUnderTest(const std::string& document = kGridDocument) {
        ui.load(document);
        ui.documents.selectItem(0);
        ui.settle();
    }
    TableGrid* grid() const {
        ItemPage* page = ui.page();
        return page && !page->tableGrids().empty() ? page->tableGrids()[0] : nullptr;
    }
    json::Value table() const {
        return documentGroups(ui.documents.state().document())[0]["items"][0]["tables"][0];
    }
    QStringList labels() const {
        QStringList out;
        for (const json::Value& c : tableColumns(table())) out << qs(c["label"].str());
        return out;
    }
    // Making a cell current opens its editor, as a click or a Tab would.
    QPlainTextEdit* openEditor(int row, int column) {
        QTableView* view = grid()->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, column));
        return openedEditor();
    }
    QPlainTextEdit* openedEditor() const {
        for (auto* e : grid()->view()->findChildren<QPlainTextEdit*>(QStringLiteral("cellEditor")))
            if (e->isVisible()) return e;
        return nullptr;
    }
    QPushButton* pageButton(const QString& text) const {
        for (auto* b : ui.page()->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(ui.page())) return b;
        return nullptr;
    }
};

TEST(TableGrid, TypingInACellIsOneStepAndKeepsTheEditor) {
    GridUnderTest t;
    ASSERT_NE(t.grid(), nullptr);
    const int builds = t.ui.page()->builds();
    TableGrid* grid = t.grid();
    QPlainTextEdit* editor = t.openEditor(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("b2"));
    QTest::keyClicks(editor, QStringLiteral("xy"));
    t.ui.settle();
    // Every keystroke is stored at once; the page and the grid stay, and so do the editor and its caret.
    EXPECT_EQ(cellText(t.table(), 1, 1), "b2xy");
    EXPECT_EQ(t.ui.page()->builds(), builds);
    EXPECT_EQ(t.grid(), grid);
    EXPECT_EQ(t.openedEditor(), editor);
    EXPECT_EQ(editor->textCursor().position(), 4);
    // Shift+Enter breaks the line; Enter ends the editing.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, QStringLiteral("z"));
    t.ui.settle();
    EXPECT_EQ(cellText(t.table(), 1, 1), "b2xy\nz");
    QPointer<QPlainTextEdit> ended(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    t.ui.settle();
    EXPECT_TRUE(!ended || !ended->isVisible());
    EXPECT_EQ(cellText(t.table(), 1, 1), "b2xy\nz");
    // The grown cell makes its row taller.
    EXPECT_GT(grid->view()->rowHeight(1), grid->view()->rowHeight(0));

    // All of that typing is one undo step; another cell is another step.
    QPlainTextEdit* other = t.openEditor(0, 0);
    ASSERT_NE(other, nullptr);
    QTest::keyClicks(other, QStringLiteral("!"));
    QTest::keyClick(other, Qt::Key_Return);
    t.ui.settle();
    EXPECT_EQ(cellText(t.table(), 0, 0), "a1!");
    t.ui.documents.undo();
    t.ui.settle();
    EXPECT_EQ(cellText(t.table(), 0, 0), "a1");
    EXPECT_EQ(cellText(t.table(), 1, 1), "b2xy\nz");
    t.ui.documents.undo();
    t.ui.settle();
    EXPECT_EQ(cellText(t.table(), 1, 1), "b2");
    EXPECT_FALSE(t.ui.documents.state().dirty());
    // Undo reaches the grid in place too.
    EXPECT_EQ(t.grid(), grid);
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("b2"));
}

TEST(TableGrid, ACellReachedByTheKeyboardIsScrolledIntoView) {
    std::string rows;
    for (int r = 0; r < 80; ++r) rows += (r ? ", " : "") + std::string(R"(["r)") + std::to_string(r) + R"(", "x"])";
    GridUnderTest t(documentText("requirements_doc", R"([{"major_category": "機能", "group_meta": {},
        "items": [{"title": "長い表", "tables": [{"table_no": "", "table_name": "長",
            "columns": [{"label": "A", "width_cm": 3, "align": "w"}, {"label": "B", "width_cm": 3, "align": "w"}],
            "rows": [)" + rows + "]}]}]}]"));
    ASSERT_NE(t.grid(), nullptr);
    QTableView* view = t.grid()->view();
    auto inView = [&](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        const QRect inColumn(view->viewport()->mapTo(t.ui.column().viewport(), cell.topLeft()), cell.size());
        return t.ui.column().viewport()->rect().contains(inColumn);
    };
    ASSERT_NE(t.openEditor(0, 1), nullptr);
    ASSERT_FALSE(inView(79));
    view->setCurrentIndex(view->model()->index(79, 1));  // where Tab from the row above lands
    t.ui.settle();
    EXPECT_TRUE(inView(79));
    view->setCurrentIndex(view->model()->index(0, 1));
    t.ui.settle();
    EXPECT_TRUE(inView(0));
}

TEST(TableGrid, HeadingButtonsAndTheirDisabledRules) {
    GridUnderTest t;
    auto headings = t.grid()->headings();
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_FALSE(headings[0]->leftButton()->isEnabled());
    EXPECT_TRUE(headings[0]->rightButton()->isEnabled());
    EXPECT_FALSE(headings[2]->rightButton()->isEnabled());
    EXPECT_EQ(headings[0]->leftButton()->accessibleName(), QStringLiteral("列を左へ"));
    EXPECT_EQ(headings[0]->leftButton()->toolTip(), QStringLiteral("左へ"));
    // The buttons show while focus is inside the heading.
    EXPECT_FALSE(headings[1]->buttonsShown());
    headings[1]->labelEditor()->setFocus();
    EXPECT_TRUE(headings[1]->buttonsShown());
    EXPECT_FALSE(headings[0]->buttonsShown());

    headings[0]->rightButton()->click();
    t.ui.settle();
    EXPECT_EQ(t.labels(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(cellText(t.table(), 0, 0), "b1");
    t.grid()->headings()[1]->alignButton()->click();  // A: "w" → "center"
    t.ui.settle();
    EXPECT_EQ(tableColumns(t.table())[1]["align"].str(), "center");
    t.grid()->headings()[2]->removeButton()->click();
    t.grid()->headings()[1]->removeButton()->click();
    t.ui.settle();
    EXPECT_EQ(t.labels(), QStringList({"B"}));
    // One column left: it cannot go.
    EXPECT_FALSE(t.grid()->headings()[0]->removeButton()->isEnabled());
    EXPECT_EQ(t.grid()->shapeText(), QStringLiteral(" 列数 1 = 各行 : OK"));

    // Renaming: Enter ends, leaving commits, the same text stores nothing.
    QLineEdit* label = t.grid()->headings()[0]->labelEditor();
    label->setFocus();
    label->setText(QStringLiteral("区分"));
    QTest::keyClick(label, Qt::Key_Return);
    t.ui.settle();
    EXPECT_EQ(t.labels(), QStringList({"区分"}));
    const json::Value before = t.ui.documents.state().document();
    label->setFocus();
    QTest::keyClick(label, Qt::Key_Return);
    t.ui.settle();
    EXPECT_TRUE(same(t.ui.documents.state().document(), before));
}

TEST(TableGrid, RowsAndColumnsFromTheToolLineAndTheRowButtons) {
    GridUnderTest t;
    TableGrid* grid = t.grid();
    const int builds = t.ui.page()->builds();
    grid->addRowButton()->click();
    t.ui.settle();
    ASSERT_EQ(tableRows(t.table()).size(), 3u);
    EXPECT_EQ(grid->view()->model()->rowCount(), 3);
    grid->addColumnButton()->click();
    t.ui.settle();
    EXPECT_EQ(t.labels(), QStringList({"A", "B", "C", "列4"}));
    EXPECT_EQ(grid->headings().size(), 4u);
    EXPECT_TRUE(isWellFormedTable(t.table()));
    // All of it shown in place.
    EXPECT_EQ(t.ui.page()->builds(), builds);
    EXPECT_EQ(t.grid(), grid);

    // "行を削除" shows for the hovered or focused row and removes it; never the last row.
    QTableView* view = grid->view();
    const int action = grid->model()->actionColumn();
    EXPECT_EQ(grid->model()->index(0, action).data(Qt::ToolTipRole).toString(), QStringLiteral("行を削除"));
    view->setFocus();
    view->setCurrentIndex(grid->model()->index(1, action));
    EXPECT_TRUE(grid->showsDeleteButton(1));
    EXPECT_FALSE(grid->showsDeleteButton(0));
    QTest::keyClick(view, Qt::Key_Space);
    t.ui.settle();
    EXPECT_EQ(tableRows(t.table()).size(), 2u);
    EXPECT_EQ(cellText(t.table(), 1, 0), "");
    grid->removeRow(1);
    t.ui.settle();
    EXPECT_EQ(tableRows(t.table()).size(), 1u);
    EXPECT_FALSE(grid->canRemoveRow());
    grid->removeRow(0);
    t.ui.settle();
    EXPECT_EQ(tableRows(t.table()).size(), 1u);
}

TEST(TableGrid, DraggingAHeadingMovesTheColumnWithTheDropMark) {
    GridUnderTest t;
    TableGrid* grid = t.grid();
    grid->dragStarted(0);
    grid->dragEntered(0);  // its own heading: no mark
    EXPECT_EQ(grid->dropMark(), -1);
    grid->dragEntered(1);
    EXPECT_EQ(grid->dropMark(), 1);
    grid->dragLeft(1);
    EXPECT_EQ(grid->dropMark(), -1);
    grid->dragEntered(2);
    grid->dragLeft(1);  // leaving another heading keeps the mark
    EXPECT_EQ(grid->dropMark(), 2);
    grid->dropped(2);
    t.ui.settle();
    EXPECT_EQ(t.labels(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(cellText(t.table(), 1, 2), "a2");
    EXPECT_EQ(grid->dragSource(), -1);
    EXPECT_EQ(grid->dropMark(), -1);
    // A cancelled drag changes nothing and leaves no mark.
    const json::Value before = t.table();
    grid->dragStarted(1);
    grid->dragEntered(0);
    grid->dragEnded();
    grid->dropped(0);
    t.ui.settle();
    EXPECT_TRUE(same(t.table(), before));
    EXPECT_EQ(grid->dropMark(), -1);
}

TEST(TableGrid, ShortRowsShowNgAndTheirMissingCellsEmpty) {
    GridUnderTest t(documentText("requirements_doc", R"([{"major_category": "g", "group_meta": {},
        "items": [{"title": "t", "tables": [{"table_no": "", "table_name": "x",
            "columns": [{"label": "A"}, {"label": "B"}], "rows": [["a"], ["c", "d", "hidden"]]}]}]}])"));
    TableGrid* grid = t.grid();
    EXPECT_EQ(grid->shapeText(), QStringLiteral(" 列数 2 = 各行 : NG"));
    EXPECT_EQ(grid->shapeVerdict()->property("verdict").toString(), QStringLiteral("ng"));
    EXPECT_EQ(grid->model()->columnCount(), 3);  // two columns and the row buttons
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QString());

    // Typing into the cell the short row lacks keeps the text: the row is filled up to the columns
    // in the same step, and the hidden surplus cell of the long row stays where it was.
    QPlainTextEdit* editor = t.openEditor(0, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("xy"));
    QTest::keyClick(editor, Qt::Key_Return);
    t.ui.settle();
    EXPECT_EQ(json::compactSortedText(t.table()["rows"]), R"([["a","xy"],["c","d","hidden"]])");
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("xy"));
    t.ui.documents.undo();
    t.ui.settle();
    EXPECT_EQ(json::compactSortedText(t.table()["rows"]), R"([["a"],["c","d","hidden"]])");
    EXPECT_FALSE(t.ui.documents.state().dirty());

    // A row that holds no list of cells takes no typing, and its cells say why.
    GridUnderTest odd(documentText("requirements_doc", R"([{"major_category": "g", "group_meta": {},
        "items": [{"title": "t", "tables": [{"table_no": "", "table_name": "x",
            "columns": [{"label": "A"}], "rows": [["a"], "no cells"]}]}]}])"));
    const QModelIndex closed = odd.grid()->model()->index(1, 0);
    EXPECT_FALSE(closed.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(closed.data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(odd.openEditor(1, 0), nullptr);
}

// Enter ends the editing and leaves the cell selected; Space then opens nothing; Escape puts the
// cell back as it was, with no step left behind.
TEST(TableGrid, EnterLeavesTheCellSelectedAndEscapeRestoresIt) {
    GridUnderTest t;
    TableGrid* grid = t.grid();
    QPlainTextEdit* editor = t.openEditor(0, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("q"));
    QTest::keyClick(editor, Qt::Key_Return);
    t.ui.settle();
    EXPECT_EQ(t.openedEditor(), nullptr);
    EXPECT_EQ(grid->view()->currentIndex(), grid->model()->index(0, 0));
    QTest::keyClick(grid->view(), Qt::Key_Space);
    t.ui.settle();
    EXPECT_EQ(t.openedEditor(), nullptr);
    EXPECT_EQ(cellText(t.table(), 0, 0), "q");

    // Escape after typing into another cell: the cell and the history are as before the editing.
    const std::size_t steps = t.ui.documents.state().undoSteps;
    editor = t.openEditor(1, 2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("zz"));
    t.ui.settle();
    EXPECT_EQ(cellText(t.table(), 1, 2), "c2zz");
    QTest::keyClick(editor, Qt::Key_Escape);
    t.ui.settle();
    EXPECT_EQ(t.openedEditor(), nullptr);
    EXPECT_EQ(cellText(t.table(), 1, 2), "c2");
    EXPECT_EQ(grid->model()->index(1, 2).data().toString(), QStringLiteral("c2"));
    EXPECT_EQ(t.ui.documents.state().undoSteps, steps);
    // The earlier editing of the first cell is still its own step.
    t.ui.documents.undo();
    t.ui.settle();
    EXPECT_EQ(cellText(t.table(), 0, 0), "a1");
    EXPECT_FALSE(t.ui.documents.state().dirty());
}

// A no-break space, a line separator and a paragraph separator stay the characters they are,
// typed around and pasted alike.
TEST(TableGrid, CellsKeepSpecialSpacesAndSeparatorsAsTheyAre) {
    const QString nbsp(QChar(0x00A0)), line(QChar(QChar::LineSeparator)), paragraph(QChar(QChar::ParagraphSeparator));
    GridUnderTest t;
    const Address at = Address::item(0, std::nullopt, 0);
    const QString stored = QStringLiteral("a") + nbsp + "b" + line + "c" + paragraph + "d\ne";
    t.ui.documents.updateTable(at, 0, setCell(t.table(), 0, 0, stored.toStdString()));
    t.ui.settle();
    QPlainTextEdit* editor = t.openEditor(0, 0);
    ASSERT_NE(editor, nullptr);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    t.ui.settle();
    EXPECT_EQ(qs(cellText(t.table(), 0, 0)), stored + "!");
    QApplication::clipboard()->setText(QStringLiteral("p") + nbsp + "q" + paragraph + "r" + line + "s");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    t.ui.settle();
    EXPECT_EQ(qs(cellText(t.table(), 0, 0)),
              stored + "!" + "p" + nbsp + "q" + paragraph + "r" + line + "s");
    // A line break typed after that is a line feed.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    t.ui.settle();
    EXPECT_TRUE(qs(cellText(t.table(), 0, 0)).endsWith(line + "s\n"));
}

TEST(TableGrid, PasteBoxAddsANamedTableOrSaysTheTextIsEmpty) {
    GridUnderTest t;
    QPushButton* toggle = t.pageButton(QStringLiteral(" TSV貼付"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Excel/WPS の範囲を貼り付けて表を追加"));
    toggle->click();
    t.ui.settle();
    TsvPasteBox* box = t.ui.page()->pasteBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisibleTo(t.ui.page()));
    EXPECT_TRUE(box->headerOption()->isChecked());
    EXPECT_TRUE(box->multilineOption()->isChecked());

    // Only line breaks and empty cells: the message, and the box stays with its text.
    box->textArea()->setPlainText(QStringLiteral("\t\r\n\t\n"));
    box->addButton()->click();
    t.ui.settle();
    ASSERT_FALSE(t.ui.native.messages.empty());
    EXPECT_EQ(t.ui.native.messages.back(), "貼り付けデータが空です。");
    EXPECT_EQ(documentGroups(t.ui.documents.state().document())[0]["items"][0]["tables"].size(), 1u);
    EXPECT_TRUE(t.ui.page()->pasteBoxOpen());

    // "閉じる" keeps the text and the options.
    box->textArea()->setPlainText(QStringLiteral("項目\t値\r\n\"a\tb\"\t2\r\n"));
    box->multilineOption()->setChecked(false);
    box->closeButton()->click();
    EXPECT_FALSE(box->isVisibleTo(t.ui.page()));
    t.pageButton(QStringLiteral(" TSV貼付"))->click();
    EXPECT_EQ(box->textArea()->toPlainText(), QStringLiteral("項目\t値\n\"a\tb\"\t2\n"));
    EXPECT_FALSE(box->multilineOption()->isChecked());

    box->addButton()->click();
    t.ui.settle();
    const json::Value tables = documentGroups(t.ui.documents.state().document())[0]["items"][0]["tables"];
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1]["table_name"].str(), "貼り付け表");
    EXPECT_EQ(tables[1]["columns"][1]["label"].str(), "値");
    EXPECT_EQ(cellText(tables[1], 0, 0), "a\tb");
    EXPECT_FALSE(tables[1]["table_no"].str().empty());  // numbered on the way in
    // The box closed with its text cleared; the new table has its grid.
    EXPECT_FALSE(t.ui.page()->pasteBoxOpen());
    EXPECT_TRUE(box->textArea()->toPlainText().isEmpty());
    EXPECT_EQ(t.ui.page()->tableGrids().size(), 2u);
}

TEST(TableGrid, AddTableButtonAddsTheBlankTable) {
    GridUnderTest t;
    t.pageButton(QStringLiteral(" 表を追加"))->click();
    t.ui.settle();
    const json::Value tables = documentGroups(t.ui.documents.state().document())[0]["items"][0]["tables"];
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1]["table_name"].str(), "新しい表");
    ASSERT_EQ(t.ui.page()->tableGrids().size(), 2u);
    EXPECT_EQ(t.ui.page()->tableGrids()[1]->shapeText(), QStringLiteral(" 列数 2 = 各行 : OK"));
}

}  // namespace
}  // namespace quild::views::testing
