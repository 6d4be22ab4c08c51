// The link editor driven with the mouse over a loaded project: what it shows for each pair, drags
// that link, clicks that unlink, and what it paints of a long pair.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "core/operations/operations.h"
#include "core/trace/link_edits.h"
#include "shell/views/header_bar.h"
#include "trace/link_canvas.h"
#include "trace/trace_view_parts.h"
#include "trace_fixture.h"

namespace quild::trace::testing {
namespace {

namespace geo = linkgeo;
using shell::views::HeaderAction;

// Requirements r1, r2; basic b1 → r1, b2 → r1 and r2; detail d1 → b1, d2 → r1 (a skeleton copy's
// link past the basic level).
const std::string kProject = projectText({
    {"requirements", documentText("requirements_doc", {{"r1", "ログイン"}, {"r2", "勤怠打刻"}})},
    {"basic_design", documentText("basic_design", {{"b1", "認証方式", {"r1"}}, {"b2", "画面", {"r1", "r2"}}})},
    {"detail_design", documentText("detail_design", {{"d1", "認証API", {"b1"}}, {"d2", "直結", {"r1"}}})},
    {"issue_tracker", documentText("issue_tracker_simple", {})},
});

// Looks the record up by rid across all documents of the stored project and returns its links as
// text. It reads what an edit wrote into the store, not what the canvas draws. An unknown rid
// gives an empty list.
std::vector<std::string> storedLinks(const TraceUnderTest& ui, const std::string& rid) {
    // The index is rebuilt on every call, so it reflects every edit, undo and redo made since the
    // previous call.
    const RecordIndex index = indexProjectRecords(ui.documents.state().project());
    const RecordRef* record = index.find(rid);
    if (!record) return {};
    return textLinks(*itemAt(ui.slotDocument(record->docKey), record->at));
}

// Each test starts with kProject loaded and the link editor opened on its first pair, requirements
// over basic design. In that pair upstream rows 0 and 1 are r1 and r2, and downstream rows 0 and 1
// are b1 and b2.
class LinkEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ui.loadProject(kProject);
        ui.click(HeaderAction::LinkEditor);
        // The helpers below dereference linkEditor() without checking it, so a failure here has to
        // stop the test.
        ASSERT_NE(ui.linkEditor(), nullptr);
    }
    LinkCanvas& canvas() { return *ui.linkEditor()->canvas(); }
    // Positions are written in the link geometry's content units and mapped through the canvas, so
    // they follow its scrolling and margin. toPoint rounds them to whole pixels.
    QPoint at(double x, double y) { return canvas().toViewport({x, y}).toPoint(); }
    // The dot of a row sits at its side's fixed port x and at the row's vertical centre.
    QPoint port(geo::Side side, std::size_t row) {
        return at(side == geo::Side::Upstream ? geo::kUpstreamPortX : geo::kDownstreamPortX, geo::rowCentre(row));
    }
    // Press, two moves and a release on the viewport, so the canvas receives pointer motion with
    // the button held between press and release.
    void drag(QPoint from, QPoint to) {
        QWidget* view = canvas().viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        // Settling lets the store and the canvas take in the edit before the caller checks them.
        ui.settle();
    }
    // The pointer moves to the point before clicking, so the canvas's hover tracking sees it there
    // first, as it would with a real pointer.
    void click(QPoint point) {
        QTest::mouseMove(canvas().viewport(), point);
        QTest::mouseClick(canvas().viewport(), Qt::LeftButton, {}, point);
        ui.settle();
    }
    // The middle of the curve of a link between two rows.
    QPoint middle(std::size_t upstreamRow, std::size_t downstreamRow) {
        // linkCurve works in content units, and its point at parameter 0.5 is halfway along the
        // curve.
        const geo::Point p = geo::linkCurve(upstreamRow, downstreamRow).at(0.5);
        return at(p.x, p.y);
    }

    TraceUnderTest ui;
};

