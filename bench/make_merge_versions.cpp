// Two edited versions of one document for timing `quild merge3`: each changes its own 1 % of the
// items (a quarter edited, moved to another group, added and removed), as two people working on
// different parts of a large document would, and saves as the editor does (renumbered).
// Usage: make_merge_versions BASE.mld OURS.mld THEIRS.mld
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/io/atomic_write.h"
#include "core/json/parse.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"

namespace {

using quild::json::Value;

// The items of one group or child group, taken apart so that they can be moved between them.
struct Container {
    std::size_t gi;
    std::optional<std::size_t> ci;
    std::vector<Value> items;
};

std::vector<Container> containersOf(const Value& document) {
    std::vector<Container> out;
    const auto groups = quild::documentGroups(document);
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const auto own = quild::groupItems(groups[gi]);
        out.push_back({gi, std::nullopt, {own.begin(), own.end()}});
        const auto children = quild::groupChildren(groups[gi]);
        for (std::size_t ci = 0; ci < children.size(); ++ci) {
            const auto items = quild::groupItems(children[ci]);
            out.push_back({gi, ci, {items.begin(), items.end()}});
        }
    }
    return out;
}

Value rebuilt(const Value& document, const std::vector<Container>& containers) {
    Value groups = document["groups"];
    for (const Container& c : containers) {
        const Value items = Value::array(c.items);
        Value group = groups[c.gi];
        if (c.ci) {
            const Value children = group["children"].setAt(*c.ci, group["children"][*c.ci].set("items", items));
            group = group.set("children", children);
        } else {
            group = group.set("items", items);
        }
        groups = groups.setAt(c.gi, group);
    }
    return document.set("groups", groups);
}

// The item at walk position `n`, as (container, index).
std::pair<std::size_t, std::size_t> locate(const std::vector<Container>& containers, std::size_t n) {
    for (std::size_t c = 0; c < containers.size(); ++c) {
        if (n < containers[c].items.size()) return {c, n};
        n -= containers[c].items.size();
    }
    return {containers.size(), 0};
}

// Applies a quarter of each kind of change to the items at the walk positions `chosen`.
Value edited(const Value& document, const Value& templ, std::vector<std::size_t> chosen, std::mt19937_64& rng) {
    std::vector<Container> containers = containersOf(document);
    // Taken from the back, so that the positions still to come keep their place.
    std::sort(chosen.rbegin(), chosen.rend());
    std::vector<Value> moving;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        auto [c, i] = locate(containers, chosen[k]);
        std::vector<Value>& items = containers[c].items;
        switch (k % 4) {
        case 0: items[i] = items[i].set("content", Value(std::string(items[i]["content"].str()) + "（改訂）")); break;
        case 1: moving.push_back(items[i]); [[fallthrough]];
        case 2: items.erase(items.begin() + static_cast<std::ptrdiff_t>(i)); break;
        case 3: {
            Value item = quild::blankItem(templ).set("title", Value("追加された要件 " + std::to_string(k)));
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), item);
            break;
        }
        }
    }
    for (const Value& item : moving) {
        std::vector<Value>& items = containers[rng() % containers.size()].items;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(rng() % (items.size() + 1)), item);
    }
    return quild::renumberDocument(rebuilt(document, containers), templ);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_merge_versions BASE.mld OURS.mld THEIRS.mld\n");
        return 64;
    }
    auto parsed = quild::json::readJsonFile(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", argv[1], parsed.error().message.c_str());
        return 2;
    }
    auto loaded = quild::loadDocument(parsed.value());
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.error().message.c_str());
        return 2;
    }
    const Value& document = loaded->document;
    std::size_t count = 0;
    for (const Container& c : containersOf(document)) count += c.items.size();
    // Two disjoint draws of 1 % of the items each.
    std::mt19937_64 rng(20261218);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    const std::size_t share = std::max<std::size_t>(4, count / 100);
    const std::vector<std::size_t> ours(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(share));
    const std::vector<std::size_t> theirs(order.begin() + static_cast<std::ptrdiff_t>(share),
                                          order.begin() + static_cast<std::ptrdiff_t>(2 * share));
    for (const auto& [path, chosen] : {std::pair{argv[2], ours}, std::pair{argv[3], theirs}}) {
        auto written = quild::writeFileFormAtomically(path, edited(document, *loaded->templ, chosen, rng));
        if (!written) {
            std::fprintf(stderr, "%s: %s\n", path, written.error().message.c_str());
            return 74;
        }
        std::printf("%s: %zu of %zu items changed\n", path, chosen.size(), count);
    }
    return 0;
}
