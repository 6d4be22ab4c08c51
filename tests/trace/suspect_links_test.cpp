// Suspect links in the editor: the fingerprints the marks read follow each edit of the project,
// and the link editor draws, names and offers choices for a link whose upstream changed.
#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <functional>
#include <vector>

#include "core/operations/operations.h"
#include "core/trace/current_fingerprints.h"
#include "core/trace/link_edits.h"
#include "shell/views/header_bar.h"
#include "trace/impact_rows.h"
#include "trace/link_canvas.h"
#include "views/item_bar.h"
#include "views/wrapped_text.h"
#include "trace_fixture.h"

namespace quild::trace::testing {
namespace {

namespace geo = linkgeo;
using shell::views::HeaderAction;

// Requirements r1, r2; basic b1 → r1, b2 → r1 and r2; detail d1 → b1.
const std::string kProject = projectText({
    {"requirements", documentText("requirements_doc", {{"r1", "ログイン"}, {"r2", "勤怠打刻"}})},
    {"basic_design", documentText("basic_design", {{"b1", "認証方式", {"r1"}}, {"b2", "画面", {"r1", "r2"}}})},
    {"detail_design", documentText("detail_design", {{"d1", "認証API", {"b1"}}})},
});

// Addresses name no document: kR1 is r1 only when applied to the requirements document, and kB2 is
// b2 only in the basic design, which is why the confirm calls pass SlotKey::BasicDesign alongside
// it.
const Address kR1 = Address::item(0, std::nullopt, 0);
const Address kB2 = Address::item(0, std::nullopt, 1);

// The fingerprints followed from edit to edit are those of every record worked out afresh.
void expectFollowed(const UpstreamFingerprints& got, const Value& project) {
    // The reference set is computed from scratch from the same project; equal sizes mean the
    // followed set keeps no entry for a record that has gone.
    const UpstreamFingerprints fresh(project);
    EXPECT_EQ(got.size(), fresh.size());
    // Each record is compared by its rid, and the rid is streamed so that a failure names the
    // record whose fingerprint differs.
    forEachProjectItem(project, [&](const Value& item, SlotKey, const Address&) {
        EXPECT_EQ(got.find(itemRid(item)), fresh.find(itemRid(item))) << itemRid(item);
    });
}

// Every link is confirmed in SetUp, so nothing is suspect until a test edits an upstream record's
// content.
class SuspectLinks : public ::testing::Test {
protected:
    void SetUp() override {
        ui.loadProject(kProject);
        ui.documents.confirmAllLinks();  // every link stamped against its upstream as it reads now
        // settle lets the views catch up with the store before any test reads them.
        ui.settle();
    }
    // Looks up the record at an address in one slot's document and dereferences it unchecked, so
    // the address must exist in that document.
    const Value& item(SlotKey slot, const Address& at) { return *itemAt(ui.slotDocument(slot), at); }
    // r1's title rewritten, in the requirements document (the active one).
    void retitleR1(const std::string& title) {
        // updateItem takes the whole replacement record: the current r1 with only its title set.
        // It is applied to the active document, which is the requirements one here.
        ui.documents.updateItem(kR1, item(SlotKey::Requirements, kR1).set("title", Value(title)));
        ui.settle();
    }
    void openLinkEditor() {
        ui.click(HeaderAction::LinkEditor);
        // A fatal assertion inside a void helper ends only the helper, so callers that go on to
        // use canvas() rely on the editor being there.
        ASSERT_NE(ui.linkEditor(), nullptr);
    }
    LinkCanvas& canvas() { return *ui.linkEditor()->canvas(); }
    // One flag per link, in the order of columns().links, so the expected vectors line up with
    // that list, e.g. {r1→b1, r1→b2, r2→b2}.
    std::vector<bool> suspectShown() {
        std::vector<bool> out;
        for (std::size_t k = 0; k < canvas().columns().links.size(); ++k) out.push_back(canvas().isSuspect(k));
        return out;
    }
    // The point halfway along the curve drawn from the upstream row to the downstream row, mapped
    // into viewport coordinates, so a hover or click there lands on that link; middle(0, 1) is the
    // r1→b2 link.
    QPoint middle(std::size_t upstreamRow, std::size_t downstreamRow) {
        const geo::Point p = geo::linkCurve(upstreamRow, downstreamRow).at(0.5);
        return canvas().toViewport(p).toPoint();
    }
    void click(QPoint point) {
        // The pointer is moved before the click so the canvas has the link as hovered when the
        // press arrives, as hoveredLink shows after a move.
        QTest::mouseMove(canvas().viewport(), point);
        QTest::mouseClick(canvas().viewport(), Qt::LeftButton, {}, point);
        ui.settle();
    }
    QStringList menuEntries() {
        QStringList out;
        QMenu* menu = ui.linkEditor()->suspectMenu();
        // No open suspect menu gives an empty list, so tests can check that no menu is offered.
        if (!menu) return out;
        for (QAction* action : menu->actions()) out << action->text();
        return out;
    }
    void choose(const QString& entry) {
        QMenu* menu = ui.linkEditor()->suspectMenu();
        ASSERT_NE(menu, nullptr);
        // Every action with the matching text is triggered; a text that matches nothing only
        // settles.
        for (QAction* action : menu->actions())
            if (action->text() == entry) action->trigger();
        ui.settle();
    }

