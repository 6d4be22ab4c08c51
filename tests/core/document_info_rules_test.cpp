#include "core/document_info/document_info_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/catalogue/catalogue.h"
#include "core/json/write.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

std::string compact(const Value& v) { return json::compactSortedText(v); }

TEST(DocumentInfoRules, PaperFromTemplate) {
    struct Case {
        const char* templ;
        PaperDefaults paper;
    };
    const Case cases[] = {
        {R"({})", {"a4", "landscape"}},
        {R"({"word_export":{"paper":""}})", {"a4", "landscape"}},
        {R"({"word_export":{"paper":"a4_landscape"}})", {"a4", "landscape"}},
        {R"({"word_export":{"paper":"A3_Portrait"}})", {"a3", "portrait"}},
        {R"({"word_export":{"paper":"a3"}})", {"a3", "landscape"}},
        {R"({"word_export":{"paper":"letter portrait"}})", {"a4", "portrait"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_EQ(paperFromTemplate(json(c.templ)), c.paper);
    }
    for (const Value& templ : listTemplates()) EXPECT_EQ(paperFromTemplate(templ), (PaperDefaults{"a4", "landscape"}));
}

TEST(DocumentInfoRules, FontSizeTexts) {
    struct Case {
        const char* text;
        std::optional<int> points;
    };
    const Case cases[] = {
        {"5", 6},       {"80", 72},     {"10.5", 11},       {"abc", std::nullopt},
        {"", std::nullopt}, {" \u3000", std::nullopt}, {" 12 ", 12}, {"11.49", 11},
        {"6.5", 7},     {"-3", 6},      {"+8", 8},          {"1e1", 10},
        {".5e2", 50},   {"１２．５", 13}, {"9pt", std::nullopt}, {"+-8", std::nullopt},
        {"0x10", std::nullopt}, {"Infinity", std::nullopt}, {"1e999", std::nullopt}, {"1e-999", 6},
        {"1e", std::nullopt}, {".", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fontSizeFromText(c.text), c.points);
    }
    EXPECT_EQ(fontSizePlaceholder(kFontSizeRows[0]), "既定 14");
    EXPECT_EQ(fontSizeHint(), "空欄は既定値（14/12/10/9pt）。文書冒頭の表題はタイトル1指定時はそれ、未指定時は本文+4pt。");
}

TEST(DocumentInfoRules, ChoicesOfferedPerTemplate) {
    struct Case {
        const char* id;
        bool bodyStyle;
        bool separator;
    };
    const Case cases[] = {
        {"work_procedure", false, false},  {"issue_tracker_simple", false, false},
        {"issue_tracker_full", false, false}, {"requirements_doc", false, true},
        {"basic_design", true, true},      {"detail_design", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const DocumentInfoSettings settings = documentInfoSettings(*findTemplate(c.id));
        EXPECT_EQ(settings.bodyStyleOffered, c.bodyStyle);
        EXPECT_EQ(settings.bodyStyleHint.empty(), !c.bodyStyle);
        EXPECT_EQ(settings.separatorOffered, c.separator);
    }
    EXPECT_EQ(documentInfoSettings(*findTemplate("basic_design")).bodyStyleHint,
              "「文章段落」は本文欄（設計内容・設計根拠）をラベルなしの段落で出力します。レビュー結果などは表のまま。既定は表形式。");
    // The caption falls back to the export label, then to the key; prose without tables is not offered.
    const Value templ = json(R"({"tables_enabled":true,"item_fields":[{"key":"a","word_label":"本文A","word_prose":true},
        {"key":"b","label":"","word_prose":true},{"key":"c","label":"C"}]})");
    EXPECT_EQ(documentInfoSettings(templ).bodyStyleHint,
              "「文章段落」は本文欄（本文A・b）をラベルなしの段落で出力します。レビュー結果などは表のまま。既定は表形式。");
    EXPECT_FALSE(documentInfoSettings(templ.set("tables_enabled", Value(false))).bodyStyleOffered);
}

TEST(DocumentInfoRules, DraftCopiesTheDocumentAndFallsBackToDefaults) {
    const Value& templ = *findTemplate("basic_design");
    const DocumentInfoDraft blank = initialDocumentInfoDraft(json(R"({"doc_meta":"odd"})"), templ);
    EXPECT_EQ(blank.reportTitle, "");
    EXPECT_TRUE(blank.docMeta.isObject());
    EXPECT_EQ(blank.paperSize, "a4");
    EXPECT_EQ(blank.orientation, "landscape");
    EXPECT_EQ(blank.fontSizes, (std::array<std::string, 4>{"", "", "", ""}));
    EXPECT_EQ(blank.bodyStyle, "table");
    EXPECT_EQ(blank.separator, "-");

    const DocumentInfoDraft stored = initialDocumentInfoDraft(json(R"({"report_title":"報告","numbering_separator":".",
        "doc_meta":{"タイトル":"T","更新日":20240105},
        "export_layout":{"paper_size":"a3","orientation":"sideways","item_body_style":"prose",
                         "font_sizes":{"title1":16,"body":"11","table":true}}})"),
                                                              templ);
    EXPECT_EQ(stored.reportTitle, "報告");
    EXPECT_EQ(docMetaText(stored, "タイトル"), "T");
    EXPECT_EQ(docMetaText(stored, "更新日"), "20240105");
    EXPECT_EQ(stored.paperSize, "a3");
    EXPECT_EQ(stored.orientation, "landscape");  // not a choice the dialog has
    EXPECT_EQ(stored.fontSizes, (std::array<std::string, 4>{"16", "", "11", ""}));
    EXPECT_EQ(stored.bodyStyle, "prose");
    EXPECT_EQ(stored.separator, ".");
}

