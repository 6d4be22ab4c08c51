// Store actions on the large corpus: each action runs many times through the DocumentStore and
// every single run is timed, so the median and the worst case can both be reported. First, what
// a full undo history of item edits adds to the peak memory.
//
// Usage: bench_store [FILE]   (default: QUILD_CORPUS, else build/release/corpus/requirements.mld)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/json/parse.h"
#include "core/store/document_store.h"

using namespace quild;

namespace {

struct Timing {
    double median, worst;
};

// Times `action` `runs` times; `reset` runs untimed after each, to keep the document's size.
Timing measure(int runs, const std::function<void(int)>& action, const std::function<void(int)>& reset) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        action(i);
        auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (reset) reset(i);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// The process's peak resident set so far, in KiB.
long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void report(const char* name, const char* target, Timing t) {
    std::printf("%-24s median %8.3f ms   worst %8.3f ms   (target %s)\n", name, t.median, t.worst, target);
}

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QUILD_CORPUS");
    const std::string path = argc > 1 ? argv[1] : env && *env ? env : "build/release/corpus/requirements.mld";
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        std::fprintf(stderr, "bench_store: %s\n", parsed.error().message.c_str());
        return 1;
    }
    UiStore ui;
    DocumentStore store(ui);
    if (!store.loadParsed(parsed.value(), path).ok()) {
        std::fprintf(stderr, "bench_store: the corpus does not load\n");
        return 1;
    }
    auto item = [&](std::size_t g, std::size_t i) { return documentGroups(store.state().document())[g]["items"][i]; };
    std::printf("corpus: %s, %zu groups\n", path.c_str(), documentGroups(store.state().document()).size());
    const int runs = 200;

    // A full history: as many item edits as steps are kept, each on an item of its own, so that no
    // two steps share the path they copied.
    const long peakBefore = peakRssKiB();
    const std::size_t groups = documentGroups(store.state().document()).size();
    for (std::size_t i = 0; i < DocumentStore::kMaxUndoSteps; ++i) {
        const std::size_t g = i % groups, ii = i / groups;
        if (ii >= groupItems(documentGroups(store.state().document())[g]).size()) continue;
        store.updateItem(Address::item(g, std::nullopt, ii), item(g, ii).set("content", Value("履歴 " + std::to_string(i))));
    }
    const long peakAfter = peakRssKiB();
    std::printf("%-24s %zu steps: peak RSS %ld -> %ld KiB (+%.1f %%)   (target <= 10 %%)\n", "undo history",
                store.state().undoSteps, peakBefore, peakAfter,
                100.0 * static_cast<double>(peakAfter - peakBefore) / static_cast<double>(peakBefore));

    report("updateItem", "<= 1 ms",
           measure(
               runs,
               [&](int i) {
                   store.updateItem(Address::item(10, std::nullopt, 200),
                                    item(10, 200).set("content", Value("変更 " + std::to_string(i))));
               },
               nullptr));
    report("addItem", "<= 1 ms", measure(runs, [&](int) { store.addItem(Address::group(20)); },
                                         [&](int) { store.removeItem(Address::item(20, std::nullopt, 400)); }));
    report("moveItem", "<= 1 ms", measure(runs, [&](int i) {
        store.moveItem(Address::item(30, std::nullopt, 100), i % 2 ? -1 : 1);
    }, nullptr));
    report("relocateItem (groups)", "<= 1 ms", measure(runs, [&](int) {
        store.relocateItem(Address::item(5, std::nullopt, 0), Address::group(6), 0);
    }, [&](int) { store.relocateItem(Address::item(6, std::nullopt, 0), Address::group(5), 0); }));
    report("duplicateGroup", "<= 10 ms", measure(runs, [&](int) { store.duplicateGroup(Address::group(3)); },
                                                  [&](int) { store.removeGroup(Address::group(4)); }));
    report("removeGroup", "<= 10 ms", measure(runs, [&](int) { store.removeGroup(Address::group(4)); },
                                               [&](int) { store.duplicateGroup(Address::group(3)); }));
    report("setNumberingSeparator", "<= 10 ms",
           measure(runs, [&](int i) { store.setNumberingSeparator(i % 2 ? "-" : "."); }, nullptr));
    // Undo and redo of a group deletion, each timed with the other as the reset.
    store.removeGroup(Address::group(4));
    report("undo removeGroup", "<= 10 ms", measure(runs, [&](int) { store.undo(); }, [&](int) { store.redo(); }));
    report("redo removeGroup", "<= 10 ms", measure(runs, [&](int) { store.redo(); }, [&](int) { store.undo(); }));
    return 0;
}
