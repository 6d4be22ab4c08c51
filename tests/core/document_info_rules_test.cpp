/*
 * Tests the rules behind the document information dialog and the related issue, label and revision
 * history helpers, all driven by catalogue templates and JSON fixtures. Data flows from a stored
 * document and its template into a DocumentInfoDraft through initialDocumentInfoDraft, gets
 * edited, then goes through documentInfoApply into a patch that applyDocumentInfo writes through a
 * DocumentStore. A fixture pairs a DocumentStore with a UiStore and counts subscription calls, so
 * tests can check that one apply is one state change. The opened separator and opened revisions
 * are kept beside the draft so that apply can tell what changed.
 */
#include "core/document_info/document_info_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/catalogue/catalogue.h"
#include "core/load/load_document.h"
#include "core/json/write.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// Keys are sorted, so comparisons do not depend on the order in which a Value was built.
std::string compact(const Value& v) { return json::compactSortedText(v); }

TEST(DocumentInfoRules, PaperFromTemplate) {
    struct Case {
        const char* templ;
        PaperDefaults paper;
    };
    // Missing or empty paper gives the default. The text is lowercased ("A3_Portrait" gives a3
    // portrait), and a size alone keeps landscape. An unknown size falls back to a4 while
    // "portrait" is still taken, here after a space rather than an underscore.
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
    // Each catalogue template is expected to yield the default a4 landscape.
    for (const Value& templ : listTemplates()) EXPECT_EQ(paperFromTemplate(templ), (PaperDefaults{"a4", "landscape"}));
}

TEST(DocumentInfoRules, FontSizeTexts) {
    struct Case {
        const char* text;
        std::optional<int> points;
    };
    // Values round half up (10.5 to 11, 6.5 to 7, 11.49 to 11) and are clamped to 6..72 (5, -3 and
    // 1e-999 give 6; 80 gives 72). Outer spaces, including the ideographic one, are trimmed, and
    // full-width digits and point are read. Exponents and a leading plus are accepted. Units, hex,
    // Infinity, an overflowing 1e999, a bare "1e" or ".", an inner space, "+-8" and blank text
    // give no value.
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
    // The first row's placeholder shows its default of 14. The hint lists the four defaults in row
    // order.
    EXPECT_EQ(fontSizePlaceholder(kFontSizeRows[0]), "既定 14");
    EXPECT_EQ(fontSizeHint(), "空欄は既定値（14/12/10/9pt）。文書冒頭の表題はタイトル1指定時はそれ、未指定時は本文+4pt。");
}

TEST(DocumentInfoRules, ChoicesOfferedPerTemplate) {
    struct Case {
        const char* id;
        bool bodyStyle;
        bool separator;
    };
    // Body style and separator are offered per template. The hint must be empty exactly when body
    // style is not offered.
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
    // Field c has no word_prose and is left out. The captions of the others are joined with "・".
    EXPECT_EQ(documentInfoSettings(templ).bodyStyleHint,
              "「文章段落」は本文欄（本文A・b）をラベルなしの段落で出力します。レビュー結果などは表のまま。既定は表形式。");
    // Prose output needs tables to be enabled, so turning tables_enabled off withdraws the choice.
    EXPECT_FALSE(documentInfoSettings(templ.set("tables_enabled", Value(false))).bodyStyleOffered);
}

TEST(DocumentInfoRules, DraftCopiesTheDocumentAndFallsBackToDefaults) {
    const Value& templ = *findTemplate("basic_design");
    // A doc_meta that is not an object still yields an object in the draft. Every other field
    // falls back to the template default or an empty text.
    const DocumentInfoDraft blank = initialDocumentInfoDraft(json(R"({"doc_meta":"odd"})"), templ);
    EXPECT_EQ(blank.reportTitle, "");
    EXPECT_TRUE(blank.docMeta.isObject());
    EXPECT_EQ(blank.paperSize, "a4");
    EXPECT_EQ(blank.orientation, "landscape");
    EXPECT_EQ(blank.fontSizes, (std::array<std::string, 4>{"", "", "", ""}));
    EXPECT_EQ(blank.bodyStyle, "table");
    EXPECT_EQ(blank.separator, "-");

    // The stored values are copied, and a number under 更新日 reaches the draft as text.
    const DocumentInfoDraft stored = initialDocumentInfoDraft(json(R"({"report_title":"報告","numbering_separator":".",
        "doc_meta":{"タイトル":"T","更新日":20240105},
        "export_layout":{"paper_size":"a3","orientation":"sideways","item_body_style":"prose",
                         "font_sizes":{"title1":16,"body":"11","table":true}}})"),
                                                              templ);
    EXPECT_EQ(stored.reportTitle, "報告");
    EXPECT_EQ(docMetaText(stored, "タイトル"), "T");
    EXPECT_EQ(docMetaText(stored, "更新日"), "20240105");
    EXPECT_EQ(stored.paperSize, "a3");
    // An unrecognised orientation is replaced by the default instead of being copied.
    EXPECT_EQ(stored.orientation, "landscape");  // not a choice the dialog has
    // The slots are title1, title2, body and table in that order, as the apply test further down
    // confirms. A stored number or a numeric text is copied as text, and a boolean leaves its slot
    // empty.
    EXPECT_EQ(stored.fontSizes, (std::array<std::string, 4>{"16", "", "11", ""}));
    EXPECT_EQ(stored.bodyStyle, "prose");
    EXPECT_EQ(stored.separator, ".");
}

