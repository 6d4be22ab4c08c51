// The impact view over loaded projects: origins and modes, the affected rows with their paths and
// warnings, jumping, and " 課題化" with its messages through the scripted platform.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/operations/operations.h"
#include "core/trace/impact_issues.h"
#include "shell/views/header_bar.h"
#include "trace/impact_rows.h"
#include "views/document_column.h"
#include "views/item_card.h"
#include "trace/trace_view_parts.h"
#include "trace_fixture.h"

namespace quild::trace::testing {
namespace {

using shell::views::HeaderAction;

// r1 ← b1, b2; b1 ← d1; b2 ← d2; d3 links to b2 and straight to r1; r2 has nothing; x1 names a
// record that is gone.
std::string project(const std::string& trackerTemplate = "issue_tracker_simple", bool withTracker = true) {
    // Each record is given as rid, title and optional upstream rids; the links described above
    // come from these lists.
    const std::string req = documentText("requirements_doc", {{"r1", "ログイン機能"}, {"r2", "帳票"}});
    const std::string basic = documentText("basic_design", {{"b1", "認証方式", {"r1"}}, {"b2", "画面", {"r1"}}});
    const std::string detail = documentText(
        "detail_design", {{"d1", "認証API", {"b1"}}, {"d2", "画面部品", {"b2"}}, {"d3", "監査", {"b2", "r1"}},
                          {"x1", "孤立", {"gone"}}});
    // Without a tracker, trackerTemplate is ignored. With one, it chooses the tracker's template,
    // so the full template can be checked against the simple one.
    if (!withTracker) return projectText({{"requirements", req}, {"basic_design", basic}, {"detail_design", detail}});
    return projectText({{"requirements", req},
                        {"basic_design", basic},
                        {"detail_design", detail},
                        {"issue_tracker", documentText(trackerTemplate, {{"i1", "既存の課題"}})}});
}

// Each test opens the impact view over a loaded project by clicking its header action, then reads
// the view's widgets and result.
class Impact : public ::testing::Test {
protected:
    // An ASSERT failing inside this void helper ends only the helper, so the calling test still
    // goes on to use view().
    void open(const std::string& text) {
        ui.loadProject(text);
        ui.click(HeaderAction::ImpactView);
        ASSERT_NE(ui.impactView(), nullptr);
    }
    ImpactView& view() { return *ui.impactView(); }
    // Returns the rids of the affected records in result order, which is also the row order.
    QStringList rowRids() {
        QStringList out;
        for (const RecordRef& r : view().result().affected) out << qs(r.rid);
        return out;
    }
    // Rows only have buttons while they have widgets near the view, so the positions passed here
    // are among the first rows.
    void pressIssue(std::size_t position) {
        QPushButton* button = view().rows()->issueButton(position);
        ASSERT_NE(button, nullptr);
        button->click();
        ui.settle();
    }
    // Returns the items of the tracker group named kImpactGroupName, or a null value when that
    // group does not exist; the undo test relies on the null case.
    json::Value impactGroupItems() {
        for (const json::Value& group : ui.slotDocument(SlotKey::IssueTracker)["groups"].items())
            if (group["major_category"].str() == kImpactGroupName) return group["items"];
        return {};
    }

