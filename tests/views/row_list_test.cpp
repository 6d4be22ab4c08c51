// The shared row list under a small list of numbered cells between two rows of their own: widgets
// only for the rows in view and reused while scrolling, the keyboard focus kept by a row's key
// (scrolled out and back, on to another widget), Tab onto rows out of view, and a reveal request
// from a control inside a row.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "views/row_list.h"

namespace quild::views::testing {
namespace {

constexpr int kHeight = 20;
constexpr int kPitch = 25;
constexpr int kRowsTop = 40;
constexpr std::size_t kFirstKey = 0;  // an all-zero key is a key like any other

// A row's control, named by the last place of its key; a plain widget, so that no style sheet left
// by another test changes its height.
class Cell : public QWidget {
public:
    explicit Cell(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

private:
    QString text_;
};

// Rows of cells named by the last place of their key, a heading above and a tall panel below.
class NumberList : public RowList {
public:
    explicit NumberList(QWidget* parent) : RowList(parent) {
        setFocusPolicy(Qt::ClickFocus);
        heading = new QLabel(QStringLiteral("見出し"), viewport());
        panel = new QWidget(viewport());
        field = new QLineEdit(panel);
        field->setGeometry(0, 350, 100, 24);
    }

    // `count` rows keyed from `first`; `own`: the key of a row shown on the panel instead of a button.
    void showRows(std::size_t count, std::size_t first = kFirstKey) {
        std::vector<Run> runs;
        runs.push_back({.y = 0, .height = 30, .widget = heading});
        runs.push_back({.key = {0, 0, first}, .y = kRowsTop, .height = kHeight, .count = count, .pitch = kPitch});
        const int panelTop = kRowsTop + int(count) * kPitch;
        runs.push_back({.key = panelKey, .y = panelTop, .height = 400, .widget = panel});
        setRuns(std::move(runs), panelTop + 400);
        rebindAll();
        placeRows();
    }

    Cell* button(std::size_t key) const { return static_cast<Cell*>(shownWidget({0, 0, key})); }
    std::vector<QWidget*> shown() const { return shownWidgets(); }
    void scrollToY(int y) { verticalScrollBar()->setValue(y); }

