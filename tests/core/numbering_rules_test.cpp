// The numbering engine held against the plain statement of the rules: every pass over every
// template of the catalogue, and again after edits, when the engine's remembered results are in
// play, gives the numbers numberedByRules gives, and keeps every group whose numbers stand.
#include "core/numbering/numbering_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"

namespace quild {
namespace {

using numbering::numberedByRules;

Value obj(std::vector<json::Member> members) { return Value::object(std::move(members)); }

std::string stale(std::size_t a, std::size_t b) { return std::to_string(a + 7) + "-" + std::to_string(b); }

// Items in the benchmark corpus's form: a stored number (here a stale one), a table on every
// tenth item, a figure now and then; `serial` counts the items of the document.
Value items(std::size_t count, std::size_t& serial, std::size_t group) {
    std::vector<Value> out;
    for (std::size_t i = 1; i <= count; ++i, ++serial) {
        std::vector<json::Member> m{{"rid", "r" + std::to_string(serial)}, {"no", stale(group, i)}};
        if (serial % 10 == 7) {
            std::vector<Value> tables{obj({{"table_no", stale(group, i)}, {"table_name", "定義"}})};
            // Entries that are not objects take no number and keep their place.
            if (serial % 20 == 17) tables.push_back(Value("x"));
            if (serial % 30 == 7) tables.push_back(obj({{"table_name", "二つ目"}}));
            m.push_back({"tables", Value::array(std::move(tables))});
        }
        if (serial % 6 == 3) m.push_back({"figures", Value::array({obj({{"figure_no", ""}, {"caption", "図"}})})});
        out.push_back(obj(std::move(m)));
    }
    // An entry that is not an item still counts for the positions after it.
    if (group == 2) out.insert(out.begin() + 1, Value("not an item"));
    return Value::array(std::move(out));
}

Value group(std::string_view format, std::size_t g, std::size_t itemCount, std::size_t childCount,
            std::size_t& serial) {
    std::vector<json::Member> m{{"major_category", "大項目" + std::to_string(g)}, {"short_name", "RQ"}};
    if (format != "absent") m.push_back({"no_format", Value(format)});
    if (g % 3 != 2) m.push_back({"category_no", static_cast<long long>(g + 4)});
    m.push_back({"items", items(itemCount, serial, g)});
    if (childCount > 0) {
        std::vector<Value> children;
        for (std::size_t c = 0; c < childCount; ++c) {
            children.push_back(obj({{"major_category", "中項目" + std::to_string(c)},
                                    {"short_name", "S"},
                                    {"no_format", c % 2 ? "numeric" : "category-seq"},
                                    {"sub_no", static_cast<long long>(c + 9)},
                                    {"items", items(3, serial, g)}}));
        }
        m.push_back({"children", Value::array(std::move(children))});
    }
    return obj(std::move(m));
}

// A small document shaped like the benchmark corpus, with what the corpus lacks but documents
// hold: child groups, a switched-off group, numeric, short-seq and formatless groups, groups
// without a category number, and numbers left stale by edits.
Value corpusShaped(const Value& templ) {
    static constexpr std::string_view kFormats[] = {"category-seq", "category-seq", "numeric",
                                                    "short-seq",    "",             "absent"};
    std::size_t serial = 0;
    std::vector<Value> groups;
    for (std::size_t g = 0; g < std::size(kFormats); ++g)
        groups.push_back(group(kFormats[g], g, 8 + g, g % 3 == 0 || g == 4 ? 2 : 0, serial));
    return blankDocument(templ).set("groups", Value::array(std::move(groups)));
}

// Every kind of walk the product runs.
std::vector<std::pair<std::string, NumberingScope>> scopesOf(const Value& templ) {
    return {
        {"category", categoryScope(templ)},
        {"document", documentScope(templ)},
        {"group edit", groupEditScope(1, templ)},
        {"tables", {.tables = true}},
        {"figures", {.figures = true}},
        {"one walk",
         {.categories = true,
          .items =
              [](std::size_t g, const Value&) {
                  static constexpr ItemRenumbering kLevels[] = {
                      ItemRenumbering::Group, ItemRenumbering::ChildGroups, ItemRenumbering::None};
                  return kLevels[g % 3];
              },
          .tables = true,
          .figures = true}},
    };
}

Value withAttachmentFormat(const Value& document, std::string_view format) {
    if (format == "absent") return document.remove("table_no_format").remove("figure_no_format");
    return document.set("table_no_format", Value(format)).set("figure_no_format", Value(format));
}

// The engine gives what the rules give, and keeps the groups whose numbers all stand.
void expectEngineFollowsRules(const Value& document, const NumberingScope& scope, std::string_view separator) {
    const Value expected = numberedByRules(document, scope, separator);
    const Value numbered = renumberScope(document, scope, separator);
    ASSERT_TRUE(numbered == expected) << "engine: " << json::compactSortedText(numbered)
                                      << "\nrules:  " << json::compactSortedText(expected);
    const auto before = document["groups"].items();
    for (std::size_t g = 0; g < before.size(); ++g) {
        if (!(expected["groups"][g] == before[g])) continue;
        EXPECT_TRUE(same(numbered["groups"][g], before[g])) << "group " << g << " was made anew";
    }
}

TEST(NumberingRules, EveryPassOverTheCatalogueGivesTheRulesNumbers) {
    for (const Value& templ : listTemplates()) {
        for (std::string_view format : {"absent", "numeric", "category-seq", "other"}) {
            const Value document = withAttachmentFormat(corpusShaped(templ), format);
            for (const auto& [name, scope] : scopesOf(templ)) {
                for (std::string_view separator : {"-", "."}) {
                    SCOPED_TRACE(std::string(templ["template_id"].str()) + " / " + std::string(format) +
                                 " / " + name + " / " + std::string(separator));
                    expectEngineFollowsRules(document, scope, separator);
                }
            }
        }
    }
}

// The edits after which remembered results must not be trusted blindly.
std::vector<std::pair<std::string, std::function<Value(const Value&)>>> edits() {
    auto groupAt = [](const Value& document, std::size_t g) { return document["groups"][g]; };
    auto withGroup = [](const Value& document, std::size_t g, const Value& group) {
        return document.set("groups", document["groups"].setAt(g, group));
    };
    return {
        {"none", [](const Value& d) { return d; }},
        {"item inserted",
         [=](const Value& d) {
             const Value g = groupAt(d, 1);
             const Value item = obj({{"no", ""}, {"tables", Value::array({obj({{"table_no", ""}})})}});
             return withGroup(d, 1, g.set("items", g["items"].insertAt(0, item)));
         }},
        {"group switched off", [=](const Value& d) { return withGroup(d, 0, groupAt(d, 0).set("no_format", "")); }},
        {"group switched on",
         [=](const Value& d) { return withGroup(d, 4, groupAt(d, 4).set("no_format", "category-seq")); }},
        {"child removed",
         [=](const Value& d) {
             const Value g = groupAt(d, 0);
             return withGroup(d, 0, g.set("children", g["children"].removeAt(0)));
         }},
        {"group removed", [](const Value& d) { return d.set("groups", d["groups"].removeAt(2)); }},
        {"tables numbered the other way",
         [](const Value& d) {
             return d.set("table_no_format", d["table_no_format"].hasText("numeric") ? "category-seq" : "numeric");
         }},
        {"separator", [](const Value& d) { return d.set("numbering_separator", "."); }},
    };
}

TEST(NumberingRules, RememberedResultsStillGiveTheRulesNumbersAfterEdits) {
    for (const char* id : {"requirements_doc", "issue_tracker_simple"}) {
      for (std::string_view format : {"absent", "numeric"}) {
        const Value& templ = *findTemplate(id);
        const Value document = withAttachmentFormat(corpusShaped(templ), format);
        for (const auto& [primedBy, priming] : scopesOf(templ)) {
            // The engine's results carry what it remembers into the edited document.
            const Value primed = renumberScope(document, priming, effectiveSeparator(document, &templ));
            for (const auto& [editName, edit] : edits()) {
                const Value edited = edit(primed);
                for (const auto& [name, scope] : scopesOf(templ)) {
                    SCOPED_TRACE(std::string(id) + " / " + std::string(format) + " / " + primedBy + " / " +
                                 editName + " / " + name);
                    expectEngineFollowsRules(edited, scope, effectiveSeparator(edited, &templ));
                }
            }
        }
      }
    }
}

}  // namespace
}  // namespace quild
