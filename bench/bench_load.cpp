// Opening and saving the large corpus, next to the library parser's own floor on the same file.
//
// The corpus path comes from QUILD_CORPUS (default build/release/corpus/requirements.mld; make it
// with make_corpus or scripts/run-bench.sh). Tearing down what an iteration built is left out of
// the timings: a load is measured up to the moment the document is ready.
//
// Every benchmark also reports the minor page faults of one pass ("faults"): first touches of fresh
// memory cost far more on some virtual machines than the parsing itself, and the *InMemory
// variants, which start from text already read, separate that cost from the CPU work.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/file_sink.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"

namespace {

std::string corpusPath() {
    const char* env = std::getenv("QUILD_CORPUS");
    return env && *env ? env : "build/release/corpus/requirements.mld";
}

std::int64_t corpusSize() {
    static const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(corpusPath()));
    return size;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Minor page faults per pass, from the count before the loop.
void reportFaults(benchmark::State& state, long before) {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(minorFaults() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// A corpus that cannot be read or parsed makes every figure meaningless: stop the run.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_load: %s\n", what.c_str());
    std::exit(1);
}

quild::Value loadCorpus() {
    auto parsed = quild::json::readJsonFile(corpusPath());
    if (!parsed) fail("cannot read " + corpusPath() + ": " + parsed.error().message);
    auto loaded = quild::loadDocument(parsed.value());
    if (!loaded) fail("cannot load " + corpusPath() + ": " + loaded.error().message);
    return std::move(loaded.value().document);
}

// The floor: read the file and build the library's own DOM, a fresh parser per open as a
// one-shot file open would have.
void BM_ReadParseLibraryDom(benchmark::State& state) {
    const std::string path = corpusPath();
    std::optional<simdjson::padded_string> text;
    std::optional<simdjson::dom::parser> parser;
    const long faults = minorFaults();
    for (auto _ : state) {
        auto loaded = simdjson::padded_string::load(path);
        if (loaded.error()) fail(std::string("cannot read: ") + simdjson::error_message(loaded.error()));
        text.emplace(std::move(loaded).value_unsafe());
        parser.emplace();
        simdjson::dom::element root;
        if (auto error = parser->parse(*text).get(root))
            fail(std::string("parse error: ") + simdjson::error_message(error));
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        parser.reset();
        text.reset();
        state.ResumeTiming();
    }
    reportFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * corpusSize());
}

// The library's parse alone: text in memory, parser and its buffers reused.
void BM_ParseLibraryDomInMemory(benchmark::State& state) {
    auto text = simdjson::padded_string::load(corpusPath());
    if (text.error()) fail(std::string("cannot read: ") + simdjson::error_message(text.error()));
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // One untimed pass sizes the parser's buffers and touches them.
    if (auto error = parser.parse(text.value_unsafe()).get(root))
        fail(std::string("parse error: ") + simdjson::error_message(error));
    const long faults = minorFaults();
    for (auto _ : state) {
        if (auto error = parser.parse(text.value_unsafe()).get(root))
            fail(std::string("parse error: ") + simdjson::error_message(error));
        benchmark::DoNotOptimize(root);
    }
    reportFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * corpusSize());
}

// What opening a document costs in the editor: read, parse into our values, normalise.
void BM_ReadParseLoad(benchmark::State& state) {
    std::optional<quild::Value> document;
    const long faults = minorFaults();
    for (auto _ : state) {
        document.emplace(loadCorpus());
        benchmark::DoNotOptimize(*document);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    reportFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * corpusSize());
}

// Parse into our values and normalise, from text already read and checked.
void BM_ParseLoadInMemory(benchmark::State& state) {
    auto text = quild::json::readTextFile(corpusPath());
    if (!text) fail("cannot read " + corpusPath() + ": " + text.error().message);
    std::optional<quild::Value> document;
    const long faults = minorFaults();
    for (auto _ : state) {
        auto parsed = quild::json::parse(text.value());
        if (!parsed) fail("parse error: " + parsed.error().message);
        auto loaded = quild::loadDocument(parsed.value());
        if (!loaded) fail(loaded.error().message);
        document.emplace(std::move(loaded.value().document));
        benchmark::DoNotOptimize(*document);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    reportFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * corpusSize());
}

// Saving the loaded document in the file form, open to close.
void BM_SaveFileForm(benchmark::State& state) {
    const quild::Value document = loadCorpus();
    const std::string out = (std::filesystem::temp_directory_path() / "quild-bench-save.mld").string();
    const long faults = minorFaults();
    for (auto _ : state) {
        quild::bench::FileSink sink(out);
        if (!sink.isOpen() || !quild::json::writeFileForm(document, sink) || !sink.close())
            fail("cannot write " + out);
    }
    reportFaults(state, faults);
    const auto written = static_cast<std::int64_t>(std::filesystem::file_size(out));
    state.SetBytesProcessed(state.iterations() * written);
    state.counters["file_MB"] = static_cast<double>(written) / 1e6;
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
}

// A few whole-file passes per repetition; the median of the repetitions is the figure to quote.
void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReadParseLibraryDom)->Apply(configure);
BENCHMARK(BM_ParseLibraryDomInMemory)->Apply(configure);
BENCHMARK(BM_ReadParseLoad)->Apply(configure);
BENCHMARK(BM_ParseLoadInMemory)->Apply(configure);
BENCHMARK(BM_SaveFileForm)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(corpusPath(), ec)) {
        std::fprintf(stderr, "bench_load: corpus %s not found (set QUILD_CORPUS or run make_corpus)\n",
                     corpusPath().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("corpus", corpusPath());
    benchmark::AddCustomContext("corpus_MB", std::to_string(static_cast<double>(corpusSize()) / 1e6));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
