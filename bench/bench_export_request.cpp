// Writes a Word export request for a document file, byte for byte as the editor's host writes it:
// {"data": <document as loaded>, "template": <its catalogue entry>}, compact and key-sorted.
//
// Usage: bench_export_request DOCUMENT.mld REQUEST.json [ITEMS]
//
// With ITEMS, only the first ITEMS items in document order are kept (groups and child groups
// that end up empty are dropped), so that a smaller export of the same content can be compared.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/file_sink.h"
#include "core/json/parse.h"
#include "core/json/value.h"
#include "core/json/write.h"
#include "core/load/load_document.h"

namespace {

using quild::json::Member;
using quild::json::Value;

// The container with at most `budget` of its items (and of its children's), budget reduced by
// what was kept.
Value trimmed(const Value& container, std::size_t& budget) {
    std::vector<Value> items;
    for (const Value& item : container["items"].items()) {
        if (budget == 0) break;
        items.push_back(item);
        --budget;
    }
    Value out = container.set("items", Value::array(std::move(items)));
    if (container.has("children")) {
        std::vector<Value> children;
        for (const Value& child : container["children"].items()) {
            if (budget == 0) break;
            Value kept = trimmed(child, budget);
            if (kept["items"].size() > 0) children.push_back(std::move(kept));
        }
        out = out.set("children", Value::array(std::move(children)));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_export_request DOCUMENT.mld REQUEST.json [ITEMS]\n");
        return 2;
    }
    auto parsed = quild::json::readJsonFile(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", argv[1], parsed.error().message.c_str());
        return 1;
    }
    auto loaded = quild::loadDocument(parsed.value());
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.error().message.c_str());
        return 1;
    }
    Value document = loaded->document;
    if (argc > 3) {
        std::size_t budget = std::strtoull(argv[3], nullptr, 10);
        std::vector<Value> groups;
        for (const Value& group : document["groups"].items()) {
            if (budget == 0) break;
            groups.push_back(trimmed(group, budget));
        }
        document = document.set("groups", Value::array(std::move(groups)));
    }
    std::vector<Member> members;
    members.push_back({Value("data"), document});
    members.push_back({Value("template"), *loaded->templ});
    quild::bench::FileSink sink(argv[2]);
    if (!sink.isOpen() || !quild::json::writeCompactSorted(Value::object(std::move(members)), sink) ||
        !sink.close()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