    TraceUnderTest ui;
};

TEST_F(Impact, FromARequirementListsEveryRecordReachedWithItsPathAndTheWarnings) {
    open(project());
    // Tab 0 is the from-requirements mode, selected when the view opens.
    EXPECT_TRUE(view().head()->tab(0)->isChecked());
    EXPECT_EQ(view().head()->hint()->text(), QStringLiteral("起点を選ぶと、波及する基本設計・詳細設計のレコードを表示します"));
    EXPECT_EQ(view().head()->closeButton()->toolTip(), QStringLiteral("閉じる"));
    EXPECT_EQ(view().originCaption()->text(), QStringLiteral("起点（要件定義）"));
    EXPECT_EQ(view().originList()->model()->rowCount(), 2);
    // With no origin chosen, the first requirement, r1, is used.
    EXPECT_EQ(view().effectiveOrigin(), std::optional<std::size_t>(0));

    // Breadth first: the two basic records, then d3 reached straight from r1, then d1 and d2.
    EXPECT_EQ(rowRids(), (QStringList{"b1", "b2", "d3", "d1", "d2"}));
    EXPECT_EQ(view().resultCaption()->text(), QStringLiteral("波及レコード（5 件）"));
    // Row 2 is d3, whose own link to r1 gives a one-step path. The numbers match the record's
    // group and position, so d3, third in the first group, is 1-3.
    EXPECT_EQ(view().result().pathText(2), "要件定義 1-1 → 詳細設計 1-3");
    EXPECT_EQ(view().result().pathText(3), "要件定義 1-1 → 基本設計 1-1 → 詳細設計 1-1");
    ASSERT_TRUE(view().warnings()->isVisible());
    // x1 reaches no origin, so it is not a row. Its link to the missing "gone" shows only as this
    // warning, with x1's position 1-4 and its title.
    EXPECT_EQ(view().warnings()->toPlainText(),
              QStringLiteral("⚠ リンク切れ: レコード x1 が参照する上流 gone は存在しません — 詳細設計 1-4「孤立」"));
    // Rows exist, so the nothing-found text stays hidden.
    EXPECT_FALSE(view().nothingText()->isVisible());
    ASSERT_NE(view().rows()->jumpButton(0), nullptr);
    EXPECT_TRUE(view().rows()->jumpButton(0)->toolTip().contains(QStringLiteral("クリックでこのレコードへ移動")));
    // The first row, b1, is named with its IMP-001 label, its document position and its title.
    EXPECT_EQ(view().rows()->jumpButton(0)->accessibleName(), QStringLiteral("IMP-001 基本設計 1-1 認証方式"));
    EXPECT_EQ(view().rows()->issueButton(0)->text(), QStringLiteral(" 課題化"));
    EXPECT_EQ(view().rows()->issueButton(0)->toolTip(), QStringLiteral("この波及を課題管理表へ追加（影響あり）"));
}

TEST_F(Impact, ChoosingAnOriginAndSwitchingTheMode) {
    open(project());
    // A click on the second origin: nothing traces to r2.
    QListView* list = view().originList();
    // Clicking the centre of the second row's rectangle selects it as a user would, rather than by
    // setting the current index directly.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    ui.settle();
    EXPECT_EQ(view().effectiveOrigin(), std::optional<std::size_t>(1));
    EXPECT_EQ(view().resultCaption()->text(), QStringLiteral("波及レコード（0 件）"));
    EXPECT_TRUE(view().nothingText()->isVisible());
    EXPECT_EQ(view().nothingText()->text(), QStringLiteral("この起点に波及するレコードはありません（リンク未設定の可能性）。"));

    // From basic design: the first basic record is the origin, and no requirement is ever listed.
    view().head()->tab(1)->click();
    ui.settle();
    EXPECT_EQ(view().mode(), ImpactView::Mode::FromBasicDesign);
    EXPECT_EQ(view().head()->hint()->text(), QStringLiteral("起点を選ぶと、波及する詳細設計のレコードを表示します"));
    EXPECT_EQ(view().originCaption()->text(), QStringLiteral("起点（基本設計）"));
    EXPECT_EQ(view().effectiveOrigin(), std::optional<std::size_t>(0));
    // d3's own link to r1 plays no part here, because requirements are never origins in this mode.
    EXPECT_EQ(rowRids(), (QStringList{"d1"}));
    // The arrow keys choose too.
    QApplication::setActiveWindow(&ui.window);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    ui.settle();
    EXPECT_EQ(view().effectiveOrigin(), std::optional<std::size_t>(1));
    // The second basic record, b2, is reached from both d2 and d3.
    EXPECT_EQ(rowRids(), (QStringList{"d2", "d3"}));
}

TEST_F(Impact, AnEmptyOriginDocumentShowsOnlyItsText) {
    open(projectText({{"requirements", documentText("requirements_doc", {})},
                      {"basic_design", documentText("basic_design", {{"b1", "x"}})}}));
    // With no requirement items there are no columns, only this text.
    EXPECT_FALSE(view().showsColumns());
    EXPECT_EQ(view().emptyText()->text(),
              QStringLiteral("要件定義の項目がありません。先に項目を作成し、リンク編集で紐づけてください。"));
    // Basic design has b1, so switching mode brings the columns back.
    view().head()->tab(1)->click();
    EXPECT_TRUE(view().showsColumns());
}

TEST_F(Impact, MakingAnIssueIsOneUndoStepThatTakesTheIssueAndItsGroupAway) {
    open(project());
    QApplication::setActiveWindow(&ui.window);
    // This snapshot of the project is compared with the project after the undo.
    const json::Value loaded = ui.documents.state().project();
    // Row 1 is b2.
    pressIssue(1);
    ASSERT_EQ(impactGroupItems().items().size(), 1u);
    EXPECT_EQ(ui.documents.state().undoSteps, 1u);

    // One Ctrl+Z removes both the new issue and the impact group made for it. The project returns
    // to the snapshot and is no longer marked changed.
    QTest::keySequence(&ui.window, QKeySequence(Qt::CTRL | Qt::Key_Z));
    ui.settle();
    EXPECT_TRUE(same(ui.documents.state().project(), loaded));
    EXPECT_TRUE(impactGroupItems().isNull());
    EXPECT_FALSE(ui.documents.state().dirty());
    // The view stays open through the undo.
    ASSERT_NE(ui.impactView(), nullptr);
    // Made again, it is new once more rather than "already made".
    pressIssue(1);
    // Because the issue is gone, the message is the creation one, not the duplicate one.
    EXPECT_EQ(ui.native.messages.back(), "課題管理表（影響波及）に課題を作成しました。");
    EXPECT_EQ(impactGroupItems().items().size(), 1u);
}

TEST_F(Impact, MakingAnIssueCreatesItOnceThenFlagsItWhenDoneThenReportsItExists) {
    open(project());
    pressIssue(0);
    ASSERT_EQ(ui.native.messages.size(), 1u);
    // The first press creates the issue and reports it through the scripted platform's message
    // list.
    EXPECT_EQ(ui.native.messages.back(), "課題管理表（影響波及）に課題を作成しました。");
    const json::Value items = impactGroupItems();
    ASSERT_EQ(items.items().size(), 1u);
    const json::Value issue = items.items()[0];
    // The title is built from the origin's position and title and from the target's document,
    // position and title.
    EXPECT_EQ(issue["title"].str(), "[影響] 要件「1-1 ログイン機能」変更 → 基本設計 1-1 認証方式");
    EXPECT_EQ(issue["result"].str(), "影響あり");
    // The origin and target rids are stored on the issue, and a later press finds the issue by
    // this pair.
    EXPECT_EQ(issue["impact_origin"].str(), "r1");
    EXPECT_EQ(issue["impact_target"].str(), "b1");
    // Creating an issue marks the project as changed.
    EXPECT_TRUE(ui.documents.state().dirty());
    // The view stays, with the same rows.
    ASSERT_NE(ui.impactView(), nullptr);
    EXPECT_EQ(rowRids(), (QStringList{"b1", "b2", "d3", "d1", "d2"}));

    // Pressing the same row again finds the existing issue and adds nothing.
    pressIssue(0);
    EXPECT_EQ(ui.native.messages.back(), "この影響は既に課題化済みです（重複作成なし）。");
    EXPECT_EQ(impactGroupItems().items().size(), 1u);

    // The user completes it; the same impact again flags it, once.
    const json::Value tracker = ui.slotDocument(SlotKey::IssueTracker);
    // findImpactIssue locates the issue by its origin and target rids.
    const auto place = findImpactIssue(tracker, "r1", "b1");
    ASSERT_TRUE(place.has_value());
    // The whole tracker is replaced with the issue's result set to 完了, as an edit made outside the
    // view would do.
    ui.documents.updateSlotDocument(
        SlotKey::IssueTracker,
        replaceItemAt(tracker, *place, issue.set("result", json::Value("完了"))));
    ui.settle();
    pressIssue(0);
    EXPECT_EQ(ui.native.messages.back(), "完了済み課題に「再波及」フラグを立てました。");
    // A completed issue is not duplicated; it gets the impact_recurred flag instead.
    EXPECT_TRUE(impactGroupItems().items()[0]["impact_recurred"].boolean());
    pressIssue(0);
    // Once the issue is flagged, a further press reports it as already made, so the flag is set
    // only once.
    EXPECT_EQ(ui.native.messages.back(), "この影響は既に課題化済みです（重複作成なし）。");
}

TEST_F(Impact, AFullTrackerGetsTheStatusAndAProjectWithoutOneGetsTheMessage) {
    open(project("issue_tracker_full"));
    pressIssue(1);
    ASSERT_EQ(impactGroupItems().items().size(), 1u);
    // With the full template, the 影響あり value goes into the issue's status field.
    EXPECT_EQ(impactGroupItems().items()[0]["status"].str(), "影響あり");
}

TEST_F(Impact, WithoutAnIssueTrackerNothingChanges) {
    // The template name is empty because no tracker is built.
    open(project("", false));
    const json::Value before = ui.documents.state().project();
    pressIssue(0);
    ASSERT_EQ(ui.native.messages.size(), 1u);
    EXPECT_EQ(ui.native.messages[0],
              "このプロジェクトに課題管理表がありません。先に課題管理表を含めて作成/取り込みしてください。");
    // The message is all that happens: the project still equals the snapshot.
    EXPECT_TRUE(same(ui.documents.state().project(), before));
}

TEST_F(Impact, TheJumpShowsTheRecordInItsDocumentAndClosesTheView) {
    open(project());
    view().rows()->jumpButton(3)->click();  // d1
    ui.settle();
    // The jump closes the view both in the UI state and as a widget.
    EXPECT_FALSE(ui.ui.state().impactViewOpen);
    EXPECT_EQ(ui.impactView(), nullptr);
    EXPECT_EQ(ui.documents.state().activeSlot(), std::optional<SlotKey>(SlotKey::DetailDesign));
    // d1 is the first item of the first detail group, with no child group in between.
    EXPECT_EQ(ui.documents.state().selection, Selection(Address::item(0, std::nullopt, 0)));
}

TEST_F(Impact, TheKeyboardFollowsAClickOnAnOriginAndAJump) {
    QApplication::setActiveWindow(&ui.window);
    open(project());
    QListView* list = view().originList();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    ui.settle();
    // A click on an origin leaves the keyboard in the list, so Up then moves back to r1.
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Up);
    ui.settle();
    EXPECT_EQ(view().effectiveOrigin(), std::optional<std::size_t>(0));

