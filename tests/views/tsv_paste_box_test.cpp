// The paste box of the item page: it belongs to the item it was opened on, its text is kept as
// pasted, Tab types a TAB, " TSV貼付" brings an open box out of view back into view, and the box
// fits a narrow window.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "layout_fixture.h"
#include "views/tsv_paste_box.h"

namespace quild::views::testing {
namespace {

// Two items of a template with tables; the first one long enough that its paste box opens below
// the window's edge.
std::string twoItems() {
    std::string tables;
    for (int i = 0; i < 4; ++i) {
        if (i) tables += ", ";
        tables += R"({"table_no": "", "table_name": "t", "columns": [{"label": "A"}, {"label": "B"}],
            "rows": [["1", "2"], ["3", "4"], ["5", "6"], ["7", "8"]]})";
    }
    return documentText("requirements_doc", R"([{"major_category": "機能", "group_meta": {},
        "items": [{"title": "一", "tables": [)" + tables + R"(]}, {"title": "二"}]}])");
}

struct BoxUnderTest {
    LayoutUnderTest ui;

    BoxUnderTest() {
        ui.load(twoItems());
        open(0);
    }
    // The column places the grown page and scrolls only once the page has told it its new height.
    void settle() const {
        for (int i = 0; i < 6; ++i) ui.settle();
    }
    void open(std::size_t ii) {
        ui.documents.selectItem(ii);
        settle();
    }
    QPushButton* pasteButton() const {
        for (auto* b : ui.page()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral(" TSV貼付") && b->isVisibleTo(ui.page())) return b;
        return nullptr;
    }
    void pressPaste() {
        pasteButton()->click();
        settle();
    }
    TsvPasteBox* box() const { return ui.page()->pasteBox(); }
    bool boxShown() const { return box() && box()->isVisibleTo(ui.page()); }
    // Whether the whole box lies in the column's viewport.
    bool boxInView() const {
        QWidget* viewport = ui.column().viewport();
        const QRect at(box()->mapTo(viewport, QPoint()), box()->size());
        return viewport->rect().contains(at);
    }
    json::Value tables(std::size_t ii) const {
        return documentGroups(ui.documents.state().document())[0]["items"][ii]["tables"];
    }
};

TEST(TsvPasteBox, BelongsToTheItemItWasOpenedOn) {
    BoxUnderTest t;
    t.pressPaste();
    ASSERT_TRUE(t.boxShown());
    t.box()->textArea()->setPlainText(QStringLiteral("一の表\n1"));
    t.box()->headerOption()->setChecked(false);

    // Closing the item and opening it again finds the box as it was.
    t.ui.documents.select(Address::group(0));
    t.settle();
    t.open(0);
    EXPECT_TRUE(t.boxShown());
    EXPECT_EQ(t.box()->text(), QStringLiteral("一の表\n1"));

    // Moved below its neighbour, it is still the same item: the box stays with it.
    t.ui.documents.moveItem(Address::item(0, std::nullopt, 0), 1);
    t.open(1);
    EXPECT_TRUE(t.boxShown());
    EXPECT_EQ(t.box()->text(), QStringLiteral("一の表\n1"));
    t.ui.documents.moveItem(Address::item(0, std::nullopt, 1), -1);
    t.open(0);
    ASSERT_TRUE(t.boxShown());

    // Another item finds it closed, and opened there it is empty with both options on.
    t.open(1);
    EXPECT_FALSE(t.ui.page()->pasteBoxOpen());
    EXPECT_FALSE(t.boxShown());
    t.pressPaste();
    ASSERT_TRUE(t.boxShown());
    EXPECT_EQ(t.box()->text(), QString());
    EXPECT_TRUE(t.box()->headerOption()->isChecked());
    EXPECT_TRUE(t.box()->multilineOption()->isChecked());

    // Its table goes to the item it is open on.
    t.box()->textArea()->setPlainText(QStringLiteral("A\tB\n1\t2\n"));
    t.box()->addButton()->click();
    t.settle();
    EXPECT_EQ(t.tables(1).size(), 1u);
    EXPECT_EQ(t.tables(0).size(), 4u);
}

