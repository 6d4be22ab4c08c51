// Draws the document layout offscreen over a project file and writes PNGs of it, for looking at
// the views in each theme, paper look and width.
//
// Usage: views_grab PROJECT OUT_DIR
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "layout_fixture.h"
#include "views/document_column.h"
#include "views/table_grid.h"
#include "views/tsv_paste_box.h"

using namespace quild;

namespace {

// Settles both before and after the wait, so changes queued when the animation ends are drawn too.
// The whole window is saved as NAME.png in the output directory, and the save result is not
// checked.
void shoot(views::testing::LayoutUnderTest& ui, const QString& dir, const QString& name) {
    ui.settle();
    // Let the scroll animation end before taking the picture.
    QTest::qWait(appearance::motion::durationMs + 60);
    ui.settle();
    ui.window.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is picked when QApplication is built, so the offscreen default must be set
    // before that. A value the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Arguments are read after QApplication is built, which strips Qt's own options from argv.
    // Exit code 2 means usage, 1 means the project could not be read.
    if (argc < 3) {
        std::fprintf(stderr, "usage: views_grab PROJECT OUT_DIR\n");
        return 2;
    }
    auto parsed = json::readJsonFile(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "views_grab: %s\n", parsed.error().message.c_str());
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(argv[2]);
    // Creates any missing parent folders; a failure shows up only as missing PNGs.
    QDir().mkpath(dir);

    views::testing::LayoutUnderTest ui;
    // The shots below run in order, and each inherits the theme, paper, surface, width and window
    // size the earlier ones left. For example, paper stays off from the second shot until it is
    // switched back on before the child-group shot.
    ui.documents.loadProjectParsed(parsed.value(), std::nullopt);
    ui.documents.select(Address::group(0));
    ui.documents.selectItem(0);
    shoot(ui, dir, QStringLiteral("requirements-dark-paper-wide"));

    ui.appearance.setPaper(appearance::Paper::Off);
    shoot(ui, dir, QStringLiteral("requirements-dark-plain-wide"));

    // Closed cards with a child group, and the keyboard on the second bar.
    ui.documents.select(Address::group(0));
    ui.settle();
    // Focus goes to the second visible bar only when there are at least two; otherwise the shot is
    // taken without it.
    if (auto bars = ui.column().visibleBars(); bars.size() > 1) bars[1]->setFocus(Qt::TabFocusReason);
    shoot(ui, dir, QStringLiteral("requirements-dark-closed"));
    ui.appearance.setTheme(appearance::Theme::Light);
    shoot(ui, dir, QStringLiteral("requirements-light-closed"));
    ui.appearance.setTheme(appearance::Theme::Dark);
    // Dark is restored and item 0 reopened here, and the theme is switched to Light again right
    // after, before the narrow shot.
    ui.documents.selectItem(0);

    ui.appearance.setTheme(appearance::Theme::Light);
    ui.appearance.setDocWidth(appearance::DocWidth::Narrow);
    shoot(ui, dir, QStringLiteral("requirements-light-plain-narrow"));

    ui.appearance.setPaper(appearance::Paper::On);
    ui.documents.select(Address::child(0, 0));
    ui.documents.selectItem(0);
    shoot(ui, dir, QStringLiteral("requirements-light-paper-child"));

    ui.appearance.setTheme(appearance::Theme::Dark);
    ui.appearance.setSurface(appearance::Surface::Carbon);
    ui.documents.selectActiveSlot(SlotKey::BasicDesign);
    ui.documents.select(Address::group(1));
    ui.documents.selectItem(0);
    shoot(ui, dir, QStringLiteral("basic-dark-carbon-figure"));

    ui.appearance.setSurface(appearance::Surface::Pewter);
    ui.appearance.setDocWidth(appearance::DocWidth::Wide);
    ui.documents.selectActiveSlot(SlotKey::IssueTracker);
    ui.documents.select(Address::group(0));
    shoot(ui, dir, QStringLiteral("tracker-dark-closed"));
    ui.documents.selectItem(0);
    shoot(ui, dir, QStringLiteral("tracker-dark-open"));

    ui.appearance.setTheme(appearance::Theme::Light);
    shoot(ui, dir, QStringLiteral("tracker-light-open"));

    ui.documents.selectActiveSlot(SlotKey::DetailDesign);
    ui.documents.select(Address::group(1));
    ui.documents.selectItem(0);
    shoot(ui, dir, QStringLiteral("detail-light-table"));

    // The paste box under the tables, with the first column's buttons (左へ disabled) showing, in
    // the wide window and the narrow one.
    if (views::ItemPage* page = ui.page()) {
        page->setPasteBoxOpen(true);
        ui.settle();
        // Guards both the table list and its headings, since a detail item may have no table.
        if (!page->tableGrids().empty() && !page->tableGrids().front()->headings().empty())
            page->tableGrids().front()->headings().front()->labelEditor()->setFocus(Qt::OtherFocusReason);
        shoot(ui, dir, QStringLiteral("detail-light-paste-box"));
        // Scrolls the column until the paste box's whole rectangle is in view.
        ui.column().reveal(page->pasteBox(), page->pasteBox()->rect());
        shoot(ui, dir, QStringLiteral("detail-light-paste-box-scrolled"));
        ui.window.resize(900, 600);
        ui.settle();
        // The 900 × 600 resize changes the layout, so the box is revealed again before the shot.
        ui.column().reveal(page->pasteBox(), page->pasteBox()->rect());
        shoot(ui, dir, QStringLiteral("detail-light-paste-box-900"));
        ui.appearance.setTheme(appearance::Theme::Dark);
        shoot(ui, dir, QStringLiteral("detail-dark-paste-box-900"));
    }
    // Returns 0 even if some PNGs could not be written.
    return 0;
}
