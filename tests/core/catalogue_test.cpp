#include "core/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/write.h"

namespace quild {
namespace {

const char* const kCatalogueOrder[] = {
    "work_procedure", "issue_tracker_simple", "issue_tracker_full",
    "requirements_doc", "basic_design", "detail_design",
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The member at a path of object keys, or nullptr as soon as one step is absent.
const json::Value* lookUp(const json::Value& root, std::initializer_list<std::string_view> path) {
    const json::Value* v = &root;
    for (std::string_view key : path) {
        v = v->find(key);
        if (!v) return nullptr;
    }
    return v;
}

const json::Value* itemField(const json::Value& tpl, std::string_view key) {
    for (const json::Value& field : tpl["item_fields"].items())
        if (field["key"].str() == key) return &field;
    return nullptr;
}

std::vector<std::string> strings(const json::Value& array) {
    std::vector<std::string> out;
    for (const json::Value& v : array.items()) out.emplace_back(v.str());
    return out;
}

TEST(Catalogue, ListsTheSixTemplatesInCatalogueOrder) {
    auto templates = listTemplates();
    ASSERT_EQ(templates.size(), std::size(kCatalogueOrder));
    for (std::size_t i = 0; i < templates.size(); ++i) {
        SCOPED_TRACE(kCatalogueOrder[i]);
        EXPECT_EQ(templates[i]["template_id"].str(), kCatalogueOrder[i]);
        // findTemplate answers the catalogue entry itself, not a copy.
        EXPECT_EQ(findTemplate(kCatalogueOrder[i]), &templates[i]);
    }
    for (std::string_view unknown : {"", "WORK_PROCEDURE", "issue_tracker", "detail_design "})
        EXPECT_EQ(findTemplate(unknown), nullptr) << '"' << unknown << '"';
}

// Every template, written alone in the two-space file form, is byte for byte its golden file: this
// pins every attribute, its presence, its place in the key order and the text of its numbers.
TEST(Catalogue, EveryTemplateMatchesItsGoldenFile) {
    for (const char* id : kCatalogueOrder) {
        SCOPED_TRACE(id);
        const json::Value* tpl = findTemplate(id);
        ASSERT_NE(tpl, nullptr);
        std::string golden =
            readFile(std::string(QUILD_TEST_DATA) + "/golden/templates/" + id + ".json");
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(json::fileFormText(*tpl), golden);
    }
}

// Attributes whose presence or absence other parts of the program depend on. An absent attribute
// (nullopt) is not the same as false or an empty string.
TEST(Catalogue, AttributesThatDecideBehaviour) {
    struct Case {
        const char* id;
        std::initializer_list<std::string_view> path;
        std::optional<json::Value> expected;
    };
    const Case cases[] = {
        {"work_procedure", {"auto_numbering"}, std::nullopt},
        {"work_procedure", {"devices_enabled"}, std::nullopt},
        {"work_procedure", {"default_table_no_format"}, std::nullopt},
        {"work_procedure", {"tables_enabled"}, json::Value(false)},
        {"work_procedure", {"word_export", "title_field"}, json::Value(nullptr)},
        {"work_procedure", {"word_export", "headings"}, std::nullopt},
        {"issue_tracker_simple", {"devices_enabled"}, json::Value(false)},
        {"issue_tracker_simple", {"auto_numbering", "default_no_format"}, json::Value("numeric")},
        {"issue_tracker_simple", {"auto_numbering", "max_depth"}, std::nullopt},
        {"issue_tracker_full", {"auto_numbering", "separator"}, std::nullopt},
        {"issue_tracker_full", {"word_export", "section_header_format"}, json::Value("■  {name}")},
        {"requirements_doc", {"auto_numbering", "max_depth"}, json::Value(3)},
        {"basic_design", {"auto_numbering", "separator"}, json::Value("-")},
        {"detail_design", {"default_table_no_format"}, json::Value("category-seq")},
        {"detail_design", {"word_export", "section_header_format"},
         json::Value("■  {cat_prefix}{name}")},
        {"detail_design", {"word_export", "meta_label_width_cm"}, json::Value(3.5)},
    };
    for (const Case& c : cases) {
        std::string where = c.id;
        for (std::string_view key : c.path) where.append(".").append(key);
        SCOPED_TRACE(where);
        const json::Value* tpl = findTemplate(c.id);
        ASSERT_NE(tpl, nullptr);
        const json::Value* actual = lookUp(*tpl, c.path);
        if (!c.expected) {
            EXPECT_EQ(actual, nullptr);
        } else {
            ASSERT_NE(actual, nullptr);
            EXPECT_EQ(actual->kind(), c.expected->kind());
            EXPECT_TRUE(*actual == *c.expected) << json::fileFormText(*actual);
        }
    }
    for (const json::Value& tpl : listTemplates()) {
        SCOPED_TRACE(tpl["template_id"].str());
        EXPECT_FALSE(tpl.has("child_label_caption"));
        EXPECT_EQ(tpl["group_label_field"].str(), "major_category");
        ASSERT_TRUE(tpl["item_extra_fields"].isArray());
        EXPECT_EQ(tpl["item_extra_fields"].size(), 0u);
    }
}

// The item number comes first everywhere; the review and status selects carry the choices the
// review rules and impact issues rely on, with "" (nothing chosen) first and, in both issue
// trackers, the same list ending in "影響あり", the status impact issues are created with.
TEST(Catalogue, NumberReviewAndStatusFields) {
    const std::vector<std::string> status = {"",     "未対応", "対応中",  "完了",
                                             "保留", "却下",   "影響あり"};
    struct Case {
        const char* id;
        const char* numberLabel;
        const char* selectKey;
        const char* selectLabel;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        {"work_procedure", "項番", nullptr, nullptr, {}},
        {"issue_tracker_simple", "No", "result", "対応結果", status},
        {"issue_tracker_full", "No", "status", "ステータス", status},
        {"requirements_doc", "項番", "review", "承諾", {"", "OK", "保留", "却下"}},
        {"basic_design", "項番", "review", "レビュー結果", {"", "OK", "NG", "保留"}},
        {"detail_design", "項番", "review", "レビュー結果", {"", "OK", "NG", "保留"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const json::Value* tpl = findTemplate(c.id);
        ASSERT_NE(tpl, nullptr);
        auto fields = (*tpl)["item_fields"].items();
        ASSERT_FALSE(fields.empty());
        const json::Value& first = fields.front();
        EXPECT_EQ(first["key"].str(), "no");
        EXPECT_EQ(first["label"].str(), c.numberLabel);
        if (!c.selectKey) continue;
        const json::Value* field = itemField(*tpl, c.selectKey);
        ASSERT_NE(field, nullptr) << c.selectKey;
        EXPECT_EQ((*field)["label"].str(), c.selectLabel);
        EXPECT_EQ((*field)["widget"].str(), "select");
        EXPECT_EQ(strings((*field)["options"]), c.choices);
    }
}

}  // namespace
}  // namespace quild
