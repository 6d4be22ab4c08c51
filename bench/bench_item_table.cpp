// The item page with a large table, offscreen, and the import of a photograph:
//
// - page shown: an item page built for an item holding a pasted 1,000-row × 12-column table, laid
//   out at 900 px and painted once (target 200 ms);
// - keystroke: one character typed into a cell of that table, committed through the store (one
//   merged step) and shown again by the page (target 16 ms);
// - JPEG import: a 4000 × 3000 photograph-like JPEG decoded, scaled to 1600 × 1200, encoded and
//   made Base64 (target 400 ms).
//
// Every run is timed on its own; the median and the worst case are reported.
// Usage: bench_item_table [RUNS]   (default 15)
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/model/document_model.h"
#include "core/table/table_edits.h"
#include "core/table/table_ops.h"
#include "shell/qt/qt_native_ops.h"
#include "views/figure_import.h"
#include "views/item_page.h"
#include "views/table_grid.h"
#include "view_timing.h"

using namespace quild;
using namespace quild::bench;

namespace {

std::string block(int rows, int columns) {
    std::string text;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) text += '\t';
            if (r == 0)
                text += "見出し" + std::to_string(c + 1);
            else if (c == 3 && r % 10 == 0)
                text += "\"備考 \"\"重要\"\"\n2 行目\"";
            else
                text += "値" + std::to_string(r) + "-" + std::to_string(c);
        }
        text += "\r\n";
    }
    return text;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_item_table: %s\n", what);
    std::exit(1);
}

QByteArray photographJpeg() {
    // Smooth gradients with grain, as a photograph compresses, rather than one flat colour.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(24));
            line[x] = qRgb((x / 16 + grain) & 255, (y / 12 + grain) & 255, ((x + y) / 28) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90)) fail("the JPEG could not be written");
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    UiStore ui;
    DocumentStore documents(ui);
    QWidget window;
    shell::QtNativeOps native(window);
    auto parsed = json::parse(R"({"template_id":"basic_design","groups":[
        {"major_category":"A","items":[{"item_name":"表を持つ項目"}]}]})");
    if (!parsed || !documents.loadParsed(parsed.value(), std::nullopt).ok()) fail("the document does not load");
    const Address at = Address::item(0, std::nullopt, 0);
    documents.select(at);
    const auto pasted = tableFromPaste(block(1000, 12), true, true);
    if (!pasted) fail("the block gave no table");
    addPastedTable(documents, at, *pasted);

    const views::PagePlace place{at, false, false};
    const appearance::AppearanceState look;

    std::vector<double> shown;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto page = std::make_unique<views::ItemPage>(views::PageServices{documents, ui, native});
        page->show(documents.state(), place, look);
        page->resize(900, 720);
        page->resize(900, page->heightForWidth(900));
        QImage visible(900, 720, QImage::Format_ARGB32_Premultiplied);
        page->render(&visible, {}, QRegion(0, 0, 900, 720));
        shown.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (page->tableGrids().empty() || page->tableGrids()[0]->model()->rowCount() != 1000)
            fail("the page does not show the table");
    }
    report("page with 1000x12 table", "200 ms", summarise(shown), shown.size());

    // Typing: the page follows the store as the document column makes it do.
    views::ItemPage page(views::PageServices{documents, ui, native});
    page.show(documents.state(), place, look);
    page.resize(900, page.heightForWidth(900));
    page.QWidget::show();
    auto subscription = documents.subscribe(
        [&](const DocumentState&, const DocumentState& after) { page.show(after, place, look); });
    QTableView* view = page.tableGrids()[0]->view();
    const QModelIndex cell = view->model()->index(500, 5);
    view->setFocus();
    view->setCurrentIndex(cell);  // opens the cell's editor, as a click does
    QPlainTextEdit* editor = nullptr;
    for (auto* e : view->findChildren<QPlainTextEdit*>(QStringLiteral("cellEditor")))
        if (e->isVisible()) editor = e;
    if (!editor) fail("no cell editor");
    std::vector<double> keys;
    for (int i = 0; i < runs * 4; ++i) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(editor, Qt::Key(Qt::Key_A + i % 26));
        keys.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const json::Value table = documentGroups(documents.state().document())[0]["items"][0]["tables"][0];
    if (cellText(table, 500, 5).size() != std::string("値501-5").size() + std::size_t(runs) * 4)
        fail(("the typed text did not reach the document: " + cellText(table, 500, 5)).c_str());
    if (page.builds() != 1) fail("the page was built again while typing");
    report("keystroke in a cell", "16 ms", summarise(keys), keys.size());

    const QByteArray jpeg = photographJpeg();
    std::vector<double> imports;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto figure = views::prepareFigureImage(jpeg, "image/jpeg");
        imports.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!figure || figure.value().size != PixelSize{1600, 1200}) fail("the JPEG was not imported");
    }
    std::printf("(JPEG of %.1f MB)\n", double(jpeg.size()) / 1e6);
    report("import 4000x3000 JPEG", "400 ms", summarise(imports), imports.size());
    return 0;
}