    int made = 0;
    QLabel* heading = nullptr;
    QWidget* panel = nullptr;
    QLineEdit* field = nullptr;
    RowKey panelKey = kNoRowKey;

protected:
    QWidget* makeRowWidget(int) override {
        ++made;
        return new Cell(viewport());
    }
    void bindRow(QWidget* widget, const RowRef& row) override {
        static_cast<Cell*>(widget)->setText(QString::number(rowKey(row)[2]));
    }
    QWidget* focusTarget(QWidget* rowWidget) const override { return rowWidget == panel ? field : rowWidget; }
};

struct ListUnderTest {
    ListUnderTest() {
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new NumberList(&window);
        layout->addWidget(list);
        window.show();
        QApplication::setActiveWindow(&window);
        list->showRows(1000);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // Wholly within the viewport's height.
    bool inView(QWidget* w) const {
        const int top = w->mapTo(list->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + w->height() <= list->viewport()->height();
    }

    QWidget window;
    NumberList* list = nullptr;
};

TEST(RowList, OnlyRowsInViewHaveWidgetsEachShowingItsRowAndScrollingReusesThem) {
    ListUnderTest ui;
    const std::size_t perView = std::size_t(ui.list->viewport()->height() / kPitch) + 2;
    auto expectShownFrom = [&](std::size_t first) {
        const std::vector<QWidget*> shown = ui.list->shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_LE(shown.size(), perView);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(static_cast<Cell*>(shown[i])->text(), QString::number(kFirstKey + first + i));
            EXPECT_TRUE(shown[i]->isVisible());
        }
    };
    expectShownFrom(0);
    auto scrollThrough = [&] {
        for (int y = 0; y < 1000 * kPitch; y += 3 * kPitch) ui.list->scrollToY(y);
    };
    scrollThrough();
    const int made = ui.list->made;
    EXPECT_LE(std::size_t(made), perView);
    scrollThrough();
    EXPECT_EQ(ui.list->made, made) << "widgets are made once and reused";
    // Row 498 ends 10 pixels below the top of the view there (kRowsTop + 498 * kPitch + kHeight).
    ui.list->scrollToY(500 * kPitch);
    expectShownFrom(498);
}

TEST(RowList, AFocusedRowScrolledOutLeavesTheFocusWithTheListAndTakesItBack) {
    ListUnderTest ui;
    ui.list->button(kFirstKey + 2)->setFocus(Qt::TabFocusReason);
    ui.list->scrollToY(300 * kPitch);
    EXPECT_EQ(ui.list->button(kFirstKey + 2), nullptr);
    EXPECT_EQ(ui.focus(), ui.list);
    ui.list->scrollToY(0);
    ASSERT_NE(ui.list->button(kFirstKey + 2), nullptr);
    EXPECT_EQ(ui.focus(), ui.list->button(kFirstKey + 2));
}

TEST(RowList, TheFocusFollowsItsKeyWhenTheRowsAreGivenAgain) {
    ListUnderTest ui;
    ui.list->button(kFirstKey + 3)->setFocus(Qt::TabFocusReason);
    // The same key one row higher, likely on another widget.
    ui.list->showRows(1000, kFirstKey + 1);
    auto* focused = dynamic_cast<Cell*>(ui.focus());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(), QString::number(kFirstKey + 3));
    // The key now shown by a row of its own: its control takes the focus.
    ui.list->panelKey = {0, 0, kFirstKey + 3};
    ui.list->showRows(2, kFirstKey);
    EXPECT_EQ(ui.focus(), ui.list->field);
}

TEST(RowList, TabAndShiftTabWalkOntoRowsOutOfViewAndBringThemIn) {
    ListUnderTest ui;
    std::vector<QWidget*> shown = ui.list->shown();
    Cell* last = nullptr;
    for (QWidget* w : shown)
        if (ui.inView(w)) last = static_cast<Cell*>(w);
    ASSERT_NE(last, nullptr);
    const std::size_t key = last->text().toULongLong();
    last->setFocus(Qt::TabFocusReason);
    for (std::size_t next = key + 1; next < key + 4; ++next) {
        QTest::keyClick(ui.focus(), Qt::Key_Tab);
        ASSERT_EQ(ui.focus(), ui.list->button(next)) << next;
        EXPECT_TRUE(ui.inView(ui.list->button(next)));
    }
    // Back from row 420 at the top of the view: the row before it, out of view, is scrolled in.
    ui.list->scrollToY(kRowsTop + 420 * kPitch);
    ASSERT_EQ(ui.list->button(kFirstKey + 419), nullptr);
    ASSERT_NE(ui.list->button(kFirstKey + 420), nullptr);
    ui.list->button(kFirstKey + 420)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui.focus(), Qt::Key_Backtab);
    ASSERT_NE(ui.list->button(kFirstKey + 419), nullptr);
    EXPECT_EQ(ui.focus(), ui.list->button(kFirstKey + 419));
    EXPECT_TRUE(ui.inView(ui.list->button(kFirstKey + 419)));
}

TEST(RowList, ARevealRequestFromInsideARowScrollsTheLeastThatShowsIt) {
    ListUnderTest ui;
    ui.list->showRows(3);
    ASSERT_FALSE(ui.inView(ui.list->field));
    requestReveal(ui.list->field, ui.list->field->rect());
    EXPECT_TRUE(ui.inView(ui.list->field));
    // Its bottom edge at the view's bottom: no further than needed.
    const QPoint at = ui.list->field->mapTo(ui.list->viewport(), QPoint(0, ui.list->field->height()));
    EXPECT_EQ(at.y(), ui.list->viewport()->height());
}

}  // namespace
}  // namespace quild::views::testing
