// The link editor and the impact view over a project of 5,000 requirements and 5,000 basic-design
// records with 10,000 links, offscreen in a real window: opening until painted, each frame while
// scrolling and jumping through the columns, a pointer move over the curves, and the impact view
// from a requirement until painted. Every run is timed on its own; median, p99 and worst reported.
//
// Usage: bench_link_editor [RECORDS [local|scattered]]   (default 5000, both patterns)
//   local:     record j of the basic design links to requirements j and j + 1 (a trace that
//              follows the documents' order, as real ones mostly do);
//   scattered: record j links to requirement j and to one requirement anywhere (a long curve for
//              every other link: thousands cross every screen).
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "shell/views/root_view.h"
#include "trace/impact_rows.h"
#include "trace/impact_view.h"
#include "trace/link_canvas.h"
#include "trace/link_editor_view.h"
#include "bench_window.h"
#include "view_timing.h"

using namespace quild;
using quild::bench::PaintWatch;
using quild::bench::untilPainted;

namespace {

json::Value slotDocument(std::string_view templateId, const std::vector<json::Value>& items) {
    const json::Value& templ = *findTemplate(templateId);
    const json::Value group =
        blankGroup(templ).set("major_category", "機能").set("no_format", "numeric").set("items", json::Value::array(items));
    return blankDocument(templ).set("groups", json::Value::array({group}));
}

json::Value pairProject(int count, bool scattered) {
    std::vector<json::Value> requirements, basic;
    for (int i = 0; i < count; ++i) {
        requirements.push_back(json::Value::object({{json::Value("rid"), json::Value("r" + std::to_string(i))},
                                                    {json::Value("no"), json::Value("1-" + std::to_string(i + 1))},
                                                    {json::Value("title"), json::Value("勤怠データを月次で集計する要件 " + std::to_string(i))}}));
        const int second = scattered ? int((std::uint64_t(i) * 2654435761u) % std::uint64_t(count)) : std::min(i + 1, count - 1);
        basic.push_back(json::Value::object(
            {{json::Value("rid"), json::Value("b" + std::to_string(i))},
             {json::Value("no"), json::Value("1-" + std::to_string(i + 1))},
             {json::Value("title"), json::Value("集計処理の設計 " + std::to_string(i))},
             {json::Value("links"), json::Value::array({json::Value("r" + std::to_string(i)),
                                                        json::Value("r" + std::to_string(second))})}}));
    }
    json::Value documents = json::Value::object({
        {json::Value("requirements"), slotDocument("requirements_doc", requirements)},
        {json::Value("basic_design"), slotDocument("basic_design", basic)},
    });
    return json::Value::object({{json::Value("schema"), json::Value("orvikquild.project")},
                                {json::Value("schema_version"), json::Value("1.0.0")},
                                {json::Value("project_meta"), json::Value::emptyObject()},
                                {json::Value("documents"), documents}});
}

void run(int count, bool scattered) {
    bench::BenchWindow editorWindow;
    UiStore& ui = editorWindow.ui;
    DocumentStore& documents = editorWindow.documents;
    shell::views::RootView* root = editorWindow.root;
    documents.loadProjectParsed(pairProject(count, scattered), std::nullopt);
    QCoreApplication::processEvents();
    std::printf("\n== %d x %d records, %d links, %s, window 1100 x 720, offscreen\n", count, count, 2 * count,
                scattered ? "scattered" : "local");

    PaintWatch watch;
    bench::Series open;
    trace::LinkCanvas* canvas = nullptr;
    for (int i = 0; i < 15; ++i) {
        ui.setLinkEditorOpen(false);
        QCoreApplication::processEvents();
        open.time([&] {
            ui.setLinkEditorOpen(true);
            auto* view = dynamic_cast<trace::LinkEditorView*>(root->body());
            if (!view) {
                std::fprintf(stderr, "bench_link_editor: no link editor\n");
                std::exit(1);
            }
            canvas = view->canvas();
            canvas->viewport()->installEventFilter(&watch);
            untilPainted(watch);
        });
    }
    open.report("open link editor until painted", "<= 200 ms");

    QScrollBar* bar = canvas->verticalScrollBar();
    bench::Series frames;
    std::size_t mostCurves = 0;
    for (int value = 0; value <= bar->maximum(); value += 4 * 36) {
        frames.time([&] {
            bar->setValue(value);
            untilPainted(watch);
        });
        mostCurves = std::max(mostCurves, canvas->paintedLinks());
    }
    frames.report("scroll 4 rows per frame", "< 16 ms");
    bench::timeScrollBarJumps(bar, watch).report("scroll bar jump per frame", "< 16 ms");
    std::printf("%-32s %zu of %d\n", "most curves painted in a frame", mostCurves, 2 * count);

    // The pointer sweeping across the gap: hit-testing every curve near it, repainting on a change.
    bench::Series moves;
    for (int i = 0; i < 300; ++i) {
        const QPointF at(trace::LinkCanvas::kMargin + 300 + (i % 150), 40 + (i * 7) % 600);
        QMouseEvent move(QEvent::MouseMove, at, canvas->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        moves.time([&] {
            QCoreApplication::sendEvent(canvas->viewport(), &move);
            QCoreApplication::processEvents();
        });
    }
    moves.report("pointer move over the curves", "< 16 ms");

    bench::Series impact;
    for (int i = 0; i < 15; ++i) {
        ui.setImpactViewOpen(false);
        ui.setLinkEditorOpen(false);
        QCoreApplication::processEvents();
        impact.time([&] {
            ui.setImpactViewOpen(true);
            auto* view = dynamic_cast<trace::ImpactView*>(root->body());
            if (!view) {
                std::fprintf(stderr, "bench_link_editor: no impact view\n");
                std::exit(1);
            }
            PaintWatch rowsPainted;
            view->rows()->viewport()->installEventFilter(&rowsPainted);
            untilPainted(rowsPainted);
        });
    }
    impact.report("open impact view until painted", "-");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5000;
    const std::string pattern = argc > 2 ? argv[2] : "";
    if (pattern.empty() || pattern == "local") run(count, false);
    if (pattern.empty() || pattern == "scattered") run(count, true);
    return 0;
}
