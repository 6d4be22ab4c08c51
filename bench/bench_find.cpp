// Find on the corpus, offscreen in the editor's window of 1100 x 720:
// - the project search over the trace project (20,000 records per design document): a search term
//   given to the panel until it has painted its first rows, for a term with tens of thousands of
//   hits and for a rare one, and the search alone (searchProject) for the same terms;
// - the find bar over the 20,000-item requirements document: each keystroke of a term typed into
//   the bar until the document column has painted (the search, the count and the jump to the
//   first hit), and the search alone.
//
// Usage: bench_find [project | bar]   (both when none is given)
// The files come from QUILD_TRACE_CORPUS (default build/release/corpus/trace_project.mlproj) and
// QUILD_DOCUMENT_CORPUS (default build/release/corpus/requirements.mld); make them with make_corpus
// or scripts/run-bench.sh.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_window.h"
#include "core/json/parse.h"
#include "core/search/document_search.h"
#include "trace/project_search_view.h"
#include "view_timing.h"
#include "views/document_column.h"
#include "views/document_layout.h"
#include "views/find_bar.h"

using namespace quild;
using namespace quild::bench;

namespace {

std::string corpus(const char* variable, const char* fallback) {
    const char* env = std::getenv(variable);
    return env && *env ? env : fallback;
}

// Terms typed into the find fields: one with many hits, one with few.
const char* const kTerms[] = {"監査証跡", "ＣＳＶ出力"};

std::optional<json::Value> read(const std::string& path) {
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        std::fprintf(stderr, "bench_find: cannot read %s: %s\n", path.c_str(), parsed.error().message.c_str());
        return std::nullopt;
    }
    return parsed.value();
}

int benchProjectSearch() {
    const std::string path = corpus("QUILD_TRACE_CORPUS", "build/release/corpus/trace_project.mlproj");
    const auto parsed = read(path);
    if (!parsed) return 1;
    BenchWindow editorWindow;
    editorWindow.documents.loadProjectParsed(*parsed, path);
    editorWindow.ui.setSearchViewOpen(true);
    QCoreApplication::processEvents();
    auto* panel = dynamic_cast<trace::ProjectSearchView*>(editorWindow.root->body());
    if (!panel) {
        std::fprintf(stderr, "bench_find: no project search\n");
        return 1;
    }
    std::printf("trace project %s, window 1100 x 720, offscreen\n", path.c_str());
    for (const char* term : kTerms) {
        Series alone, shown;
        const TextMatcher matcher(term);
        std::size_t hits = 0;
        for (int run = 0; run < 15; ++run)
            alone.time([&] { hits = searchProject(editorWindow.documents.state().project(), matcher).size(); });
        for (int run = 0; run < 15; ++run) {
            panel->field()->clear();
            QCoreApplication::processEvents();
            shown.time([&] {
                PaintWatch painted;
                panel->viewport()->installEventFilter(&painted);
                panel->field()->setText(QString::fromUtf8(term));
                untilPainted(painted);
                panel->viewport()->removeEventFilter(&painted);
            });
        }
        std::printf("\n\"%s\": %zu hits, %zu rows shown\n", term, hits, panel->visibleRows().size());
        alone.report("search the project", "-");
        shown.report("until the panel shows its rows", "<= 100 ms");
    }
    return 0;
}

int benchFindBar() {
    const std::string path = corpus("QUILD_DOCUMENT_CORPUS", "build/release/corpus/requirements.mld");
    const auto parsed = read(path);
    if (!parsed) return 1;
    BenchWindow editorWindow;
    if (!editorWindow.documents.loadParsed(*parsed, path).ok()) {
        std::fprintf(stderr, "bench_find: %s does not load\n", path.c_str());
        return 1;
    }
    QCoreApplication::processEvents();
    auto* layout = dynamic_cast<views::DocumentLayout*>(editorWindow.root->body());
    if (!layout) {
        std::fprintf(stderr, "bench_find: no document layout\n");
        return 1;
    }
    views::FindBar* bar = layout->findBar();
    bar->open(false);
    QCoreApplication::processEvents();
    std::printf("\ndocument %s, window 1100 x 720, offscreen\n", path.c_str());
    for (const char* term : kTerms) {
        Series alone, aloneFirst, first, keys;
        const DocumentState& state = editorWindow.documents.state();
        const TextMatcher matcher(term);
        const QString text = QString::fromUtf8(term);
        // What the first keystroke searches for: the term's first character alone.
        const TextMatcher firstMatcher(QString(text.front()).toStdString());
        std::size_t hits = 0, firstHits = 0;
        for (int run = 0; run < 15; ++run)
            alone.time([&] { hits = searchDocument(state.document(), *state.templ(), matcher).size(); });
        for (int run = 0; run < 15; ++run)
            aloneFirst.time(
                [&] { firstHits = searchDocument(state.document(), *state.templ(), firstMatcher).size(); });
        for (int run = 0; run < 10; ++run) {
            bar->findField()->clear();
            QCoreApplication::processEvents();
            // One keystroke a character, as the input method commits it; the first of a term
            // searches the whole document, those after it narrow its hits down.
            for (QChar c : text)
                (c == text.front() ? first : keys).time([&] {
                    PaintWatch painted;
                    layout->column()->viewport()->installEventFilter(&painted);
                    bar->findField()->insert(QString(c));
                    untilPainted(painted);
                    layout->column()->viewport()->removeEventFilter(&painted);
                });
        }
        std::printf("\n\"%s\": %zu hits in the document, %zu of its first character\n", term, hits, firstHits);
        alone.report("search the document", "-");
        aloneFirst.report("search for the first character", "-");
        first.report("the first keystroke of a term", "<= 30 ms");
        keys.report("a keystroke typing on", "<= 30 ms");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    const int project = only.empty() || only == "project" ? benchProjectSearch() : 0;
    const int document = only.empty() || only == "bar" ? benchFindBar() : 0;
    return project || document;
}
