// The project views over a project of three design documents of 20,000 items each (100 groups of
// 200), half of whose items are not reviewed OK: 30,000 entries in the incomplete list. Offscreen
// in a real window of 1100 x 720, timed until painted: opening the incomplete list, scrolling it,
// and switching the document tab between two of the 20,000-item documents. Then the trace matrix
// (トレース表) over the corpus's trace project (20,000 records per design document, 60,000 links):
// opening it until painted, the matrix built afresh each time as when it opens from the header,
// and scrolling it. Last the compare view: the corpus's 20,000-item document open, compared with
// its later version with 1 % of the items changed, moved, added or removed (bench/make_diff_copy.py),
// opened until painted (the other file read and the diff made each time) and scrolled.
//
// Usage: bench_project_views [ITEMS_PER_DOCUMENT]   (default 20000)
//        bench_project_views compare                  (the compare view alone)
// The trace project comes from QUILD_TRACE_CORPUS (default build/release/corpus/trace_project.mlproj;
// make it with make_corpus or scripts/run-bench.sh). The compared pair comes from
// QUILD_DOCUMENT_CORPUS (default build/release/corpus/requirements.mld) and QUILD_CHANGED_CORPUS
// (default build/release/corpus/requirements_changed.mld; make it with bench/make_diff_copy.py).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "shell/views/root_view.h"
#include "trace/compare_view.h"
#include "trace/document_tabs.h"
#include "trace/incomplete_list_view.h"
#include "trace/trace_matrix_view.h"
#include "views/document_column.h"
#include "views/document_layout.h"
#include "bench_window.h"
#include "view_timing.h"

using namespace quild;
using namespace quild::bench;

namespace {

constexpr int kGroupSize = 200;

// `count` items in groups of 200 under the slot's template; every second item is reviewed OK, the
// others are empty, on hold or rejected in turn.
json::Value designDocument(SlotKey slot, int count) {
    const json::Value& templ = *findTemplate(slotDefaultTemplate(slot));
    const std::string titleKey = slot == SlotKey::Requirements ? "title" : "item_name";
    const char* open[] = {"", "保留", slot == SlotKey::Requirements ? "却下" : "NG"};
    std::vector<json::Value> groups;
    for (int g = 0; g * kGroupSize < count; ++g) {
        std::vector<json::Value> items;
        for (int i = g * kGroupSize; i < std::min(count, (g + 1) * kGroupSize); ++i)
            items.push_back(blankItem(templ)
                                .set(titleKey, std::string(slotLabel(slot)) + " 項目 " + std::to_string(i) +
                                                   " 勤怠データを月次で集計して帳票に出力する")
                                .set("content", "部署単位で月次勤怠表を出力できること。")
                                .set("review", i % 2 ? open[(i / 2) % 3] : "OK"));
        groups.push_back(blankGroup(templ)
                             .set("major_category", "機能 " + std::to_string(g))
                             .set("no_format", "category-seq")
                             .set("items", json::Value::array(std::move(items))));
    }
    return blankDocument(templ).set("groups", json::Value::array(std::move(groups)));
}

json::Value bigProject(int count) {
    json::Value documents = json::Value::emptyObject();
    for (SlotKey slot : {SlotKey::Requirements, SlotKey::BasicDesign, SlotKey::DetailDesign})
        documents = documents.set(slotKeyName(slot), designDocument(slot, count));
    return blankProject().set("documents", documents);
}

// Times `change` until the widget named `name` has painted, `runs` times, with `reset` before each.
template <class Reset, class Change>
std::vector<double> timed(QWidget& root, const char* name, int runs, Reset reset, Change change) {
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        reset();
        QCoreApplication::processEvents();
        PaintWatch watch;
        QElapsedTimer timer;
        timer.start();
        change();
        // The view may be made by the change itself.
        QWidget* target = root.findChild<QWidget*>(QString::fromLatin1(name));
        if (!target) return {};
        target->installEventFilter(&watch);
        untilPainted(watch);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        target->removeEventFilter(&watch);
    }
    return ms;
}

std::string corpusPath(const char* variable, const char* fallback) {
    const char* env = std::getenv(variable);
    return env && *env ? env : fallback;
}

std::string traceCorpusPath() { return corpusPath("QUILD_TRACE_CORPUS", "build/release/corpus/trace_project.mlproj"); }

// The trace matrix over the corpus's trace project, in a window of its own.
int benchTraceMatrix() {
    const std::string path = traceCorpusPath();
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        std::fprintf(stderr, "bench_project_views: cannot read %s: %s\n", path.c_str(), parsed.error().message.c_str());
        return 1;
    }
    bench::BenchWindow editorWindow;
    UiStore& ui = editorWindow.ui;
    DocumentStore& documents = editorWindow.documents;
    shell::views::RootView* root = editorWindow.root;
    documents.loadProjectParsed(parsed.value(), path);
    QCoreApplication::processEvents();
    if (!documents.state().hasProject()) {
        std::fprintf(stderr, "bench_project_views: %s is not a project\n", path.c_str());
        return 1;
    }

    // Made afresh each time it opens, the matrix with it; wall and processor time, as the machine
    // may be busy with other work.
    bench::Series open;
    trace::TraceMatrixView* matrix = nullptr;
    for (int run = 0; run < 15; ++run) {
        ui.setMatrixViewOpen(false);
        QCoreApplication::processEvents();
        open.time([&] {
            ui.setMatrixViewOpen(true);
            matrix = dynamic_cast<trace::TraceMatrixView*>(root->body());
            if (!matrix) return;
            PaintWatch painted;
            matrix->viewport()->installEventFilter(&painted);
            untilPainted(painted);
            matrix->viewport()->removeEventFilter(&painted);
        });
        if (!matrix || !matrix->matrix()) {
            std::fprintf(stderr, "bench_project_views: no trace matrix\n");
            return 1;
        }
    }
    std::printf("\ntrace project %s: %zu matrix rows, window 1100 x 720, offscreen\n", path.c_str(),
                matrix->matrix()->rows().size());
    open.report("open the trace matrix", "<= 150 ms");

    PaintWatch watch;
    matrix->viewport()->installEventFilter(&watch);
    // Three rows a frame, as a wheel step scrolls them.
    reportScrolling(matrix->verticalScrollBar(), watch, 3 * matrix->verticalScrollBar()->singleStep(), 3000);
    matrix->viewport()->removeEventFilter(&watch);
    return 0;
}