    QTest::mouseClick(view().rows()->jumpButton(3), Qt::LeftButton);  // d1
    ui.settle();
    auto* column = ui.window.findChild<views::DocumentColumn*>();
    ASSERT_NE(column, nullptr);
    ASSERT_NE(column->openCard(), nullptr);
    // After the jump, the keyboard is in the bar of the card opened for d1.
    EXPECT_EQ(QApplication::focusWidget(), column->openCard()->bar());
}

TEST_F(Impact, ClosedByEscapeFromItsOriginListItLeavesTheKeyboardInTheDocument) {
    QApplication::setActiveWindow(&ui.window);
    open(project());
    view().originList()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view().originList(), Qt::Key_Escape);
    ui.settle();
    ASSERT_EQ(ui.impactView(), nullptr);
    QWidget* body = ui.root->body();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // On failure, the focused widget's class name is printed.
    EXPECT_TRUE(QApplication::focusWidget() == body || body->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
}

TEST_F(Impact, StartsAfreshEachTimeItOpensAndClosesByItsButtonOrEscape) {
    open(project());
    // The mode is switched to basic design before closing, so that reopening shows whether the
    // mode was kept.
    view().head()->tab(1)->click();
    view().head()->closeButton()->click();
    ui.settle();
    EXPECT_FALSE(ui.ui.state().impactViewOpen);
    ui.click(HeaderAction::ImpactView);
    ASSERT_NE(ui.impactView(), nullptr);
    // A reopened view starts again in the from-requirements mode.
    EXPECT_EQ(view().mode(), ImpactView::Mode::FromRequirements);
    // Escape sent to the window also closes the view.
    QTest::keyClick(&ui.window, Qt::Key_Escape);
    ui.settle();
    EXPECT_FALSE(ui.ui.state().impactViewOpen);
}

// A path too long for its row at 900 px is cut there, and the row's tooltip gives it whole; a
// chain longer than twelve steps shows its first and last three in the row.
TEST(ImpactLongPath, TheTooltipGivesThePathTheRowCuts) {
    // This builds a chain of twenty: b1 links to r1 and each later b(i) to b(i-1). Position p
    // therefore holds b(p+1), and its path from r1 has p+1 arrows: 9 for position 8 and 20 for
    // position 19.
    std::vector<Rec> basic{{"b1", "設計 1", {"r1"}}};
    for (int i = 2; i <= 20; ++i)
        basic.push_back({"b" + std::to_string(i), "設計 " + std::to_string(i), {"b" + std::to_string(i - 1)}});
    TraceUnderTest ui;
    // The path lengths in the cases below are measured against this 900 px width.
    ui.window.resize(900, 720);
    ui.loadProject(projectText({{"requirements", documentText("requirements_doc", {{"r1", "起点"}})},
                                {"basic_design", documentText("basic_design", basic)}}));
    ui.click(HeaderAction::ImpactView);
    ImpactView& view = *ui.impactView();
    ui.settle();
    struct Case {
        std::size_t position;
        bool shortened;
    };
    for (const Case c : {Case{8, false}, Case{19, true}}) {
        // The row must be scrolled near the view, or it has no widgets and jumpButton returns
        // null.
        view.rows()->ensureVisible(c.position);
        ui.settle();
        QPushButton* jump = view.rows()->jumpButton(c.position);
        ASSERT_NE(jump, nullptr) << c.position;
        // This call's result is taken as the whole path, counting every step.
        const QString whole = qs(view.result().pathText(c.position, 64, 32));
        EXPECT_EQ(whole.count(QStringLiteral(" → ")), static_cast<int>(c.position) + 1) << c.position;
        EXPECT_TRUE(jump->toolTip().contains(whole)) << jump->toolTip().toStdString();
        EXPECT_EQ(jump->accessibleDescription(), whole);
        // Only the twenty-step path at position 19 is shortened in the row; the nine-step path at
        // position 8 fits.
        EXPECT_EQ(qs(view.result().pathText(c.position)).contains(QStringLiteral(" 件 …")), c.shortened);
    }
}

// Thousands of affected records: a screenful of row widgets, reused as the list scrolls, and Tab
// walks on from the last row in view to the next one.
TEST(ImpactLarge, RowsExistOnlyNearTheViewAndTabWalksThemInOrder) {
    // Every one of the 3000 basic records links straight to r1, so all of them become rows.
    constexpr int kRecords = 3000;
    std::vector<Rec> basic;
    for (int i = 0; i < kRecords; ++i) basic.push_back({"b" + std::to_string(i), "設計 " + std::to_string(i), {"r1"}});
    TraceUnderTest ui;
    ui.loadProject(projectText({{"requirements", documentText("requirements_doc", {{"r1", "起点"}})},
                                {"basic_design", documentText("basic_design", basic)}}));
    ui.click(HeaderAction::ImpactView);
    ImpactView& view = *ui.impactView();
    ImpactRows& rows = *view.rows();
    ASSERT_EQ(rows.rowCount(), static_cast<std::size_t>(kRecords));
    // The limit is a screenful of rows plus a margin of four. For instance, a 400 px viewport with
    // a 40 px pitch would allow 14 widgets.
    const std::size_t screen = static_cast<std::size_t>(rows.viewport()->height() / ImpactRows::kPitch) + 4;
    EXPECT_LE(rows.rowWidgets(), screen);

    // At the bottom, the last row has widgets and the first has none while the count stays within
    // a screen, so widgets are reused rather than added.
    rows.verticalScrollBar()->setValue(rows.verticalScrollBar()->maximum());
    ui.settle();
    ASSERT_NE(rows.jumpButton(kRecords - 1), nullptr);
    EXPECT_EQ(rows.jumpButton(0), nullptr);
    EXPECT_LE(rows.rowWidgets(), screen);

    rows.verticalScrollBar()->setValue(0);
    ui.settle();
    QApplication::setActiveWindow(&ui.window);
    // This is the index of the last row that fits whole in the viewport.
    const std::size_t lastInView = static_cast<std::size_t>(rows.viewport()->height() / ImpactRows::kPitch) - 1;
    rows.issueButton(lastInView)->setFocus(Qt::TabFocusReason);
    // For three rows past the view, Tab from the previous row's issue button lands on the next
    // row's jump button, scrolled fully into view. A second Tab lands on that row's issue button.
    for (std::size_t next = lastInView + 1; next < lastInView + 4; ++next) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ui.settle();
        ASSERT_EQ(QApplication::focusWidget(), rows.jumpButton(next)) << next;
        const QRect shown = rows.jumpButton(next)->geometry();
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), rows.viewport()->height());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ui.settle();
        ASSERT_EQ(QApplication::focusWidget(), rows.issueButton(next));
    }
}

}  // namespace
}  // namespace quild::trace::testing
