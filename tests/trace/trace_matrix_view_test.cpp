// The trace matrix view over a loaded project: opened from the header, its rows and coverage, the
// filters, a click that opens a record, Escape, and the two exports through the scripted platform.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "appearance/mark_styles.h"
#include "appearance/qt_theme.h"
#include "shell/views/excel_export_action.h"
#include "shell/views/header_bar.h"
#include "trace/trace_matrix_view.h"
#include "trace_fixture.h"

namespace quild::trace::testing {
namespace {

using shell::views::BodyKind;
using shell::views::HeaderAction;

// r1 ← b1, b2; b1 ← d1; b2 ← d2; d3 links to b2; r2 and b3 have nothing downstream; x1 names a
// record that is gone and nothing reaches it.
std::string project() {
    // Each document is a single group, so d2 is the detail design's second record at
    // Address::item(0, std::nullopt, 1), which the cell test expects to be selected.
    return projectText(
        {{"requirements", documentText("requirements_doc", {{"r1", "ログイン機能"}, {"r2", "帳票"}})},
         {"basic_design",
          documentText("basic_design", {{"b1", "認証方式", {"r1"}}, {"b2", "画面", {"r1"}}, {"b3", "孤立設計"}})},
         {"detail_design", documentText("detail_design", {{"d1", "認証API", {"b1"}},
                                                          {"d2", "画面部品", {"b2"}},
                                                          {"d3", "監査", {"b2"}},
                                                          {"x1", "迷子", {"gone"}}})}});
}

class Matrix : public ::testing::Test {
protected:
    // Every test starts with the matrix open over the loaded project; view() is null when the body
    // is anything else.
    void SetUp() override {
        ui.loadProject(project());
        ui.click(HeaderAction::TraceMatrix);
        ASSERT_NE(view(), nullptr);
    }
    TraceMatrixView* view() const { return dynamic_cast<TraceMatrixView*>(ui.root->body()); }

