// The trace logic on the trace project of the corpus: 20,000 records per design document and
// 60,000 links, with one requirement reached by 1,000 records (the first link of the first
// basic-design item).
//
// The project path comes from QUILD_TRACE_CORPUS (default build/release/corpus/trace_project.mlproj;
// make it with make_corpus or scripts/run-bench.sh). The project is read once, as the editor holds
// it after opening; each benchmark then measures one call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/project/project.h"
#include "core/trace/impact_analysis.h"
#include "core/trace/incomplete_entries.h"
#include "core/trace/project_documents.h"

namespace {

using quild::Value;

std::string corpusPath() {
    const char* env = std::getenv("QUILD_TRACE_CORPUS");
    return env && *env ? env : "build/release/corpus/trace_project.mlproj";
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_trace: %s\n", what.c_str());
    std::exit(1);
}

const Value& project() {
    static const Value loaded = [] {
        auto parsed = quild::json::readJsonFile(corpusPath());
        if (!parsed) fail("cannot read " + corpusPath() + ": " + parsed.error().message);
        if (!quild::isProjectValue(parsed.value())) fail(corpusPath() + " is not a project");
        return quild::readProject(parsed.value()).project;
    }();
    return loaded;
}

const Value& document(quild::SlotKey slot) { return quild::projectSlotDocument(project(), quild::slotKeyName(slot)); }

// The hub requirement; the run stops when it does not reach the 1,000 records the figures are for.
const std::string& origin() {
    static const std::string rid = [] {
        std::string hub(document(quild::SlotKey::BasicDesign)["groups"][0]["items"][0]["links"][0].str());
        const std::size_t reached = quild::analyzeImpact(project(), hub).affected.size();
        if (reached != 1000) fail("the origin reaches " + std::to_string(reached) + " records, not 1,000");
        return hub;
    }();
    return rid;
}

// What the impact view and `quild impact` run: the links read from the project, then the search.
void AnalyzeImpact(benchmark::State& state) {
    const std::string& rid = origin();
    for (auto _ : state) benchmark::DoNotOptimize(quild::analyzeImpact(project(), rid));
}
BENCHMARK(AnalyzeImpact)->Unit(benchmark::kMillisecond);

// Reading the records and links alone (what `quild check` needs besides the review counts).
void ReadTraceLinks(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(quild::TraceLinks(project()));
}
BENCHMARK(ReadTraceLinks)->Unit(benchmark::kMillisecond);

// Another origin over links already read, as when the user picks another requirement.
void AnalyzeFromReadLinks(benchmark::State& state) {
    const quild::TraceLinks links(project());
    const std::string& rid = origin();
    for (auto _ : state) benchmark::DoNotOptimize(links.analyze(rid));
}
BENCHMARK(AnalyzeFromReadLinks)->Unit(benchmark::kMillisecond);

// The incomplete list's entries of the three design documents.
void IncompleteEntries(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        count = 0;
        for (quild::SlotKey slot : quild::designSlots()) {
            const Value& doc = document(slot);
            count += quild::incompleteEntries(doc, *quild::findTemplate(doc["template_id"].str())).size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(IncompleteEntries)->Unit(benchmark::kMillisecond);

// The skeleton copy of the 20,000 requirements into basic design.
void SkeletonCopy(benchmark::State& state) {
    const Value& requirements = document(quild::SlotKey::Requirements);
    for (auto _ : state)
        benchmark::DoNotOptimize(quild::buildSkeletonCopy(requirements, quild::SlotKey::Requirements,
                                                          *quild::findTemplate("basic_design"),
                                                          quild::SlotKey::BasicDesign));
}
BENCHMARK(SkeletonCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
