// Peak memory of opening the large corpus: loads it as the editor does, keeps the document alive
// and reports the process's peak resident set next to the file size.
//
// Usage: load_rss [FILE]   (default: QUILD_CORPUS, else build/release/corpus/requirements.mld)
// The peak covers the whole process, the program and its libraries included.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json/parse.h"
#include "core/load/load_document.h"

namespace {

// A "VmXXX:  1234 kB" line of /proc/self/status, in bytes; 0 where the system has none.
double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) * 1024;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QUILD_CORPUS");
    const std::string path = argc > 1 ? argv[1] : env && *env ? env : "build/release/corpus/requirements.mld";
    std::error_code ec;
    const auto fileSize = static_cast<double>(std::filesystem::file_size(path, ec));
    if (ec) {
        std::fprintf(stderr, "load_rss: %s: %s\n", path.c_str(), ec.message().c_str());
        return 1;
    }
    const double before = statusBytes("VmHWM");

    auto parsed = quild::json::readJsonFile(path);
    if (!parsed) {
        std::fprintf(stderr, "load_rss: %s: %s\n", path.c_str(), parsed.error().message.c_str());
        return 1;
    }
    auto loaded = quild::loadDocument(parsed.value());
    if (!loaded) {
        std::fprintf(stderr, "load_rss: %s: %s\n", path.c_str(), loaded.error().message.c_str());
        return 1;
    }
    // Only the loaded document stays, as in the editor after opening a file.
    parsed = quild::json::Value();
    const quild::json::Value document = std::move(loaded.value().document);
    loaded = quild::LoadedDocument{};

    const double peak = statusBytes("VmHWM");
    const double resident = statusBytes("VmRSS");
    std::printf("file:            %s\n", path.c_str());
    std::printf("file size:       %.1f MB\n", fileSize / 1e6);
    std::printf("peak RSS before: %.1f MB\n", before / 1e6);
    std::printf("peak RSS:        %.1f MB\n", peak / 1e6);
    std::printf("RSS after load:  %.1f MB (document kept)\n", resident / 1e6);
    std::printf("peak / file:     %.2f\n", peak / fileSize);
    return document.isObject() ? 0 : 1;
}
