// Reading costs that grow with the shape of a file rather than its size: a long group whose items
// carry no record ids (files written before record ids existed), next to the same group with ids,
// and an object whose keys are all repeated. Each file is written once into a temporary folder and
// then opened as the command line opens it (read, parse, load); the median of the runs is printed,
// in wall-clock time and in processor time of the process (steadier on a busy machine).
//
// Usage: bench_reading [ITEMS [KEYS [RUNS [CASES]]]]
//   defaults: 1000000 items, 100000 keys, 5 runs, CASES "with,without,keys" (any of the three)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/file_sink.h"
#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"

using namespace quild;
using quild::bench::FileSink;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_reading: %s\n", what.c_str());
    std::exit(1);
}

void writeFile(const fs::path& path, const Value& value) {
    FileSink sink(path.string());
    if (!json::writeFileForm(value, sink) || !sink.close()) fail("cannot write " + path.string());
}

// One requirements group of `count` items, every declared field filled; with or without rids.
Value longGroup(std::size_t count, bool withIds) {
    const Value& templ = *findTemplate("requirements_doc");
    std::vector<Value> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Value item = blankItem(templ)
                         .set("no", Value(std::to_string(i + 1)))
                         .set("title", Value("要件 " + std::to_string(i + 1)))
                         .set("content", Value("システムは入力を検証する。"));
        items.push_back(withIds ? item : item.remove("rid"));
    }
    Value group = blankGroup(templ).set("major_category", Value("大項目")).set("items", Value::array(std::move(items)));
    return blankDocument(templ).set("groups", Value::array({group}));
}

// A document carrying an object of `count` keys, each written twice: the second value wins.
std::string repeatedKeys(std::size_t count) {
    std::string text = "{\"template_id\": \"requirements_doc\", \"extra_keys\": {";
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < count; ++k) {
            if (round || k) text += ", ";
            text += "\"key_" + std::to_string(k) + "\": " + std::to_string(round * count + k);
        }
    return text + "}}\n";
}

double processorMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs, processorMs;
};

// Opens the file as `quild load` does. The document is dropped outside the timing.
Timing openOnce(const fs::path& path) {
    const double cpu = processorMs();
    auto start = std::chrono::steady_clock::now();
    auto parsed = json::readJsonFile(path.string());
    if (!parsed) fail(path.string() + ": " + parsed.error().message);
    auto loaded = loadDocument(parsed.value());
    if (!loaded) fail(path.string() + ": " + loaded.error().message);
    auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), processorMs() - cpu};
}

void report(const char* name, const fs::path& path, int runs) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        Timing t = openOnce(path);
        wall.push_back(t.wallMs);
        cpu.push_back(t.processorMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-28s %7.1f MB   median %9.1f ms (processor %9.1f ms)   worst %9.1f ms\n", name,
                static_cast<double>(fs::file_size(path)) / 1e6, wall[wall.size() / 2], cpu[cpu.size() / 2],
                wall.back());
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t items = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::size_t keys = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string cases = argc > 4 ? argv[4] : "with,without,keys";
    auto wanted = [&](const std::string& name) { return ("," + cases + ",").find("," + name + ",") != std::string::npos; };

    const fs::path folder = fs::temp_directory_path() / ("bench_reading." + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("%zu items in one group, %zu keys each written twice, %d runs\n", items, keys, runs);
    if (wanted("with")) {
        writeFile(folder / "with_ids.mld", longGroup(items, true));
        report("group with record ids", folder / "with_ids.mld", runs);
    }
    if (wanted("without")) {
        writeFile(folder / "without_ids.mld", longGroup(items, false));
        report("group without record ids", folder / "without_ids.mld", runs);
    }
    if (wanted("keys")) {
        FileSink sink((folder / "repeated_keys.mld").string());
        if (!sink.write(repeatedKeys(keys)) || !sink.close()) fail("cannot write the repeated keys");
        report("object with repeated keys", folder / "repeated_keys.mld", runs);
    }
    fs::remove_all(folder);
    return 0;
}