// A no-break space and the line and paragraph separators of a pasted cell stay the characters
// they are, into the table; CR LF ends a line as LF does.
TEST(TsvPasteBox, PastedTextKeepsSpecialSpacesAndSeparators) {
    BoxUnderTest t;
    t.pressPaste();
    const QString nbsp(QChar(0x00A0)), line(QChar(QChar::LineSeparator)), paragraph(QChar(QChar::ParagraphSeparator));
    QApplication::clipboard()->setText(QStringLiteral("見出し\t値\r\nA") + nbsp + "B\tx" + line + "y" + paragraph +
                                       "z\r\n");
    QPlainTextEdit* area = t.box()->textArea();
    area->setFocus();
    QTest::keyClicks(area, nbsp);
    area->paste();
    EXPECT_EQ(t.box()->text(), nbsp + "見出し\t値\nA" + nbsp + "B\tx" + line + "y" + paragraph + "z\n");
    t.box()->addButton()->click();
    t.settle();
    const json::Value tables = t.tables(0);
    ASSERT_EQ(tables.size(), 5u);
    EXPECT_EQ(tables[4]["columns"][0]["label"].str(), "\u00A0見出し");
    const json::Value& row = tables[4]["rows"][0];
    EXPECT_EQ(row[0].str(), "A\u00A0B");
    EXPECT_EQ(row[1].str(), "x\u2028y\u2029z");
}

// Tab types a TAB, so TSV can be typed by hand; Shift+Tab leads out.
TEST(TsvPasteBox, TabTypesATabAndShiftTabLeadsOut) {
    BoxUnderTest t;
    t.pressPaste();
    QPlainTextEdit* area = t.box()->textArea();
    area->setFocus();
    QTest::keyClicks(area, QStringLiteral("A"));
    QTest::keyClick(area, Qt::Key_Tab);
    QTest::keyClicks(area, QStringLiteral("B"));
    EXPECT_EQ(t.box()->text(), QStringLiteral("A\tB"));
    EXPECT_EQ(QApplication::focusWidget(), area);
    QTest::keyClick(area, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), area);
    EXPECT_EQ(t.box()->text(), QStringLiteral("A\tB"));
}

// " TSV貼付" shows the box it opens; pressed again while the box is out of view it brings the box
// back rather than closing it unseen; pressed while the box is in view it closes it.
TEST(TsvPasteBox, PasteButtonBringsAnOpenBoxIntoView) {
    BoxUnderTest t;
    t.pressPaste();
    ASSERT_TRUE(t.boxShown());
    EXPECT_TRUE(t.boxInView());

    t.ui.column().verticalScrollBar()->setValue(0);
    t.settle();
    ASSERT_FALSE(t.boxInView());
    t.pressPaste();
    EXPECT_TRUE(t.ui.page()->pasteBoxOpen());
    EXPECT_TRUE(t.boxInView());
    EXPECT_EQ(QApplication::focusWidget(), t.box()->textArea());

    t.pressPaste();
    EXPECT_FALSE(t.ui.page()->pasteBoxOpen());
}

// In a 900 px window every part of the box shows whole: the options' labels wrap, and the text
// area, the buttons and the hint stand one below the other.
TEST(TsvPasteBox, FitsANarrowWindow) {
    BoxUnderTest t;
    t.ui.window.resize(900, 600);
    t.settle();
    t.pressPaste();
    TsvPasteBox* box = t.box();
    ASSERT_TRUE(t.boxShown());
    for (QWidget* part : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!part->isVisibleTo(box)) continue;
        SCOPED_TRACE(part->objectName().toStdString() + " " + part->metaObject()->className());
        EXPECT_TRUE(box->contentsRect().contains(part->geometry()));
        if (auto* label = qobject_cast<QLabel*>(part)) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else {
            EXPECT_GE(part->width(), part->sizeHint().width());
        }
    }
    EXPECT_LT(box->textArea()->geometry().bottom(), box->addButton()->geometry().top());
    EXPECT_LT(box->textArea()->geometry().bottom(), box->closeButton()->geometry().top());
}

}  // namespace
}  // namespace quild::views::testing