// Members are built in declaration order: ui before the store that takes it, and the store before
// the subscription on it.
struct DocumentInfoStore : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};
    int notifications = 0;
    // The subscription is held as a member so that it lives for the whole test. It counts every
    // state change the store reports.
    Subscription sub = store.subscribe([this](const DocumentState&, const DocumentState&) { ++notifications; });

    // ASSERT in a void helper stops only this helper, not the calling test.
    void load(const char* text) { ASSERT_TRUE(store.loadParsed(json(text), std::nullopt).ok()); }
    const Value& document() { return store.state().document(); }

    // Opens the dialog on the stored document, lets `edit` change the copy, applies.
    void applyDialog(const std::function<void(DocumentInfoDraft&)>& edit) {
        const DocumentInfoSettings settings = documentInfoSettings(*store.state().templ());
        DocumentInfoDraft draft = initialDocumentInfoDraft(document(), *store.state().templ());
        // The separator as opened is handed to the apply step, which renumbers items only when the
        // draft's value differs from it.
        const std::string opened = draft.separator;
        edit(draft);
        applyDocumentInfo(store, documentInfoApply(settings, draft, opened));
    }
};

// Uses requirements_doc with a stored prose style, an unknown layout key, an unknown doc_meta key,
// unrelated top-level keys and a category-seq group. Its two items are numbered 1-1 and 1-2 on
// load.
constexpr const char* kRequirements = R"({"template_id":"requirements_doc","report_title":"R",
    "doc_meta":{"タイトル":"要件","独自":"残す"},"devices":[{"name":"機器"}],"work_info":{"k":1},
    "export_layout":{"paper_size":"a3","item_body_style":"prose","font_sizes":{"body":10},"extra":1},
    "groups":[{"major_category":"A","no_format":"category-seq","items":[{"title":"a"},{"title":"b"}]}]})";

TEST_F(DocumentInfoStore, ApplyWritesTheLayoutWholeAndLeavesOtherKeys) {
    load(R"({"template_id":"work_procedure"})");
    applyDialog([](DocumentInfoDraft&) {});
    // With nothing edited, only paper size and orientation are written. The apply still counts as
    // an edit.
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
    // doc_meta is replaced by the draft copy, which still carries keys the dialog never shows.
    EXPECT_EQ(document()["doc_meta"]["独自"].str(), "残す");
    EXPECT_EQ(compact(document()["devices"]), R"([{"name":"機器"}])");
    EXPECT_EQ(compact(document()["work_info"]), R"({"k":1})");

    // When every slot is blank or only spaces, font_sizes is left out altogether instead of being
    // written as an empty object.
    applyDialog([](DocumentInfoDraft& draft) { draft.fontSizes = {"", " ", "", ""}; });
    EXPECT_FALSE(document()["export_layout"].has("font_sizes"));
}

TEST_F(DocumentInfoStore, ProseChoiceIsWrittenWhereOffered) {
    load(R"({"template_id":"basic_design"})");
    applyDialog([](DocumentInfoDraft& draft) { draft.bodyStyle = "prose"; });
    EXPECT_EQ(document()["export_layout"]["item_body_style"].str(), "prose");
    // Reopening copies the stored prose style into the draft, so an unchanged apply keeps it.
    applyDialog([](DocumentInfoDraft&) {});
    EXPECT_EQ(document()["export_layout"]["item_body_style"].str(), "prose");
}