    TraceUnderTest ui;
};

TEST_F(SuspectLinks, TheFollowedFingerprintsAreTheFreshOnesAfterEachKindOfEdit) {
    // The first call primes the cache with the loaded project; every later call must bring it up
    // to date with the edited project.
    CurrentFingerprints followed;
    followed.of(ui.documents.state().project());

    struct Case {
        const char* what;
        std::function<void()> edit;
        bool afresh;  // worked out afresh rather than followed record by record
    };
    // The cases run in order on one project, each on the state the previous one left, so the final
    // undo reverts the removal just before it.
    const std::vector<Case> cases = {
        {"title of one record", [&] { retitleR1("ログイン（SSO）"); }, false},
        {"a record moved down", [&] { ui.documents.moveItem(kR1, +1); }, false},
        {"a record added", [&] { ui.documents.addItem(Address::group(0)); }, true},
        {"a record removed", [&] { ui.documents.removeItem(Address::item(0, std::nullopt, 2)); }, true},
        {"undo", [&] { ui.documents.undo(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        const Value& project = ui.documents.state().project();
        const UpstreamFingerprints& got = followed.of(project);
        expectFollowed(got, project);
        // A case worked out afresh must have recomputed one fingerprint per record. A followed
        // case may recompute at most two, e.g. the retitled record, or the pair a move swaps.
        if (c.afresh)
            EXPECT_EQ(followed.lastWorked(), got.size());
        else
            EXPECT_LE(followed.lastWorked(), 2u);
    }
    // A project of another shape altogether is worked out afresh; none at all leaves nothing.
    ui.loadProject(projectText({{"requirements", documentText("requirements_doc", {{"x1", "別件"}})}}));
    // The one-document project shares no shape with the previous one, yet the followed set must
    // still equal the fresh one.
    expectFollowed(followed.of(ui.documents.state().project()), ui.documents.state().project());
    EXPECT_EQ(followed.of(Value()).size(), 0u);
}

TEST_F(SuspectLinks, TheLinkEditorMarksLinksToAnEditedUpstreamUntilConfirmedAndAgainAfterUndo) {
    openLinkEditor();
    // Links are (upstream row, downstream row) pairs: r1→b1, r1→b2 and r2→b2.
    ASSERT_EQ(canvas().columns().links, (std::vector<RowLink>{{0, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(suspectShown(), (std::vector<bool>{false, false, false}));

    // An edit of r1 that is not content (its own links) leaves the links as they were.
    ui.documents.updateItem(kR1, item(SlotKey::Requirements, kR1).set("links", Value::array({Value("zz")})));
    ui.settle();
    EXPECT_EQ(suspectShown(), (std::vector<bool>{false, false, false}));

    retitleR1("ログイン（SSO）");
    // Both links from r1 become suspect; r2→b2 is untouched because r2 did not change.
    EXPECT_EQ(suspectShown(), (std::vector<bool>{true, true, false}));
    // The tooltip names the upstream by its number and new title; a link that is not suspect has
    // no tooltip.
    EXPECT_EQ(canvas().linkToolTip(0), QStringLiteral("要確認: 上流「1-1 ログイン（SSO）」が変更されています"));
    EXPECT_EQ(canvas().linkToolTip(2), QString());
    canvas().grab();  // paints the dashed links without trouble

    // Confirming b2 against r1 clears that link alone; undo brings the mark back.
    ui.documents.confirmLink(SlotKey::BasicDesign, kB2, "r1");
    ui.settle();
    EXPECT_EQ(suspectShown(), (std::vector<bool>{true, false, false}));
    ui.documents.undo();
    ui.settle();
    EXPECT_EQ(suspectShown(), (std::vector<bool>{true, true, false}));
    // Confirming all restamps every link against the current upstreams, so every mark clears.
    ui.documents.confirmAllLinks();
    ui.settle();
    EXPECT_EQ(suspectShown(), (std::vector<bool>{false, false, false}));
}

TEST_F(SuspectLinks, HoveringASuspectLinkNamesTheChangedUpstream) {
    retitleR1("ログイン（SSO）");
    openLinkEditor();
    // Midpoint of r1→b1, link 0, which is suspect after the retitle.
    const QPoint over = middle(0, 0);
    QTest::mouseMove(canvas().viewport(), over);
    ASSERT_EQ(canvas().hoveredLink(), std::optional<std::size_t>(0));
    // The ToolTip help event is sent directly because no hover delay runs in the test.
    // QToolTip::text then reads what the viewport showed.
    QHelpEvent help(QEvent::ToolTip, over, canvas().viewport()->mapToGlobal(over));
    QCoreApplication::sendEvent(canvas().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("要確認: 上流「1-1 ログイン（SSO）」が変更されています"));
    // Hidden so the tooltip does not carry into later tests.
    QToolTip::hideText();
}

TEST_F(SuspectLinks, ClickingASuspectLinkOffersToConfirmOrRemoveInsteadOfRemoving) {
    retitleR1("ログイン（SSO）");
    openLinkEditor();
    // The project and undo count are snapshotted to prove that the click alone changes nothing.
    const Value before = ui.documents.state().project();
    const std::size_t steps = ui.documents.state().undoSteps;
    click(middle(0, 1));  // b2 → r1
    // Clicking a suspect link leaves the project as it was and only opens the two-entry menu.
    EXPECT_TRUE(same(ui.documents.state().project(), before));
    EXPECT_EQ(menuEntries(), (QStringList{QStringLiteral("確認済みにする"), QStringLiteral("リンクを削除")}));

    // The first entry confirms: b2 keeps both its links, and only link 1 loses its mark.
    choose(QStringLiteral("確認済みにする"));
    EXPECT_EQ(textLinks(item(SlotKey::BasicDesign, kB2)), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(suspectShown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(ui.documents.state().undoSteps, steps + 1);  // the confirmation, one step

    // r1→b1 is still suspect, so clicking it opens the menu again. The second entry then deletes
    // b1's only link, so {0, 0} leaves the link list and the menu is closed afterwards.
    click(middle(0, 0));  // b1 → r1
    choose(QStringLiteral("リンクを削除"));
    EXPECT_TRUE(textLinks(item(SlotKey::BasicDesign, Address::item(0, std::nullopt, 0))).empty());
    EXPECT_EQ(canvas().columns().links, (std::vector<RowLink>{{0, 1}, {1, 1}}));
    EXPECT_EQ(ui.linkEditor()->suspectMenu(), nullptr);
}

// The basic design document shown, b2 open on its page.
class SuspectRecord : public SuspectLinks {
protected:
    // After r1's retitle, the second requirement r2 gets new content; the update runs while the
    // requirements document is still active. Both of b2's upstreams are then suspect. The basic
    // design is made active afterwards so its bars are the ones shown.
    void SetUp() override {
        SuspectLinks::SetUp();
        retitleR1("ログイン（SSO）");
        ui.documents.updateItem(Address::item(0, std::nullopt, 1),
                                item(SlotKey::Requirements, Address::item(0, std::nullopt, 1))
                                    .set("content", Value("打刻は顔認証で行う")));
        ui.documents.selectActiveSlot(SlotKey::BasicDesign);
        ui.settle();
    }
    // Whether the bars of the document column show the badge, by number (b1 is 1-1, b2 1-2).
    std::map<QString, bool> barBadges() {
        // Keyed by bar number, so the comparison ignores bar order; hidden bars are left out.
        std::map<QString, bool> out;
        for (views::ItemBar* bar : ui.root->findChildren<views::ItemBar*>())
            if (bar->isVisible()) out[bar->content().number] = views::showsSuspectBadge(bar->content());
        return out;
    }
    void openB2() {
        ui.documents.select(kB2);
        ui.settle();
    }
    QStringList shownUpstreams() {
        QStringList out;
        // Only visible upstream lines count, in the order the page shows them.
        for (views::WrappedText* t : ui.root->findChildren<views::WrappedText*>(QStringLiteral("suspectUpstream")))
            if (t->isVisible()) out << t->text();
        return out;
    }
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ui.settle();
    }
    QList<QPushButton*> buttons(const char* name) {
        // Buttons are matched by object name and only visible ones are kept, so indices follow the
        // page's current order.
        QList<QPushButton*> out;
        for (QPushButton* b : ui.root->findChildren<QPushButton*>(QString::fromUtf8(name)))
            if (b->isVisible()) out << b;
        return out;
    }
};

TEST_F(SuspectRecord, TheDocumentListShowsTheBadgeOnRecordsHoldingASuspectLinkUntilConfirmed) {
    // b1 → r1 and b2 → r1, r2: both suspect.
    EXPECT_EQ(barBadges(), (std::map<QString, bool>{{QStringLiteral("1-1"), true}, {QStringLiteral("1-2"), true}}));
    // confirmRecord restamps every link of b1 at once, and that clears its badge alone.
    ui.documents.confirmRecord(SlotKey::BasicDesign, Address::item(0, std::nullopt, 0));
    ui.settle();
    EXPECT_EQ(barBadges(), (std::map<QString, bool>{{QStringLiteral("1-1"), false}, {QStringLiteral("1-2"), true}}));
    ui.documents.undo();
    ui.settle();
    EXPECT_EQ(barBadges(), (std::map<QString, bool>{{QStringLiteral("1-1"), true}, {QStringLiteral("1-2"), true}}));
}

TEST_F(SuspectRecord, TheItemPageListsEachChangedUpstreamWithItsTextAndConfirmsOneOrAll) {
    openB2();
    const auto badge = ui.root->findChildren<QLabel*>(QStringLiteral("suspectBadge"));
    // Exactly one badge label exists on b2's page.
    ASSERT_EQ(badge.size(), 1);
    EXPECT_EQ(badge[0]->text(), QStringLiteral("要確認"));
    // Each changed upstream is listed by number and title in link order; r2 appears because its
    // content changed.
    EXPECT_EQ(shownUpstreams(), (QStringList{QStringLiteral("1-1 ログイン（SSO）"), QStringLiteral("1-2 勤怠打刻")}));
    QStringList texts;
    // The page shows each changed upstream's text, so r2's new content must be among them;
    // contains is used because other texts may be present too.
    for (views::WrappedText* t : ui.root->findChildren<views::WrappedText*>(QStringLiteral("suspectUpstreamText")))
        texts << t->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("打刻は顔認証で行う"))) << texts.join(QLatin1Char('|')).toStdString();

    // Confirming r1 leaves r2; the second button is the one for r2 now.
    ASSERT_EQ(buttons("confirmSuspect").size(), 2);
    EXPECT_EQ(buttons("confirmSuspect")[0]->text(), QStringLiteral("確認済みにする"));
    press(buttons("confirmSuspect")[0]);
    EXPECT_EQ(shownUpstreams(), (QStringList{QStringLiteral("1-2 勤怠打刻")}));
    // With one suspect upstream left, the confirm-all button is not shown.
    EXPECT_TRUE(buttons("confirmAllSuspect").isEmpty());
    // The store agrees: fingerprints recomputed from the project leave r2 as b2's only suspect
    // upstream.
    EXPECT_EQ(suspectUpstreamRids(item(SlotKey::BasicDesign, kB2), UpstreamFingerprints(ui.documents.state().project())),
              std::vector<std::string>{"r2"});

    // Undo brings r1 back; " すべて確認済みにする" confirms the record in one step.
    ui.documents.undo();
    ui.settle();
    ASSERT_EQ(buttons("confirmAllSuspect").size(), 1);
    const std::size_t steps = ui.documents.state().undoSteps;
    press(buttons("confirmAllSuspect")[0]);
    EXPECT_TRUE(shownUpstreams().isEmpty());
    // The badge either has been removed or is hidden.
    EXPECT_TRUE(ui.root->findChildren<QLabel*>(QStringLiteral("suspectBadge")).isEmpty() ||
                !ui.root->findChildren<QLabel*>(QStringLiteral("suspectBadge"))[0]->isVisible());
    // Confirming the whole record is a single undo step, though it restamps two links.
    EXPECT_EQ(ui.documents.state().undoSteps, steps + 1);
}

TEST_F(SuspectLinks, TheImpactViewMarksRecordsReachedOverASuspectLink) {
    retitleR1("ログイン（SSO）");
    ui.click(HeaderAction::ImpactView);
    ImpactView* view = ui.impactView();
    ASSERT_NE(view, nullptr);
    // The impact is traced from r1, the retitled record.
    view->selectOrigin("r1");
    ui.settle();
    // From r1: b1 and b2 name it over links stamped before the edit; d1 names b1, which did not change.
    std::map<std::string, bool> marked;
    // Marks are keyed by the rid of each affected row, in result order.
    for (std::size_t p = 0; p < view->result().affected.size(); ++p)
        marked[view->result().affected[p].rid] = view->rows()->reachedOverSuspect(p);
    EXPECT_EQ(marked, (std::map<std::string, bool>{{"b1", true}, {"b2", true}, {"d1", false}}));
    // The test expects the first affected row to be one reached over a suspect link; its jump
    // button's accessible name must end with the mark.
    ASSERT_NE(view->rows()->jumpButton(0), nullptr);
    EXPECT_TRUE(view->rows()->jumpButton(0)->accessibleName().endsWith(QStringLiteral(" 要確認")));

    ui.documents.confirmAllLinks();
    ui.settle();
    // Once every link is restamped, no affected row is marked.
    for (std::size_t p = 0; p < view->result().affected.size(); ++p) EXPECT_FALSE(view->rows()->reachedOverSuspect(p));
}

}  // namespace
}  // namespace quild::trace::testing