struct DocumentInfoStore : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};
    int notifications = 0;
    Subscription sub = store.subscribe([this](const DocumentState&, const DocumentState&) { ++notifications; });

    void load(const char* text) { ASSERT_TRUE(store.loadParsed(json(text), std::nullopt).ok()); }
    const Value& document() { return store.state().document(); }

    // Opens the dialog on the stored document, lets `edit` change the copy, applies.
    void applyDialog(const std::function<void(DocumentInfoDraft&)>& edit) {
        const DocumentInfoSettings settings = documentInfoSettings(*store.state().templ());
        DocumentInfoDraft draft = initialDocumentInfoDraft(document(), *store.state().templ());
        const std::string opened = draft.separator;
        edit(draft);
        applyDocumentInfo(store, documentInfoApply(settings, draft, opened));
    }
};

constexpr const char* kRequirements = R"({"template_id":"requirements_doc","report_title":"R",
    "doc_meta":{"タイトル":"要件","独自":"残す"},"devices":[{"name":"機器"}],"work_info":{"k":1},
    "export_layout":{"paper_size":"a3","item_body_style":"prose","font_sizes":{"body":10},"extra":1},
    "groups":[{"major_category":"A","no_format":"category-seq","items":[{"title":"a"},{"title":"b"}]}]})";

TEST_F(DocumentInfoStore, ApplyWritesTheLayoutWholeAndLeavesOtherKeys) {
    load(R"({"template_id":"work_procedure"})");
    applyDialog([](DocumentInfoDraft&) {});
    EXPECT_EQ(compact(document()["export_layout"]), R"({"orientation":"landscape","paper_size":"a4"})");
    EXPECT_TRUE(store.state().dirty());

    load(kRequirements);
    applyDialog([](DocumentInfoDraft& draft) {
        draft.fontSizes = {"5", "80", "10.5", "abc"};
        draft.reportTitle = "新";
        draft.docMeta = draft.docMeta.set("タイトル", Value("要件定義書"));
    });
    // No body output choice under this template: the stored style goes; unknown layout keys too.
    EXPECT_EQ(compact(document()["export_layout"]),
              R"({"font_sizes":{"body":11,"title1":6,"title2":72},"orientation":"landscape","paper_size":"a3"})");
    EXPECT_EQ(document()["report_title"].str(), "新");
    EXPECT_EQ(document()["doc_meta"]["タイトル"].str(), "要件定義書");
    EXPECT_EQ(document()["doc_meta"]["独自"].str(), "残す");
    EXPECT_EQ(compact(document()["devices"]), R"([{"name":"機器"}])");
    EXPECT_EQ(compact(document()["work_info"]), R"({"k":1})");

    applyDialog([](DocumentInfoDraft& draft) { draft.fontSizes = {"", " ", "", ""}; });
    EXPECT_FALSE(document()["export_layout"].has("font_sizes"));
}