TEST_F(DocumentInfoStore, SeparatorRenumbersOnlyWhenChanged) {
    load(kRequirements);
    // Reads the item number at the given index in the first group as stored after each apply.
    const auto itemNo = [&](std::size_t ii) { return std::string(documentGroups(document())[0]["items"][ii]["no"].str()); };
    ASSERT_EQ(itemNo(1), "1-2");

    notifications = 0;
    applyDialog([](DocumentInfoDraft&) {});
    // Even an apply that changes nothing produces exactly one notification.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(itemNo(1), "1-2");
    // A separator left as it was opened is not written to the document.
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

// One row is made per template item field, in template order, with the stored override as its
// text. Keys the template lacks, such as "gone", are not carried into rows.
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
    // A null expectation means the patch removes label_overrides. That happens when no row differs
    // from its template label after trimming. Trimming covers both half-width and ideographic
    // spaces.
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
        // The patch always holds exactly one entry, for label_overrides, whether it sets or
        // removes the key.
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
    // With every row cleared, the key goes and the label falls back to the template's own.
    EXPECT_FALSE(document().has("label_overrides"));
    EXPECT_EQ(itemFieldLabel(document(), *store.state().templ(), "content"), "設計内容");
}

// ---- issue information and revision history ----------------------------------------------------