    // Each shown row as its three cells' titles ("" for an empty cell), joined by "|".
    QStringList shownRows() const {
        QStringList out;
        for (std::size_t i = 0; i < view()->shownRows().size(); ++i) {
            QStringList cells;
            for (std::size_t c = 0; c < kMatrixColumns; ++c) {
                // shownRows holds indices into the matrix rows. Each cell holds a record index, or
                // kEmpty for an empty column.
                const std::uint32_t record = view()->matrix()->rows()[view()->shownRows()[i]].cells[c];
                cells << (record == MatrixRow::kEmpty ? QString() : qs(view()->matrix()->record(record).label));
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    void choose(MatrixFilter filter) {
        // Filters are set by clicking their chip, as the user does.
        view()->filterChip(filter)->click();
        ui.settle();
    }
    QPushButton* visibleCell(const QString& title, std::size_t column) const {
        for (MatrixRowWidget* row : view()->visibleRows())
            if (row->cell(column)->text().contains(title)) return row->cell(column);
        return nullptr;
    }

    TraceUnderTest ui;
    // Export targets are written under this temporary folder.
    shell::testing::TempFolder folder;
};

TEST_F(Matrix, OpensFromTheHeaderOnlyInAProject) {
    EXPECT_EQ(ui.root->bodyKind(), std::optional<BodyKind>(BodyKind::TraceMatrix));
    EXPECT_TRUE(ui.root->header()->traceButton()->isVisible());
    EXPECT_TRUE(ui.root->header()->menuAction(HeaderAction::TraceMatrix)->isEnabled());

    // A second shell holding a single document rather than a project: the trace button is hidden,
    // and the matrix action leaves the body on the document.
    TraceUnderTest single;
    single.newDocument("work_procedure");
    EXPECT_FALSE(single.root->header()->traceButton()->isVisible());
    single.click(HeaderAction::TraceMatrix);
    EXPECT_EQ(single.root->bodyKind(), std::optional<BodyKind>(BodyKind::Document));
}

TEST_F(Matrix, ShowsEveryChainAndTheCoverage) {
    // Chains from requirements come first. After them come r2 with nothing downstream, b3 alone in
    // the middle column, and x1 alone in the detail column because its link names no record.
    EXPECT_EQ(shownRows(), (QStringList{"ログイン機能|認証方式|認証API", "ログイン機能|画面|画面部品",
                                        "ログイン機能|画面|監査", "帳票||", "|孤立設計|", "||迷子"}));
    // Every row shown has its widget: the list is short enough to be in view whole.
    ASSERT_EQ(view()->visibleRows().size(), view()->shownRows().size());
    // The last row is x1's: its empty requirements cell shows a dash and is disabled.
    const MatrixRowWidget* last = view()->visibleRows().back();
    EXPECT_EQ(last->cell(0)->text(), QStringLiteral("—"));
    EXPECT_FALSE(last->cell(0)->isEnabled());
    EXPECT_TRUE(last->cell(2)->text().contains(QStringLiteral("迷子")));

    QStringList lines;
    for (const QLabel* label : view()->coverageLabels()) lines << label->text();
    // r1 has basic designs and r2 none: 1/2. b1 and b2 of three have a requirement and a detail:
    // 2/3, shown as 66%, so the percentage is truncated. d1, d2 and d3 of four reach a basic
    // design, x1 does not: 3/4.
    EXPECT_EQ(lines, (QStringList{"要件定義: 基本設計あり 1 / 2（50%）", "基本設計: 要件あり 2 / 3（66%）",
                                  "基本設計: 詳細設計あり 2 / 3（66%）", "詳細設計: 基本設計あり 3 / 4（75%）"}));
    // Four bars in label order; the last one, detail design, reads 3 of 4.
    ASSERT_EQ(view()->coverageBars().size(), 4u);
    EXPECT_EQ(view()->coverageBars()[3]->value(), 3);
    EXPECT_EQ(view()->coverageBars()[3]->maximum(), 4);
}

TEST_F(Matrix, FiltersKeepTheirRows) {
    struct Case {
        MatrixFilter filter;
        QString text;
        QStringList rows;
    };
    // Each case sets its chip and then its text. No row is suspect in a freshly loaded project.
    // Text narrows the chip's rows to those holding it, and text found nowhere leaves none.
    const Case cases[] = {
        {MatrixFilter::NoDownstream, {}, {"帳票||", "|孤立設計|"}},
        {MatrixFilter::NoUpstream, {}, {"|孤立設計|", "||迷子"}},
        {MatrixFilter::BrokenLink, {}, {"||迷子"}},
        {MatrixFilter::Suspect, {}, {}},
        {MatrixFilter::All, QStringLiteral("画面"), {"ログイン機能|画面|画面部品", "ログイン機能|画面|監査"}},
        {MatrixFilter::NoUpstream, QStringLiteral("迷子"), {"||迷子"}},
        {MatrixFilter::All, QStringLiteral("どこにもない"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        SCOPED_TRACE(c.text.toStdString());
        choose(c.filter);
        view()->filterField()->setText(c.text);
        ui.settle();
        EXPECT_EQ(shownRows(), c.rows);
        // The widget count follows the shown rows, so no widget is left over from the previous
        // filter.
        EXPECT_EQ(view()->visibleRows().size(), std::size_t(c.rows.size()));
    }
}

TEST(MatrixCell, AClickSpaceOrEnterOpensItsRecordAndCloses) {
    struct Case {
        const char* name;
        std::function<void(QPushButton*)> press;
    };
    const Case cases[] = {
        {"click", [](QPushButton* cell) { QTest::mouseClick(cell, Qt::LeftButton); }},
        {"Space", [](QPushButton* cell) { QTest::keyClick(cell, Qt::Key_Space); }},
        {"Enter", [](QPushButton* cell) { QTest::keyClick(cell, Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shell per case, because opening a record closes the matrix.
        TraceUnderTest ui;
        // The window is made active so focus and key events reach the cell offscreen.
        QApplication::setActiveWindow(&ui.window);
        ui.loadProject(project());
        ui.click(HeaderAction::TraceMatrix);
        auto* view = dynamic_cast<TraceMatrixView*>(ui.root->body());
        ASSERT_NE(view, nullptr);
        QPushButton* cell = nullptr;
        // The detail-design cell of d2's row.
        for (MatrixRowWidget* row : view->visibleRows())
            if (row->cell(2)->text().contains(QStringLiteral("画面部品"))) cell = row->cell(2);
        ASSERT_NE(cell, nullptr);
        cell->setFocus(Qt::TabFocusReason);
        c.press(cell);
        ui.settle();
        EXPECT_EQ(ui.root->bodyKind(), std::optional<BodyKind>(BodyKind::Document));
        EXPECT_FALSE(ui.ui.state().matrixViewOpen);
        EXPECT_EQ(ui.documents.state().activeSlot(), std::optional<SlotKey>(SlotKey::DetailDesign));
        // The detail design becomes active with d2 selected, and the matrix is closed.
        EXPECT_EQ(ui.documents.state().selection, Selection(Address::item(0, std::nullopt, 1)));
    }
}

// The review mark stands in the badge of its class at the cell's right end, as the item bars and
// the incomplete list show it; the label is the number and title alone, and the button still
// reads out the whole cell.
TEST(MatrixCell, ShowsTheReviewMarkAsTheBadgeOfItsClass) {
    std::string text = project();
    // Inserts a review field just after the first occurrence of the title's JSON pair; the title
    // must be in the text, because std::string::replace throws at npos.
    auto review = [&text](const std::string& title, const std::string& mark) {
        const std::string at = "\"title\": " + quoted(title);
        text.replace(text.find(at), at.size(), at + ", \"review\": " + quoted(mark));
    };
    review("ログイン機能", "OK");
    review("認証API", "保留");
    TraceUnderTest ui;
    ui.loadProject(text);
    ui.click(HeaderAction::TraceMatrix);
    auto* view = dynamic_cast<TraceMatrixView*>(ui.root->body());
    ASSERT_NE(view, nullptr);
    // The theme's colours, used to compute the fill the badge should be painted with.
    const appearance::ColorSet colors = views::viewLook(ui.appearance.state()).view;

    struct Case {
        QString title;
        std::size_t column;
        QString mark;
        MarkClass markClass;
    };
    const Case cases[] = {
        {QStringLiteral("ログイン機能"), 0, QStringLiteral("OK"), MarkClass::Done},
        {QStringLiteral("認証API"), 2, QStringLiteral("保留"), MarkClass::Hold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        MatrixCell* cell = nullptr;
        for (MatrixRowWidget* row : view->visibleRows())
            if (row->cell(c.column)->content().label.contains(c.title)) cell = row->cell(c.column);
        ASSERT_NE(cell, nullptr);
        // The mark appears only as the one badge, not in the label, while the button text adds two
        // spaces and the mark to the label so it is read out whole.
        EXPECT_FALSE(cell->content().label.contains(c.mark));
        EXPECT_EQ(cell->content().badges, (std::vector<views::BarBadge>{{c.mark, c.markClass}}));
        EXPECT_EQ(cell->text(), cell->content().label + QStringLiteral("  ") + c.mark);

        // Painted as a pill: the badge's own fill stands just inside its left end.
        const QImage shot = cell->grab().toImage();
        // The expected left edge of the badge: the cell width less 8 less the badge's own width.
        // The pixel 4 to the right of it, at mid height, must be the badge class's fill.
        const int badgeLeft = cell->width() - 8 - views::badgeWidth(c.mark);
        const QColor fill = appearance::toQColor(appearance::badgeStyle(c.markClass, colors).background);
        EXPECT_EQ(shot.pixelColor(badgeLeft + 4, cell->height() / 2).rgb(), fill.rgb());
    }
}

TEST(MatrixKeyboard, OpensAtTheTextFilterAndAChipClickedKeepsTheFocus) {
    TraceUnderTest ui;
    QApplication::setActiveWindow(&ui.window);
    ui.loadProject(project());
    ui.click(HeaderAction::TraceMatrix);
    auto* view = dynamic_cast<TraceMatrixView*>(ui.root->body());
    ASSERT_NE(view, nullptr);
    // Opening the matrix puts the focus on the text filter.
    EXPECT_EQ(QApplication::focusWidget(), view->filterField());
    // Typed as a committed input, as an input method gives it.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("監査"));
    QApplication::sendEvent(QApplication::focusWidget(), &typed);
    ui.settle();
    EXPECT_EQ(view->shownRows().size(), 1u);

    QPushButton* chip = view->filterChip(MatrixFilter::NoUpstream);
    QTest::mouseClick(chip, Qt::LeftButton);
    ui.settle();
    EXPECT_TRUE(chip->isChecked());
    // The clicked chip both checks and takes the focus.
    EXPECT_EQ(QApplication::focusWidget(), chip);
    // Escape closes from wherever the keyboard is in the matrix.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ui.settle();
    EXPECT_FALSE(ui.ui.state().matrixViewOpen);
}

TEST_F(Matrix, TheColumnHeadsStandOverTheirCellsWhenTheRowsScroll) {
    // At 720 every row fits; at 420 the rows must scroll.
    for (const int height : {720, 420}) {
        SCOPED_TRACE(height);
        ui.window.resize(1100, height);
        ui.settle();
        ui.settle();
        const bool scrolls = view()->verticalScrollBar()->isVisible();
        EXPECT_EQ(scrolls, height < 720);
        std::vector<QLabel*> heads;
        // Visible column heads sorted left to right, so heads[c] pairs with column c.
        for (QLabel* label : view()->findChildren<QLabel*>(QStringLiteral("sectionLabel")))
            if (label->isVisible()) heads.push_back(label);
        ASSERT_EQ(heads.size(), kMatrixColumns);
        std::sort(heads.begin(), heads.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
        const MatrixRowWidget* row = view()->visibleRows().front();
        for (std::size_t c = 0; c < kMatrixColumns; ++c) {
            // Cell and head are both mapped into view coordinates, so their edges compare even
            // when the scroll bar narrows the rows.
            const QRect cell(row->cell(c)->mapTo(view(), QPoint(0, 0)), row->cell(c)->size());
            const QRect head(heads[c]->mapTo(view(), QPoint(0, 0)), heads[c]->size());
            EXPECT_EQ(head.left(), cell.left()) << c;
            EXPECT_EQ(head.right(), cell.right()) << c;
        }
    }
}

TEST_F(Matrix, EscapeCloses) {
    // Escape is sent to the window itself rather than to a widget inside the matrix.
    QTest::keyClick(&ui.window, Qt::Key_Escape);
    ui.settle();
    EXPECT_EQ(ui.root->bodyKind(), std::optional<BodyKind>(BodyKind::Document));
    EXPECT_FALSE(ui.ui.state().matrixViewOpen);
}

TEST_F(Matrix, FollowsTheProjectWhileOpen) {
    // The basic-design record with no requirement goes; the matrix follows at once.
    ui.documents.selectActiveSlot(SlotKey::BasicDesign);
    ui.documents.removeItem(Address::item(0, std::nullopt, 2));
    ui.settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(shownRows(), (QStringList{"ログイン機能|認証方式|認証API", "ログイン機能|画面|画面部品",
                                        "ログイン機能|画面|監査", "帳票||", "||迷子"}));
    EXPECT_EQ(view()->visibleRows().size(), 5u);
    // With b3 gone, both remaining basic designs have a requirement: 2/2.
    EXPECT_EQ(view()->coverageLabels()[1]->text(), QStringLiteral("基本設計: 要件あり 2 / 2（100%）"));
}

TEST_F(Matrix, ExportsTheShownRows) {
    // Only the b3 and x1 rows are kept, so they alone are exported.
    choose(MatrixFilter::NoUpstream);
    // Each queued answer answers the next save dialog with this path.
    ui.native.saveAnswers.push_back(folder / "matrix.xlsx");
    view()->excelButton()->click();
    ui.settle();
    const std::optional<std::string> workbook = folder.read("matrix.xlsx");
    ASSERT_TRUE(workbook);
    // An xlsx workbook is a ZIP archive, so it starts with "PK".
    EXPECT_EQ(workbook->substr(0, 2), "PK");
    ASSERT_FALSE(ui.native.messages.empty());
    EXPECT_EQ(ui.native.messages.back(), std::string(shell::views::kExcelExportSucceeded) + (folder / "matrix.xlsx"));

    ui.native.saveAnswers.push_back(folder / "matrix.csv");
    view()->csvButton()->click();
    ui.settle();
    const std::optional<std::string> csv = folder.read("matrix.csv");
    ASSERT_TRUE(csv);
    // The CSV starts with the UTF-8 byte order mark.
    EXPECT_EQ(csv->substr(0, 3), "\xEF\xBB\xBF");
    // The header and the two rows the filter keeps.
    EXPECT_NE(csv->find("孤立設計"), std::string::npos);
    EXPECT_NE(csv->find("迷子"), std::string::npos);
    EXPECT_EQ(csv->find("ログイン機能"), std::string::npos);
    // Three newlines: the header and the two filtered rows, each ending in one.
    EXPECT_EQ(std::count(csv->begin(), csv->end(), '\n'), 3);
    EXPECT_EQ(ui.native.messages.back(), "CSV 出力に成功しました:\n" + (folder / "matrix.csv"));
}

TEST_F(Matrix, AnExportThatCannotWriteSaysSoAndWritesNothing) {
    struct Case {
        QPushButton* (TraceMatrixView::*button)() const;
        std::string name, failed;
    };
    const Case cases[] = {
        {&TraceMatrixView::excelButton, "matrix.xlsx", std::string(shell::views::kExcelExportFailed)},
        {&TraceMatrixView::csvButton, "matrix.csv", "CSV 出力に失敗しました:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is in a folder that does not exist, so the write fails.
        ui.native.saveAnswers.push_back(folder / ("missing/" + c.name));
        (view()->*c.button)()->click();
        ui.settle();
        ASSERT_FALSE(ui.native.messages.empty());
        // rfind with position 0 returning 0 means the message begins with the failure prefix.
        EXPECT_EQ(ui.native.messages.back().rfind(c.failed, 0), 0u) << ui.native.messages.back();
        EXPECT_EQ(ui.native.messageKinds.back(), shell::MessageKind::Error);
        EXPECT_FALSE(folder.has("missing/" + c.name));
    }
    // A cancelled dialog writes nothing and says nothing.
    const std::size_t told = ui.native.messages.size();
    // An empty answer is a cancelled save dialog.
    ui.native.saveAnswers.push_back(std::nullopt);
    view()->csvButton()->click();
    ui.settle();
    // No message was added after the cancel.
    EXPECT_EQ(ui.native.messages.size(), told);
}

}  // namespace
}  // namespace quild::trace::testing