TEST_F(DocumentInfoStore, ProseChoiceIsWrittenWhereOffered) {
    load(R"({"template_id":"basic_design"})");
    applyDialog([](DocumentInfoDraft& draft) { draft.bodyStyle = "prose"; });
    EXPECT_EQ(document()["export_layout"]["item_body_style"].str(), "prose");
    applyDialog([](DocumentInfoDraft&) {});
    EXPECT_EQ(document()["export_layout"]["item_body_style"].str(), "prose");
}

TEST_F(DocumentInfoStore, SeparatorRenumbersOnlyWhenChanged) {
    load(kRequirements);
    const auto itemNo = [&](std::size_t ii) { return std::string(documentGroups(document())[0]["items"][ii]["no"].str()); };
    ASSERT_EQ(itemNo(1), "1-2");

    notifications = 0;
    applyDialog([](DocumentInfoDraft&) {});
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(itemNo(1), "1-2");
    EXPECT_FALSE(document().has("numbering_separator"));

    // The patch and the renumbering with the new separator are one step.
    notifications = 0;
    applyDialog([](DocumentInfoDraft& draft) { draft.separator = "."; });
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(itemNo(1), "1.2");
    EXPECT_EQ(document()["numbering_separator"].str(), ".");

    // Without category numbering the choice is not shown, so nothing the draft holds is applied.
    load(R"({"template_id":"issue_tracker_simple","groups":[{"major_category":"A","items":[{}]}]})");
    notifications = 0;
    applyDialog([](DocumentInfoDraft& draft) { draft.separator = "."; });
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(document().has("numbering_separator"));
}

TEST(LabelSettingsRules, OverridesStoredOnlyWhenTheyDifferFromTheTemplate) {
    const Value& templ = *findTemplate("requirements_doc");
    const Value document = json(R"({"label_overrides":{"item_fields":{"title":"機能名","gone":"消える","content":""},"other":1}})");
    std::vector<LabelRow> rows = initialLabelRows(document, templ);
    ASSERT_EQ(rows.size(), templ["item_fields"].size());
    EXPECT_EQ(rows[0].key, "no");
    EXPECT_EQ(rows[0].templateLabel, "項番");
    EXPECT_EQ(rows[1].key, "title");
    EXPECT_EQ(rows[1].text, "機能名");
    EXPECT_EQ(rows[2].text, "");

    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, const char*>> texts;  // row, input
        const char* expected;                                     // nullptr: label_overrides removed
    };
    const Case cases[] = {
        {"as stored, unknown keys dropped", {}, R"({"item_fields":{"title":"機能名"}})"},
        {"trimmed", {{0, " \u3000番号 "}}, R"({"item_fields":{"no":"番号","title":"機能名"}})"},
        {"equal to the template label", {{1, "要件名"}}, nullptr},
        {"only spaces", {{1, "  \u3000"}}, nullptr},
        {"all empty", {{1, ""}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LabelRow> edited = rows;
        for (const auto& [row, text] : c.texts) edited[row].text = text;
        const DocumentPatch patch = labelSettingsPatch(edited);
        ASSERT_EQ(patch.size(), 1u);
        EXPECT_EQ(patch[0].first, "label_overrides");
        if (c.expected) {
            ASSERT_TRUE(patch[0].second);
            EXPECT_EQ(compact(*patch[0].second), c.expected);
        } else {
            EXPECT_FALSE(patch[0].second);
        }
    }
}

TEST_F(DocumentInfoStore, LabelApplyWithNoOverrideRemovesTheKey) {
    load(R"({"template_id":"basic_design","label_overrides":{"item_fields":{"content":"内容"}}})");
    EXPECT_EQ(itemFieldLabel(document(), *store.state().templ(), "content"), "内容");
    std::vector<LabelRow> rows = initialLabelRows(document(), *store.state().templ());
    for (LabelRow& row : rows) row.text.clear();
    store.patchDocument(labelSettingsPatch(rows));
    EXPECT_FALSE(document().has("label_overrides"));
    EXPECT_EQ(itemFieldLabel(document(), *store.state().templ(), "content"), "設計内容");
}

}  // namespace
}  // namespace quild
