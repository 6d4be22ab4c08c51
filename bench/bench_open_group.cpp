// The document layout over a group of 5,000 items, offscreen in a real window: how long selecting
// the group takes until the layout has painted, and how long each frame takes while scrolling
// through it. Every run is timed on its own; the median and the worst case are reported.
//
// Usage: bench_open_group [ITEMS [CORPUS]]   (default 5000 items written here)
// With CORPUS (a document made by make_corpus), the long group holds the corpus's first ITEMS
// items, taken across its groups with their tables and figures, in that document's template.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/model/document_model.h"
#include "shell/views/root_view.h"
#include "views/document_column.h"
#include "views/document_layout.h"
#include "bench_window.h"
#include "view_timing.h"

using namespace quild;
using namespace quild::bench;

namespace {

// A requirements document: a small first group, then one group of `count` items with text in
// every field, as a long requirements list would have.
json::Value bigDocument(int count) {
    const json::Value& templ = *findTemplate("requirements_doc");
    json::Value items = json::Value::emptyArray();
    const char* reviews[] = {"OK", "", "保留", "却下"};
    for (int i = 0; i < count; ++i) {
        json::Value item = blankItem(templ);
        item = item.set("title", "要件 " + std::to_string(i) + " 勤怠データを月次で集計して帳票に出力すること");
        item = item.set("content", "部署単位で月次勤怠表を出力できること。\n出力形式は Excel とする。");
        item = item.set("priority", i % 3 ? "中" : "高");
        item = item.set("review", reviews[i % 4]);
        items = items.append(item);
    }
    json::Value small =
        blankGroup(templ).set("major_category", "概要").set("items", json::Value::array({blankItem(templ)}));
    json::Value big = blankGroup(templ).set("major_category", "機能要件").set("items", items);
    return blankDocument(templ).set("groups", json::Value::array({small, big}));
}

// The corpus document with a small first group and one group of its first `count` items.
std::optional<json::Value> corpusDocument(const std::string& path, int count) {
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        std::fprintf(stderr, "bench_open_group: %s\n", parsed.error().message.c_str());
        return std::nullopt;
    }
    const json::Value& document = parsed.value();
    const auto groups = documentGroups(document);
    if (groups.empty()) return std::nullopt;
    std::vector<json::Value> items;
    auto take = [&](std::span<const json::Value> from) {
        for (const json::Value& item : from)
            if (int(items.size()) < count) items.push_back(item);
    };
    for (const json::Value& group : groups) {
        take(groupItems(group));
        for (const json::Value& child : groupChildren(group)) take(groupItems(child));
    }
    const json::Value small = groups[0].set("items", json::Value::array({groupItems(groups[0]).front()}))
                                  .set("children", json::Value::emptyArray());
    const json::Value big = groups[1 % groups.size()].set("items", json::Value::array(std::move(items)))
                                .set("children", json::Value::emptyArray());
    return document.set("groups", json::Value::array({small, big}));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::optional<json::Value> fromCorpus;
    if (argc > 2 && !(fromCorpus = corpusDocument(argv[2], count))) return 1;

    bench::BenchWindow editorWindow;
    DocumentStore& documents = editorWindow.documents;
    shell::views::RootView* root = editorWindow.root;

    if (!documents.loadParsed(fromCorpus ? *fromCorpus : bigDocument(count), std::nullopt).ok()) {
        std::fprintf(stderr, "bench_open_group: the document does not load\n");
        return 1;
    }
    QCoreApplication::processEvents();
    auto* layout = dynamic_cast<views::DocumentLayout*>(root->body());
    if (!layout) {
        std::fprintf(stderr, "bench_open_group: no document layout\n");
        return 1;
    }
    views::DocumentColumn* column = layout->column();
    PaintWatch watch;
    column->viewport()->installEventFilter(&watch);
    const std::size_t shown = groupItems(documentGroups(documents.state().document())[1]).size();
    std::printf("group of %zu items%s, window 1100 x 720, offscreen\n", shown, fromCorpus ? " from the corpus" : "");

    std::vector<double> open;
    for (int run = 0; run < 15; ++run) {
        documents.select(Address::group(0));
        untilPainted(watch);
        QElapsedTimer timer;
        timer.start();
        documents.select(Address::group(1));
        untilPainted(watch);
        open.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("select group until painted", "<= 150 ms", summarise(open), open.size());

    // Scrolling: one wheel step (three bars) per frame from the top to the end, then jumps.
    reportScrolling(column->verticalScrollBar(), watch, 120, std::size_t(-1));

    // Opening items far down the group: the page is built and the card scrolled into place.
    std::vector<double> pages;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        documents.selectItem(std::size_t((i * 251) % count));
        untilPainted(watch);
        pages.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("open an item until painted", "-", summarise(pages), pages.size());
    return 0;
}