// RowLink is {upstream row, downstream row}, ordered by downstream row and then by the record's
// link order. b1→r1 gives {0,0}, b2→r1 gives {0,1} and b2→r2 gives {1,1}.
TEST_F(LinkEditor, ShowsThePairTabsHintAndColumnsOfTheFirstPair) {
    LinkEditorView& view = *ui.linkEditor();
    EXPECT_EQ(view.head()->tab(0)->text(), QStringLiteral("要件定義 → 基本設計"));
    EXPECT_EQ(view.head()->tab(1)->text(), QStringLiteral("基本設計 → 詳細設計"));
    EXPECT_TRUE(view.head()->tab(0)->isChecked());
    EXPECT_EQ(view.head()->hint()->text(), QStringLiteral("上流の●から下流の●へドラッグでリンク／線クリックで削除"));
    EXPECT_EQ(view.head()->closeButton()->text(), QStringLiteral(" 閉じる"));
    EXPECT_EQ(view.head()->closeButton()->toolTip(), QStringLiteral("閉じる"));
    ASSERT_TRUE(view.showsColumns());
    const LinkColumns& shown = canvas().columns();
    ASSERT_EQ(shown.upstream.size(), 2u);
    ASSERT_EQ(shown.downstream.size(), 2u);
    // Row text is the record's number, two spaces, then its title.
    EXPECT_EQ(qs(linkRowText(shown.upstream[0])), QStringLiteral("1-1  ログイン"));
    EXPECT_EQ(shown.links, (std::vector<RowLink>{{0, 0}, {0, 1}, {1, 1}}));

    // The second pair: d2's link to a requirement draws nothing here either.
    view.head()->tab(1)->click();
    // In the second pair only d1→b1 gives a line, {0,0}. d2's link skips the basic level, so it
    // shows in neither pair.
    EXPECT_EQ(view.pair(), 1u);
    EXPECT_EQ(canvas().columns().links, (std::vector<RowLink>{{0, 0}}));
}

// Upstream row 1 is r2 and downstream row 0 is b1, so the drag adds r2 after b1's existing r1.
TEST_F(LinkEditor, DraggingEitherWayLinksOnceAndSameSideOrEmptyReleasesDoNothing) {
    // b1 → r2, from the upstream port.
    drag(port(geo::Side::Upstream, 1), port(geo::Side::Downstream, 0));
    EXPECT_EQ(storedLinks(ui, "b1"), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_TRUE(ui.documents.state().dirty());
    // The drag source is cleared once the release is handled.
    EXPECT_FALSE(canvas().dragSource().has_value());
    // The same drag again, and one from the downstream side: still once.
    drag(port(geo::Side::Upstream, 1), port(geo::Side::Downstream, 0));
    drag(port(geo::Side::Downstream, 0), port(geo::Side::Upstream, 1));
    EXPECT_EQ(storedLinks(ui, "b1"), (std::vector<std::string>{"r1", "r2"}));

    // Snapshot for the three releases below, none of which ends on a port of the other column.
    const json::Value before = ui.documents.state().project();
    drag(port(geo::Side::Upstream, 0), port(geo::Side::Upstream, 1));  // same column
    drag(port(geo::Side::Downstream, 0), at(600, 300));                 // empty space
    // x 375 at row 0's height lies between the two ports rather than on either of them.
    drag(port(geo::Side::Downstream, 1), at(375, geo::rowCentre(0)));   // the gap
    // same() compares the JSON values, so any change at all to the project would fail here.
    EXPECT_TRUE(same(ui.documents.state().project(), before));
    EXPECT_FALSE(canvas().dragSource().has_value());
}

// The drag source is recorded on the press itself, before any move.
TEST_F(LinkEditor, ADragShowsItsSourceAndFollowsThePointerUntilTheRelease) {
    QWidget* view = canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, port(geo::Side::Downstream, 1));
    ASSERT_TRUE(canvas().dragSource().has_value());
    EXPECT_EQ(*canvas().dragSource(), (geo::Port{geo::Side::Downstream, 1}));
    QTest::mouseMove(view, at(200, 10));
    // grab paints the widget at once, running the paint path while a drag is in progress.
    canvas().grab();  // paints the dashed curve without trouble
    // The release at (200, 10) is not on a port, so nothing is linked; only the clearing of the
    // drag source is checked.
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(200, 10));
    EXPECT_FALSE(canvas().dragSource().has_value());
}

