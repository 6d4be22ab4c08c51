// Pasting spreadsheet cells as a new item table, and reading very large pasted text.
//
// PasteBlock: a 1,000-row × 12-column block as a spreadsheet copies it (CR LF line ends, a few
// quoted cells with line breaks and doubled quotes), read and turned into a table, then added to an
// item through the document store as the paste box does. The added table is removed again outside
// the timing, so every pass adds to the same document. Target: at most 50 ms.
//
// The 10 MB cases show that reading grows linearly with the text: a rectangular block, and lines of
// one cell each that the multi-line option joins onto a wide header's last cell.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/json/parse.h"
#include "core/store/document_store.h"
#include "core/table/tsv_paste.h"

namespace {

using namespace quild;

// Cell (r, c) of the block: headings in row 0, a quoted two-line cell in every tenth row, an empty
// cell in every seventh.
std::string blockCell(std::size_t r, std::size_t c) {
    if (r == 0) return std::string("見出し").append(std::to_string(c + 1));
    if (c == 3 && r % 10 == 0) return "\"備考 \"\"重要\"\"\n2 行目\"";
    if (c == 5 && r % 7 == 0) return {};
    return std::string("値").append(std::to_string(r)).append("-").append(std::to_string(c));
}

std::string spreadsheetBlock(std::size_t rows, std::size_t columns) {
    std::string text;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (c) text += '\t';
            text += blockCell(r, c);
        }
        text += "\r\n";
    }
    return text;
}

// Rows until the text reaches `bytes`.
std::string rectangularText(std::size_t bytes) {
    std::string text;
    for (std::size_t r = 0; text.size() < bytes; ++r) {
        for (int c = 0; c < 12; ++c) {
            if (c) text += '\t';
            text += "セル";
            text += std::to_string(r);
        }
        text += "\r\n";
    }
    return text;
}

std::string wideHeaderThenOneCellLines(std::size_t bytes) {
    std::string text;
    text += "h\th\th\th\th\th\th\th\th\th\th\th\n";
    while (text.size() < bytes) text += "続きの行\n";
    return text;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_table_paste: %s\n", what);
    std::exit(1);
}

void PasteBlock(benchmark::State& state) {
    const std::string text = spreadsheetBlock(1001, 12);  // heading row and 1,000 body rows
    UiStore ui;
    DocumentStore store(ui);
    auto document = json::parse(R"({"template_id":"basic_design","groups":[
        {"major_category":"A","items":[{"item_name":"表を持つ項目"}]}]})");
    if (!document || !store.loadParsed(document.value(), std::nullopt).ok()) fail("the document does not load");
    for (auto _ : state) {
        const auto pasted = tableFromPaste(text, true, true);
        if (!pasted) fail("the block gave no table");
        store.addTable(quild::Address::item(0, std::nullopt, 0), pastedItemTable(*pasted));
        state.PauseTiming();
        store.removeTable(quild::Address::item(0, std::nullopt, 0), 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(PasteBlock)->Unit(benchmark::kMillisecond);

void ParseRectangular10MB(benchmark::State& state) {
    const std::string text = rectangularText(10u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(parseTsv(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseRectangular10MB)->Unit(benchmark::kMillisecond);

void TableFromPasteRectangular10MB(benchmark::State& state) {
    const std::string text = rectangularText(10u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(tableFromPaste(text, true, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(TableFromPasteRectangular10MB)->Unit(benchmark::kMillisecond);

void TableFromPasteRejoined10MB(benchmark::State& state) {
    const std::string text = wideHeaderThenOneCellLines(10u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(tableFromPaste(text, true, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(TableFromPasteRejoined10MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