// The compare view: the later version open, compared with the earlier file, in a window of its own.
int benchCompareView() {
    const std::string before = corpusPath("QUILD_DOCUMENT_CORPUS", "build/release/corpus/requirements.mld");
    const std::string after = corpusPath("QUILD_CHANGED_CORPUS", "build/release/corpus/requirements_changed.mld");
    auto parsed = json::readJsonFile(after);
    if (!parsed) {
        std::fprintf(stderr, "bench_project_views: cannot read %s: %s\n", after.c_str(), parsed.error().message.c_str());
        return 1;
    }
    bench::BenchWindow editorWindow;
    UiStore& ui = editorWindow.ui;
    if (!editorWindow.documents.loadParsed(parsed.value(), after).ok()) {
        std::fprintf(stderr, "bench_project_views: %s does not load\n", after.c_str());
        return 1;
    }
    QCoreApplication::processEvents();

    // Made afresh each time it opens: the earlier file read, the diff made, the list built.
    bench::Series open;
    trace::CompareView* compare = nullptr;
    for (int run = 0; run < 15; ++run) {
        ui.closeCompareView();
        QCoreApplication::processEvents();
        open.time([&] {
            ui.openCompareView(before);
            compare = dynamic_cast<trace::CompareView*>(editorWindow.root->body());
            if (!compare) return;
            PaintWatch painted;
            compare->list()->installEventFilter(&painted);
            untilPainted(painted);
            compare->list()->removeEventFilter(&painted);
        });
        if (!compare || compare->diff().empty()) {
            std::fprintf(stderr, "bench_project_views: no changes between %s and %s\n", before.c_str(), after.c_str());
            return 1;
        }
    }
    std::printf("\ncompare %s with %s: %s, window 1100 x 720, offscreen\n", after.c_str(), before.c_str(),
                compare->summary()->text().toStdString().c_str());
    open.report("open the compare view", "<= 300 ms");

    auto* rows = static_cast<QAbstractScrollArea*>(compare->list()->parentWidget());
    PaintWatch watch;
    rows->viewport()->installEventFilter(&watch);
    // Three records a frame, as a wheel step scrolls them.
    reportScrolling(rows->verticalScrollBar(), watch, 3 * rows->verticalScrollBar()->singleStep(), 3000);
    rows->viewport()->removeEventFilter(&watch);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The compare view alone.
    if (argc > 1 && std::string(argv[1]) == "compare") return benchCompareView();
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;

    bench::BenchWindow editorWindow;
    UiStore& ui = editorWindow.ui;
    DocumentStore& documents = editorWindow.documents;
    shell::views::RootView* root = editorWindow.root;

    documents.loadProjectParsed(bigProject(count), std::nullopt);
    QCoreApplication::processEvents();
    trace::DocumentTabs* tabs = root->findChild<trace::DocumentTabs*>();
    if (!tabs || !documents.state().hasProject()) {
        std::fprintf(stderr, "bench_project_views: no project tabs\n");
        return 1;
    }
    ui.setIncompleteViewOpen(true);
    QCoreApplication::processEvents();
    auto* list = dynamic_cast<trace::IncompleteListView*>(root->body());
    if (!list) {
        std::fprintf(stderr, "bench_project_views: no incomplete list\n");
        return 1;
    }
    std::size_t entries = 0;
    for (SlotKey slot : designSlots()) entries += list->entryCount(slot);
    std::printf("3 design documents of %d items, %zu incomplete entries, window 1100 x 720, offscreen\n", count,
                entries);

    // The list is made afresh each time it opens: the document layout first, then the list.
    const auto open = timed(
        *root, "incompleteViewport", 15, [&] { ui.setIncompleteViewOpen(false); },
        [&] { tabs->incompleteTab()->click(); });
    report("open the incomplete list", "<= 150 ms", summarise(open), open.size());

    list = dynamic_cast<trace::IncompleteListView*>(root->body());
    PaintWatch watch;
    list->viewport()->installEventFilter(&watch);
    // Three rows a frame, as a wheel step scrolls them.
    reportScrolling(list->verticalScrollBar(), watch, 138, 3000);
    list->viewport()->removeEventFilter(&watch);

    // Back to the documents, then tab to tab between requirements and basic design.
    tabs->tab(SlotKey::Requirements)->click();
    QCoreApplication::processEvents();
    std::vector<double> switches;
    for (int run = 0; run < 15; ++run) {
        const SlotKey to = run % 2 ? SlotKey::Requirements : SlotKey::BasicDesign;
        const auto one = timed(
            *root, "columnViewport", 1, [] {}, [&] { tabs->tab(to)->click(); });
        if (one.empty()) return 1;
        switches.push_back(one.front());
    }
    report("switch document tab", "<= 100 ms", summarise(switches), switches.size());
    if (const int failed = benchTraceMatrix()) return failed;
    return benchCompareView();
}