// hoveredLink is an index into columns().links; over b2→r2 it points at {1,1}.
TEST_F(LinkEditor, ClickingACurveRemovesThatLinkAndTheLastOneTheKey) {
    // The curve b2 → r2 (upstream row 1 to downstream row 1).
    QTest::mouseMove(canvas().viewport(), middle(1, 1));
    ASSERT_TRUE(canvas().hoveredLink().has_value());
    EXPECT_EQ(canvas().columns().links[*canvas().hoveredLink()], (RowLink{1, 1}));
    // Removing r2 from b2 leaves b2 with r1.
    click(middle(1, 1));
    EXPECT_EQ(storedLinks(ui, "b2"), (std::vector<std::string>{"r1"}));

    // b1's only link: the key goes.
    click(middle(0, 0));
    // First group, first item of the basic design document, which is b1.
    EXPECT_TRUE(ui.slotDocument(SlotKey::BasicDesign)["groups"].items()[0]["items"].items()[0]["links"].isNull());
    // Rows stay in place; only the b2→r1 line, {0,1}, is left.
    EXPECT_EQ(canvas().columns().links, (std::vector<RowLink>{{0, 1}}));
}

// setActiveWindow lets the key sequences sent to the window reach its shortcuts.
TEST_F(LinkEditor, EachDragAndEachRemovalIsOneUndoStepThatTheKeysTakeBackAndBringAgain) {
    QApplication::setActiveWindow(&ui.window);
    const auto press = [&](const QKeySequence& keys) {
        QTest::keySequence(&ui.window, keys);
        ui.settle();
    };
    const json::Value loaded = ui.documents.state().project();
    drag(port(geo::Side::Upstream, 1), port(geo::Side::Downstream, 0));  // b1 → r2
    const json::Value linked = ui.documents.state().project();
    // undoSteps goes up by one for each drag or removal.
    EXPECT_EQ(ui.documents.state().undoSteps, 1u);
    click(middle(1, 1));  // b2 → r2 away
    EXPECT_EQ(ui.documents.state().undoSteps, 2u);
    ASSERT_EQ(storedLinks(ui, "b2"), (std::vector<std::string>{"r1"}));

    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(same(ui.documents.state().project(), linked));
    EXPECT_EQ(storedLinks(ui, "b2"), (std::vector<std::string>{"r1", "r2"}));
    // With b1 now linking r1 and r2, the order by downstream row gives {0,0}, {1,0} for b1, then
    // {0,1}, {1,1} for b2.
    EXPECT_EQ(canvas().columns().links, (std::vector<RowLink>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(same(ui.documents.state().project(), loaded));
    EXPECT_EQ(canvas().columns().links, (std::vector<RowLink>{{0, 0}, {0, 1}, {1, 1}}));
    // Back at the loaded state, the project is no longer dirty and there is nothing left to undo.
    EXPECT_FALSE(ui.documents.state().dirty());
    EXPECT_FALSE(ui.documents.state().canUndo());
    ASSERT_NE(ui.linkEditor(), nullptr);  // the editor stays open over the restored links

    // Redo goes forward one step only, to the state right after the drag: b1 has r2 again and b2's
    // removal is not redone.
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_TRUE(same(ui.documents.state().project(), linked));
    EXPECT_EQ(storedLinks(ui, "b1"), (std::vector<std::string>{"r1", "r2"}));
}

// Moves the item at index 1 of the first group up by one; the assertion below confirms r2 is then
// the first upstream row.
TEST_F(LinkEditor, ADragUnderWayFollowsItsRecordWhenAnUndoMovesTheRows) {
    ui.documents.moveItem(Address::item(0, std::nullopt, 1), -1);  // r2 above r1
    ui.settle();
    ASSERT_EQ(canvas().columns().upstream[0].rid, "r2");
    QWidget* view = canvas().viewport();
    // The drag starts on row 0, which holds r2 at this point.
    QTest::mousePress(view, Qt::LeftButton, {}, port(geo::Side::Upstream, 0));  // from r2
    // The undo puts r1 back on row 0 while the button is still down; the source has to move with
    // r2 to row 1 rather than stay on row 0.
    ui.documents.undo();  // r1 above r2 again, the button still held
    ui.settle();
    ASSERT_TRUE(canvas().dragSource().has_value());
    EXPECT_EQ(*canvas().dragSource(), (geo::Port{geo::Side::Upstream, 1}));
    QTest::mouseMove(view, port(geo::Side::Downstream, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, port(geo::Side::Downstream, 0));
    ui.settle();
    // b1 already had r1, so r2 appearing shows the link came from the record the drag began on.
    EXPECT_EQ(storedLinks(ui, "b1"), (std::vector<std::string>{"r1", "r2"}));
}

// Hit-testing follows the drawn stroke, not the area around the curve: 8 pixels under its midpoint
// is already a miss.
TEST_F(LinkEditor, OnlyTheStrokeRespondsToThePointer) {
    const QPoint onCurve = middle(0, 1);
    QTest::mouseMove(canvas().viewport(), onCurve);
    EXPECT_TRUE(canvas().hoveredLink().has_value());
    // Below the curve, between it and the next: nothing.
    QTest::mouseMove(canvas().viewport(), onCurve + QPoint(0, 8));
    EXPECT_FALSE(canvas().hoveredLink().has_value());
    const json::Value before = ui.documents.state().project();
    // A click where no link is hovered leaves the project unchanged.
    click(onCurve + QPoint(0, 8));
    EXPECT_TRUE(same(ui.documents.state().project(), before));
}

// Each project lacks one document of the chosen pair, and the message names that document. For
// pair 1 with only requirements and detail design, basic design is the one named.
TEST(LinkEditorMissing, NamesTheMissingDocumentOfThePair) {
    struct Case {
        std::string project;
        std::size_t pair;
        QString text;
    };
    const std::string req = documentText("requirements_doc", {{"r1", "A"}});
    const std::string basic = documentText("basic_design", {{"b1", "B"}});
    const std::string detail = documentText("detail_design", {{"d1", "C"}});
    const Case cases[] = {
        {projectText({{"basic_design", basic}}), 0, QStringLiteral("このレベルには 要件定義 文書がありません。")},
        {projectText({{"requirements", req}, {"detail_design", detail}}), 0,
         QStringLiteral("このレベルには 基本設計 文書がありません。")},
        {projectText({{"requirements", req}, {"detail_design", detail}}), 1,
         QStringLiteral("このレベルには 基本設計 文書がありません。")},
        {projectText({{"requirements", req}, {"basic_design", basic}}), 1,
         QStringLiteral("このレベルには 詳細設計 文書がありません。")},
    };
    // A fresh window and store for each case, so no state carries from one case to the next.
    for (const Case& c : cases) {
        TraceUnderTest ui;
        ui.loadProject(c.project);
        ui.click(HeaderAction::LinkEditor);
        ASSERT_NE(ui.linkEditor(), nullptr);
        // Pair 0's tab is clicked too, although it is already the one shown when the editor opens.
        ui.linkEditor()->head()->tab(static_cast<int>(c.pair))->click();
        EXPECT_FALSE(ui.linkEditor()->showsColumns());
        EXPECT_EQ(ui.linkEditor()->missingText()->text(), c.text);
    }
}

// With no items the columns are still shown. Nothing is painted, yet the content keeps a height of
// 36 for zero rows on each side instead of collapsing to 0.
TEST(LinkEditorEmpty, DocumentsWithoutItemsShowOneEmptyRowOfHeightAndNoLines) {
    TraceUnderTest ui;
    ui.loadProject(projectText({{"requirements", documentText("requirements_doc", {})},
                                {"basic_design", documentText("basic_design", {})}}));
    ui.click(HeaderAction::LinkEditor);
    LinkCanvas& canvas = *ui.linkEditor()->canvas();
    ASSERT_TRUE(ui.linkEditor()->showsColumns());
    EXPECT_TRUE(canvas.columns().links.empty());
    canvas.grab();
    EXPECT_EQ(canvas.paintedRows(), 0u);
    EXPECT_EQ(canvas.paintedLinks(), 0u);
    EXPECT_EQ(geo::contentHeight(0, 0), 36);
}

TEST(LinkEditorClosing, CloseButtonEscapeAndTheImpactButtonReturnToTheDocument) {
    TraceUnderTest ui;
    ui.loadProject(kProject);
    ui.click(HeaderAction::LinkEditor);
    ui.linkEditor()->head()->closeButton()->click();
    ui.settle();
    // Closing clears the open flag and removes the editor view, so linkEditor() returns null.
    EXPECT_FALSE(ui.ui.state().linkEditorOpen);
    EXPECT_EQ(ui.linkEditor(), nullptr);

    ui.click(HeaderAction::LinkEditor);
    ASSERT_NE(ui.linkEditor(), nullptr);
    EXPECT_EQ(ui.linkEditor()->pair(), 0u);  // starts at the first pair each time
    QTest::keyClick(&ui.window, Qt::Key_Escape);
    ui.settle();
    EXPECT_FALSE(ui.ui.state().linkEditorOpen);

    // Escape waits while a dialog is open.
    ui.click(HeaderAction::LinkEditor);
    // With the help dialog open, Escape does not close the editor.
    ui.ui.openDialog(DialogRequest{DialogKind::Help});
    ui.settle();
    QTest::keyClick(&ui.window, Qt::Key_Escape);
    ui.settle();
    EXPECT_TRUE(ui.ui.state().linkEditorOpen);
    ui.ui.closeDialog();

    // Switching to the impact view closes the link editor and shows the impact view instead.
    ui.click(HeaderAction::ImpactView);
    EXPECT_FALSE(ui.ui.state().linkEditorOpen);
    EXPECT_NE(ui.impactView(), nullptr);
}

// A pair of 5,000 records on each side with 10,000 links: what one screen paints stays one
// screen's worth of rows, and of the curves only those crossing it.
TEST(LinkEditorLarge, PaintsAndHitTestsOnlyWhatIsInView) {
    // Each b_i links r_i and r_((i+3) mod 5000), giving 10,000 links. b4997, b4998 and b4999 link
    // r0, r1 and r2, so their curves run the length of the columns.
    constexpr std::size_t kRows = 5000;
    std::vector<Rec> upstream, downstream;
    for (std::size_t i = 0; i < kRows; ++i) {
        upstream.push_back({"r" + std::to_string(i), "要件 " + std::to_string(i)});
        downstream.push_back({"b" + std::to_string(i), "設計 " + std::to_string(i),
                              {"r" + std::to_string(i), "r" + std::to_string((i + 3) % kRows)}});
    }
    TraceUnderTest ui;
    ui.loadProject(projectText({{"requirements", documentText("requirements_doc", upstream)},
                                {"basic_design", documentText("basic_design", downstream)}}));
    ui.click(HeaderAction::LinkEditor);
    LinkCanvas& canvas = *ui.linkEditor()->canvas();
    // 2 × 5000 = 10,000 RowLinks, all in the first pair.
    ASSERT_EQ(canvas.columns().links.size(), 2 * kRows);

    // The rows a viewport can hold, plus 2 for the partly shown rows at its top and bottom edges.
    const std::size_t screenRows = static_cast<std::size_t>(canvas.viewport()->height() / geo::kRowHeight) + 2;
    canvas.verticalScrollBar()->setValue(canvas.verticalScrollBar()->maximum() / 2);
    canvas.grab();
    // At most one screen of rows in each of the two columns.
    EXPECT_LE(canvas.paintedRows(), 2 * screenRows);
    EXPECT_GT(canvas.paintedRows(), 0u);
    // Two curves per row in view, plus those that start just off the screen; the link from the last
    // row to the first (wrapping round) crosses every screen.
    EXPECT_LE(canvas.paintedLinks(), 2 * screenRows + 8);
    EXPECT_GT(canvas.paintedLinks(), 0u);

    // A click on a curve in the middle of the pair removes that one link.
    const std::size_t row = static_cast<std::size_t>(
        (canvas.verticalScrollBar()->value() + canvas.viewport()->height() / 2 - LinkCanvas::kMargin) / geo::kRowHeight);
    // The curve from row to row is r_row → b_row, the first of b_row's two links.
    const geo::Point p = geo::linkCurve(row, row).at(0.5);
    const QPoint point = canvas.toViewport(p).toPoint();
    QTest::mouseMove(canvas.viewport(), point);
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, point);
    ui.settle();
    // With row 2500, for example, b2500 keeps only r2503.
    EXPECT_EQ(storedLinks(ui, "b" + std::to_string(row)), (std::vector<std::string>{"r" + std::to_string((row + 3) % kRows)}));
}

}  // namespace
}  // namespace quild::trace::testing
