#include "core/catalogue/catalogue.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/json/parse.h"

namespace quild {

namespace embedded {
extern const unsigned char kTemplatesJson[];
extern const std::size_t kTemplatesJsonSize;
}  // namespace embedded

namespace {

std::vector<json::Value> loadCatalogue() {
    std::string_view text(reinterpret_cast<const char*>(embedded::kTemplatesJson),
                          embedded::kTemplatesJsonSize);
    auto parsed = json::parse(text);
    // The catalogue is part of the program: a broken one is a build fault, caught by the tests.
    if (!parsed || !parsed->isArray()) std::abort();
    auto items = parsed->items();
    return {items.begin(), items.end()};
}

}  // namespace

std::span<const json::Value> listTemplates() {
    static const std::vector<json::Value> catalogue = loadCatalogue();
    return catalogue;
}

const json::Value* findTemplate(std::string_view templateId) {
    for (const json::Value& t : listTemplates())
        if (t["template_id"].str() == templateId) return &t;
    return nullptr;
}

}  // namespace quild
