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
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/value.h"
#include "core/json/parse.h"
#include "core/project/project.h"
#include "core/review/review_rules.h"
#include "core/trace/impact_analysis.h"
#include "core/trace/incomplete_entries.h"
#include "core/trace/current_fingerprints.h"
#include "core/trace/link_stamps.h"
#include "core/trace/project_documents.h"
#include "core/trace/trace_matrix.h"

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

// The trace matrix of the whole project: links read, rows, gaps, coverage and the filter's texts,
// as the matrix view and `quild matrix` build it.
void BuildTraceMatrix(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        const quild::TraceMatrix matrix(project());
        rows = matrix.rows().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BuildTraceMatrix)->Unit(benchmark::kMillisecond);

// One run of the matrix's text filter over every row, as at each keystroke.
void FilterTraceMatrix(benchmark::State& state) {
    const quild::TraceMatrix matrix(project());
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = matrix.filtered(quild::MatrixFilter::All, "1-1").size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(FilterTraceMatrix)->Unit(benchmark::kMillisecond);

// The skeleton copy of the 20,000 requirements into basic design.
void SkeletonCopy(benchmark::State& state) {
    const Value& requirements = document(quild::SlotKey::Requirements);
    for (auto _ : state)
        benchmark::DoNotOptimize(quild::buildSkeletonCopy(requirements, quild::SlotKey::Requirements,
                                                          *quild::findTemplate("basic_design"),
                                                          quild::SlotKey::BasicDesign));
}
BENCHMARK(SkeletonCopy)->Unit(benchmark::kMillisecond);

// The project with every link confirmed, then the hub requirement retitled: the links of the
// records linking to it directly are suspect.
struct SuspectCase {
    Value confirmed;  // every link confirmed, before the edit
    Value project;
    Value hub;                      // the retitled requirement
    std::vector<Value> downstream;  // the records linking to it
};
const SuspectCase& suspectCase() {
    static const SuspectCase made = [] {
        using namespace quild;
        const Value confirmed =
            confirmedProject(project(), UpstreamFingerprints(project()), [](const Value&) { return true; });
        const Value requirements = projectSlotDocument(confirmed, "requirements");
        SuspectCase c;
        Value retitled;
        const Value next = json::mapItems(requirements["groups"], [&](const Value& group, std::size_t) {
            return group.set("items", json::mapItems(group["items"], [&](const Value& item, std::size_t) {
                if (itemRid(item) != origin()) return item;
                retitled = item.set("title", "改訂: " + fieldText(item, "title"));
                return retitled;
            }));
        });
        c.confirmed = confirmed;
        c.hub = retitled;
        c.project = confirmed.set("documents", confirmed["documents"].set("requirements", requirements.set("groups", next)));
        forEachProjectItem(c.project, [&](const Value& item, SlotKey, const Address&) {
            if (linkStamp(item, origin())) c.downstream.push_back(item);
        });
        if (c.downstream.empty()) fail("no record links to the hub");
        return c;
    }();
    return made;
}

// Every record's fingerprint and the suspect links of the project, as `quild suspect` and
// `quild check` work them out.
void SuspectLinks(benchmark::State& state) {
    const SuspectCase& c = suspectCase();
    std::size_t suspect = 0;
    for (auto _ : state) {
        suspect = quild::suspectLinks(c.project).size();
        benchmark::DoNotOptimize(suspect);
    }
    state.counters["suspect"] = static_cast<double>(suspect);
}
BENCHMARK(SuspectLinks)->Unit(benchmark::kMillisecond);

// Every record's fingerprint alone, as the editor works them out once after opening a project.
void RecordFingerprints(benchmark::State& state) {
    const SuspectCase& c = suspectCase();
    for (auto _ : state) benchmark::DoNotOptimize(quild::UpstreamFingerprints(c.project));
}
BENCHMARK(RecordFingerprints)->Unit(benchmark::kMillisecond);

// After an edit of the hub's title: its fingerprint alone worked out again, then the marks of the
// records linking to it, as the editor's marks follow an edit.
void SuspectMarksAfterAnEdit(benchmark::State& state) {
    const SuspectCase& c = suspectCase();
    quild::UpstreamFingerprints current(project());
    const Value* templ = quild::findTemplate("requirements_doc");
    std::size_t marked = 0;
    for (auto _ : state) {
        current.update(c.hub, templ);
        marked = 0;
        for (const Value& item : c.downstream) marked += quild::hasSuspectLink(item, current) ? 1 : 0;
        benchmark::DoNotOptimize(marked);
    }
    if (marked != c.downstream.size()) fail("the edit marked " + std::to_string(marked) + " records");
    state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(SuspectMarksAfterAnEdit)->Unit(benchmark::kMillisecond);

// The same edit as the editor's views meet it: the project before and after the hub's title edit
// handed to the fingerprints the marks read, which find the one changed record by comparing the
// two projects (every other document, group and item the same value), then the marks of the
// records linking to the hub.
void EditorMarksAfterAnEdit(benchmark::State& state) {
    const SuspectCase& c = suspectCase();
    quild::CurrentFingerprints current;
    std::size_t marked = 0, worked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        current.of(c.confirmed);
        state.ResumeTiming();
        const quild::UpstreamFingerprints& now = current.of(c.project);
        worked = current.lastWorked();
        marked = 0;
        for (const Value& item : c.downstream) marked += quild::hasSuspectLink(item, now) ? 1 : 0;
        benchmark::DoNotOptimize(marked);
    }
    if (marked != c.downstream.size()) fail("the edit marked " + std::to_string(marked) + " records");
    if (worked != 1) fail("the edit worked out " + std::to_string(worked) + " fingerprints again");
    state.counters["marked"] = static_cast<double>(marked);
}
BENCHMARK(EditorMarksAfterAnEdit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