TEST(DocumentIssue, FieldsAndOptionsReadFromDocMetaWithTheTemplateDefaults) {
    // The defaults depend on the template: the design documents and requirements_doc default to a
    // cover, while the issue list and work_procedure do not. A stored text overrides the default
    // only when it is one of the recognised choices. Any other text or a non-string value takes
    // the default.
    struct Case {
        const char* name;
        const char* templateId;
        const char* meta;
        bool cover, figureList, formal;
        const char* number;
    } cases[] = {
        {"design document, nothing stored", "basic_design", R"({})", true, false, false, ""},
        {"issue list, nothing stored", "issue_tracker_simple", R"({})", false, false, false, ""},
        {"stored choices", "detail_design", R"({"表紙":"付けない","図表目次":"付ける","体裁":"書式重視"})", false, true, true, ""},
        {"stored choices the other way", "work_procedure", R"({"表紙":"付ける","体裁":"標準"})", true, false, false, ""},
        {"unknown texts and other types take the default", "requirements_doc",
         R"({"表紙":false,"図表目次":"はい","体裁":["書式重視"]})", true, false, false, ""},
        {"texts trimmed, a number as text", "work_procedure", R"({"文書番号":"  QD-1　","版数":1.5})", false, false, false, "QD-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value templ = json(std::string(R"({"template_id":")") + c.templateId + "\"}");
        const Value doc = Value::object({{Value("doc_meta"), json(c.meta)}});
        const DocumentIssue issue = readDocumentIssue(doc, templ);
        EXPECT_EQ(issue.cover, c.cover);
        EXPECT_EQ(issue.figureList, c.figureList);
        EXPECT_EQ(issue.formal, c.formal);
        EXPECT_EQ(issue.number, c.number);
    }
    // A numeric edition is turned into its text, even under an empty template.
    EXPECT_EQ(readDocumentIssue(json(R"({"doc_meta":{"版数":1.5}})"), json("{}")).edition, "1.5");
}

TEST(DocumentIssue, ApprovalCaptionsAndSlashedDates) {
    using Captions = std::array<std::string, 3>;
    // Captions are split on half- or full-width slashes and trimmed. Fewer than three parts give
    // all three defaults, and an empty part takes the default for its slot only.
    EXPECT_EQ(approvalCaptions(""), (Captions{"承認", "審査", "作成"}));
    EXPECT_EQ(approvalCaptions("部長 / 課長／担当"), (Captions{"部長", "課長", "担当"}));
    EXPECT_EQ(approvalCaptions("部長/課長"), (Captions{"承認", "審査", "作成"}));
    EXPECT_EQ(approvalCaptions("部長//担当"), (Captions{"部長", "審査", "担当"}));
    // Only the exact hyphenated form with four, two and two digits is turned into slashes.
    // Anything else comes back unchanged.
    for (auto [text, shown] : {std::pair{"2026-12-01", "2026/12/01"}, {"2026-1-01", "2026-1-01"},
                               {"2026-12-01 午前", "2026-12-01 午前"}, {"", ""}, {"abcd-ef-gh", "abcd-ef-gh"}})
        EXPECT_EQ(slashedDate(text), shown) << text;
}

// "ignored" counts what could not be read. A value that is not a list counts once, and so does
// each entry that is not an object. Each field in an entry that is neither text nor number also
// counts once, and such fields are read as empty. The warning is present exactly when that count
// is above zero.
TEST(DocumentIssue, RevisionHistoryIsReadTolerantly) {
    struct Case {
        const char* name;
        const char* document;
        std::vector<RevisionEntry> entries;
        std::size_t ignored;
    } cases[] = {
        {"no history", R"({})", {}, 0},
        {"null", R"({"revision_history":null})", {}, 0},
        {"entries as stored", R"({"revision_history":[{"version":"1.0","date":"2026-03-01","description":"初版","author":"山田"}]})",
         {{"1.0", "2026-03-01", "初版", "山田"}}, 0},
        {"not a list", R"({"revision_history":{"version":"1.0"}})", {}, 1},
        {"entries that are no records are left out", R"({"revision_history":["初版",3,{"version":"2"}]})",
         {{"2", "", "", ""}}, 2},
        {"numbers as text, other types as nothing",
         R"({"revision_history":[{"version":1.1,"date":true,"description":["x"],"author":{"n":1}}]})",
         {{"1.1", "", "", ""}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RevisionHistory history = readRevisionHistory(json(c.document));
        EXPECT_EQ(history.entries, c.entries);
        EXPECT_EQ(history.ignored, c.ignored);
        EXPECT_EQ(revisionHistoryWarning(json(c.document)).has_value(), c.ignored > 0);
    }
    // An empty history gives no value, so the key is removed. Each entry is written with all four
    // keys.
    EXPECT_FALSE(revisionHistoryValue({}).has_value());
    EXPECT_EQ(compact(*revisionHistoryValue({{"1.0", "2026-03-01", "初版", "山田"}})),
              R"([{"author":"山田","date":"2026-03-01","description":"初版","version":"1.0"}])");
}

// Loading keeps the new keys exactly as stored (wrong types included) and says what it could not
// read; saving and loading again gives the same text.
TEST(DocumentIssue, LoadingKeepsTheIssueKeysAndWarnsAboutUnreadableHistory) {
    const char* text = R"({"template_id": "basic_design", "groups": [],
      "doc_meta": {"文書番号": "QD-BD-001", "版数": "1.2", "作成者": "山田", "組織名": "開発部",
                   "表紙": "付けない", "図表目次": "付ける", "体裁": "書式重視", "承認欄": "部長/課長/担当"},
      "revision_history": [{"version": "1.0", "date": "2026-03-01", "description": "初版", "author": "山田"},
                           "壊れた行", {"version": ["x"]}]})";
    auto first = loadDocument(json(text));
    ASSERT_TRUE(first.ok());
    const Value& doc = first.value().document;
    EXPECT_EQ(compact(doc["revision_history"]), compact(json(text)["revision_history"]));
    for (const char* key : {"文書番号", "版数", "作成者", "組織名", "表紙", "図表目次", "体裁", "承認欄"})
        EXPECT_EQ(compact(doc["doc_meta"][key]), compact(json(text)["doc_meta"][key])) << key;
    const auto& warnings = first.value().warnings;
    // Exactly one warning is expected: a string row and an entry whose version is a list make the
    // count of 2.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("改訂履歴"), std::string::npos);
    EXPECT_NE(warnings[0].find("2 件"), std::string::npos);

    // Saving the loaded document and loading it again must reproduce the same file text.
    const std::string saved = json::fileFormText(doc);
    auto again = loadDocument(json(saved));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(json::fileFormText(again.value().document), saved);
}

TEST(DocumentIssue, ApplyWritesTheHistoryOnlyWhenTheTableChanged) {
    const Value templ = *findTemplate("basic_design");
    const Value document = json(R"({"template_id": "basic_design", "groups": [], "revision_history": "そのまま"})");
    DocumentInfoDraft draft = initialDocumentInfoDraft(document, templ);
    const DocumentInfoSettings settings = documentInfoSettings(templ);
    // The outer optional says whether the patch touches revision_history at all. The inner one
    // holds the new value, or nothing when the key is removed.
    auto historyPatch = [&]() -> std::optional<std::optional<Value>> {
        for (const auto& [key, value] : documentInfoApply(settings, draft, draft.separator).patch)
            if (key == "revision_history") return value;
        return std::nullopt;
    };
    // The history is compared with the opened revisions. The stored non-list value stays as it is
    // while the table is untouched.
    EXPECT_FALSE(historyPatch().has_value());
    draft.revisions.push_back({"1.0", "", "初版", ""});
    ASSERT_TRUE(historyPatch().has_value());
    EXPECT_EQ(compact(**historyPatch()), R"([{"author":"","date":"","description":"初版","version":"1.0"}])");
    draft.revisions.clear();
    // Emptying a history that was opened with entries yields a patch that removes the key.
    draft.openedRevisions.push_back({"1.0", "", "", ""});
    ASSERT_TRUE(historyPatch().has_value());
    EXPECT_FALSE(historyPatch()->has_value());  // emptied: the key is removed
}

}  // namespace
}  // namespace quild
