/*
 * Checks that loadDocument turns a parsed JSON value into either a LoadedDocument or an error with
 * a kind and a message. A LoadedDocument holds the normalised document, its template and the
 * warnings. The helpers parse fixture text and unwrap the outcome, so each test reads as input
 * text followed by the expected document, warnings or refusal. The cases cover how a template is
 * chosen, and which malformed shapes are refused, skipped with a warning or kept. They also cover
 * filling declared keys, renumbering and assigning record ids, moving legacy devices, sharing an
 * already normal document, and escaping and cutting a missing template id in the message.
 */
#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"

using namespace quild;

namespace {

// The parse result is unwrapped without a check, so every fixture string passed here must be valid
// JSON.
Value parsed(std::string_view text) { return json::parse(text).value(); }

LoadedDocument load(std::string_view text) {
    auto r = loadDocument(parsed(text));
    // A failed load is reported with its message but does not stop the test. A default-constructed
    // LoadedDocument comes back, so the caller's own expectations fail as well.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.value() : LoadedDocument{};
}

std::string repeated(std::string_view text, int n) {
    // Any n of zero or less gives an empty string. The tests use it to build ids of many multibyte
    // characters, for example 70 copies of a 3-byte character.
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

std::string failure(std::string_view text) {
    auto r = loadDocument(parsed(text));
    // This is the mirror of load. An unexpected success is reported and gives an empty message, so
    // a caller that checks for a non-empty message fails too.
    EXPECT_FALSE(r.ok()) << text;
    return r.ok() ? "" : r.error().message;
}

}  // namespace

TEST(LoadDocument, NonObjectsLoadAsAnEmptyWorkProcedure) {
    // Every top-level value that is not an object yields the same default work_procedure document
    // and no warnings.
    for (const char* text : {"null", "42", "\"text\"", "true", "[1, 2]"}) {
        LoadedDocument loaded = load(text);
        // The exact text fixes the key order, the two-space indent, the six empty doc_meta keys,
        // the version 1.1.0 and the trailing newline.
        EXPECT_EQ(json::fileFormText(loaded.document),
                  "{\n"
                  "  \"template_id\": \"work_procedure\",\n"
                  "  \"template_version\": \"1.1.0\",\n"
                  "  \"report_title\": \"\",\n"
                  "  \"doc_meta\": {\n"
                  "    \"対象機器\": \"\",\n"
                  "    \"対向機器\": \"\",\n"
                  "    \"作業目的\": \"\",\n"
                  "    \"作業実施日\": \"\",\n"
                  "    \"作業実施者\": \"\",\n"
                  "    \"立会者\": \"\"\n"
                  "  },\n"
                  "  \"groups\": []\n"
                  "}\n")
            << text;
        EXPECT_TRUE(loaded.warnings.empty());
    }
}

TEST(LoadDocument, UnknownTemplateIsRefusedWithItsId) {
    // The groups value is malformed, yet the error kind is MissingTemplate, not Invalid. So the
    // template lookup happens before the structure is checked.
    auto r = loadDocument(parsed(R"({"template_id": "plugin_doc", "groups": "broken"})"));
    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.error().kind, ErrorKind::MissingTemplate);
    EXPECT_EQ(r.error().templateId, "plugin_doc");
    EXPECT_EQ(r.error().message, "このファイルには追加モジュールが必要です（template_id: plugin_doc）。");
}

TEST(LoadDocument, TemplateIdThatNamesNoTemplateBecomesWorkProcedure) {
    // An empty string, a number and null are all treated like an absent id. The document and the
    // chosen template both fall back to work_procedure.
    for (const char* text : {R"({})", R"({"template_id": ""})", R"({"template_id": 7})",
                             R"({"template_id": null})"}) {
        LoadedDocument loaded = load(text);
        EXPECT_EQ(loaded.document["template_id"].str(), "work_procedure") << text;
        EXPECT_EQ(loaded.templ->get("template_id").str(), "work_procedure");
    }
}

TEST(LoadDocument, StructuresThatCannotBeWalkedFail) {
    // Each case puts a container of the wrong type at a different depth: the groups list, a group,
    // a group's items, a child group, and a child's items.
    for (const char* text : {R"({"groups": {}})", R"({"groups": [null]})",
                             R"({"groups": [{"items": "x"}]})",
                             R"({"groups": [{"items": [], "children": [null]}]})",
                             R"({"groups": [{"children": [{"items": 3}]}]})"}) {
        std::string message = failure(text);
        EXPECT_FALSE(message.empty()) << text;
        // The document is loaded a second time here only to read the error kind, which failure()
        // does not return.
        EXPECT_EQ(loadDocument(parsed(text)).error().kind, ErrorKind::Invalid) << text;
    }
}

TEST(LoadDocument, VersionMismatchWarnsAndKeepsTheStoredVersion) {
    // The stored version 1.0.0 differs from the template's 1.1.0. This gives exactly one warning
    // that quotes both, and the file's value is kept.
    LoadedDocument old = load(R"({"template_id": "requirements_doc", "template_version": "1.0.0"})");
    ASSERT_EQ(old.warnings.size(), 1u);
    EXPECT_EQ(old.warnings[0],
              "テンプレートのバージョンが一致しません（ファイル: 1.0.0 / テンプレート: 1.1.0）。"
              "欠落しているフィールドはデフォルト値で補完されます。");
    EXPECT_EQ(old.document["template_version"].str(), "1.0.0");

    // A numeric version is still compared and shown in its JSON form, so 1.1 appears as "1.1" in
    // the warning.
    LoadedDocument number = load(R"({"template_id": "requirements_doc", "template_version": 1.1})");
    ASSERT_EQ(number.warnings.size(), 1u);
    EXPECT_NE(number.warnings[0].find("ファイル: 1.1 /"), std::string::npos);

    // A null or absent version counts as no version and gives no warning. An absent version is
    // then filled with the template's 1.1.0.
    EXPECT_TRUE(load(R"({"template_id": "requirements_doc", "template_version": null})").warnings.empty());
    LoadedDocument absent = load(R"({"template_id": "requirements_doc"})");
    EXPECT_TRUE(absent.warnings.empty());
    EXPECT_EQ(absent.document["template_version"].str(), "1.1.0");
}

TEST(LoadDocument, FillsDeclaredKeysAndKeepsEverythingElse) {
    // The template's declared keys are added or repaired, and every other key is kept as it is.
    // Wrong-typed declared containers are replaced: the doc_meta array becomes a 4-key object and
    // the group_meta string becomes an object.
    LoadedDocument loaded = load(R"({
      "template_id": "requirements_doc", "custom": {"keep": [1]}, "doc_meta": ["wrong"],
      "groups": [{"major_category": "A", "no_format": "category-seq", "group_meta": "wrong",
                  "own": 1, "items": [{"title": "t", "foreign_field": "x", "links": ["r1"]}],
                  "children": [{"items": null}]},
                 {"children": "not a list", "items": null}]})");
    const Value& doc = loaded.document;
    EXPECT_EQ(doc["custom"], parsed(R"({"keep": [1]})"));
    EXPECT_EQ(doc["doc_meta"].size(), 4u);
    const Value& group = doc["groups"][0];
    EXPECT_EQ(group["own"].int64(), 1);
    EXPECT_EQ(group["group_meta"], parsed(R"({"概要": ""})"));
    const Value& item = group["items"][0];
    EXPECT_EQ(item["foreign_field"].str(), "x");
    EXPECT_EQ(item["links"], parsed(R"(["r1"])"));
    // A template field missing from the item is added as an empty string. The item's no becomes
    // "1-1" because it is the first item of the first category-seq group.
    EXPECT_EQ(item["acceptance"].str(), "");
    EXPECT_EQ(item["no"].str(), "1-1");
    const Value& child = group["children"][0];
    EXPECT_EQ(child["major_category"].str(), "");
    // Null items counts as missing and becomes an array, whereas the string items in the
    // StructuresThatCannotBeWalkedFail test is refused.
    EXPECT_TRUE(child["items"].isArray());
    // A child list of the wrong type is kept untouched, while the same group's null items is still
    // repaired.
    EXPECT_EQ(doc["groups"][1]["children"].str(), "not a list");
    EXPECT_TRUE(doc["groups"][1]["items"].isArray());
}

TEST(LoadDocument, NumbersDesignDocumentsButKeepsIssueTrackerNumbers) {
    // The group with an empty no_format keeps its item number "x" and gets no category_no. The
    // category numbers 1 and 2 therefore count only the numbered groups, in order.
    LoadedDocument design = load(R"({"template_id": "basic_design", "groups": [
        {"no_format": "", "items": [{"no": "x"}]},
        {"no_format": "category-seq", "items": [{"no": "9"}, {"no": "9"}]},
        {"no_format": "numeric", "items": [{"no": "7"}]}]})");
    const Value& groups = design.document["groups"];
    EXPECT_FALSE(groups[0].has("category_no"));
    EXPECT_EQ(groups[0]["items"][0]["no"].str(), "x");
    EXPECT_EQ(groups[1]["category_no"].int64(), 1);
    // Under category-seq the stored numbers are replaced by category-position, so the duplicate
    // "9" and "9" become "1-1" and "1-2".
    EXPECT_EQ(groups[1]["items"][1]["no"].str(), "1-2");
    EXPECT_EQ(groups[2]["category_no"].int64(), 2);
    EXPECT_EQ(groups[2]["items"][0]["no"].str(), "7");  // numeric numbers do not depend on order

    LoadedDocument tracker = load(R"({"template_id": "issue_tracker_simple", "groups": [
        {"no_format": "numeric", "items": [{"no": "5"}, {"no": "5"}]}]})");
    EXPECT_EQ(tracker.document["groups"][0]["items"][1]["no"].str(), "5");
}

TEST(LoadDocument, RecordIdsAreGivenOnlyWhereMissing) {
    // A rid that is empty, missing, false or null gets a fresh 36-character id. This includes
    // records inside child groups.
    LoadedDocument loaded = load(R"({"template_id": "issue_tracker_simple", "groups": [
        {"items": [{"rid": ""}, {}, {"rid": false}, {"rid": "same"}, {"rid": "same"}],
         "children": [{"items": [{"rid": null}]}]}]})");
    auto items = loaded.document["groups"][0]["items"].items();
    // The indices are 0, 1 and 2, which are the empty, missing and false rids.
    for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(items[i]["rid"].str().size(), 36u);
    EXPECT_NE(items[0]["rid"].str(), items[1]["rid"].str());
    EXPECT_EQ(items[3]["rid"].str(), "same");
    EXPECT_EQ(items[4]["rid"].str(), "same");  // duplicates are reported elsewhere, not changed
    EXPECT_EQ(loaded.document["groups"][0]["children"][0]["items"][0]["rid"].str().size(), 36u);
}

TEST(LoadDocument, ARecordGetsItsMissingFieldsAndThenItsIdInOneStep) {
    // The first record shows the key order of a completed record: its own keys in file order, then
    // the missing template fields, and rid last.
    LoadedDocument loaded = load(R"({"template_id": "issue_tracker_simple", "groups": [
        {"items": [{"title": "t", "own": 1}, {"rid": "", "no": "7"}]}]})");
    auto items = loaded.document["groups"][0]["items"].items();
    std::vector<std::string> keys;
    for (const json::Member& m : items[0].members()) keys.emplace_back(m.key.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "own", "no", "requester", "assignee", "due_date",
                                              "completed_date", "response", "result", "additional_question",
                                              "rid"}));
    EXPECT_EQ(items[0]["rid"].str().size(), 36u);
    // A falsy id keeps its place.
    EXPECT_EQ(items[1].members()[0].key.str(), "rid");
    EXPECT_EQ(items[1]["rid"].str().size(), 36u);
}

TEST(LoadDocument, LegacyDevicesMoveIntoTheDeviceList) {
    // The document has no template_id, so it loads as work_procedure. Only a non-empty legacy
    // device object is moved.
    LoadedDocument loaded = load(R"({"devices": [{"name": "first"}],
        "target_device": {"name": "SW-01"}, "peer_device": {}})");
    const Value& doc = loaded.document;
    EXPECT_FALSE(doc.has("target_device"));
    EXPECT_EQ(doc["peer_device"], parsed("{}"));  // an empty object stays where it is
    // The moved device is appended after the existing entries. Its section title is set from the
    // key it came from, and the missing fields are filled with empty strings.
    EXPECT_EQ(doc["devices"], parsed(R"([{"name": "first"}, {"section_title": "対象機器",
        "name": "SW-01", "model": "", "serial": "", "software": ""}])"));

    // A null section_title is replaced as well, and the device's extra keys travel with it.
    Value kept = migrateLegacyDevices(parsed(R"({"peer_device": {"section_title": null, "x": 1}})"));
    EXPECT_EQ(kept["devices"][0]["section_title"].str(), "対向機器");
    EXPECT_EQ(kept["devices"][0]["x"].int64(), 1);
    Value untouched = parsed(R"({"target_device": "text", "devices": "odd"})");
    // same() checks that the very input value comes back. When target_device is not an object and
    // devices is not a list, nothing is migrated.
    EXPECT_TRUE(same(migrateLegacyDevices(untouched), untouched));
}

TEST(LoadDocument, EntriesThatAreNotRecordsAreSkippedWithAWarning) {
    // The string group, and the 1 and null items, are neither groups nor records. They are
    // dropped, and one warning gives their count, 3.
    LoadedDocument loaded = load(R"({"template_id": "issue_tracker_simple",
        "groups": ["stray", {"items": [1, null, {"title": "kept"}]}]})");
    ASSERT_EQ(loaded.document["groups"].size(), 1u);
    ASSERT_EQ(loaded.document["groups"][0]["items"].size(), 1u);
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_NE(loaded.warnings[0].find("3 件"), std::string::npos) << loaded.warnings[0];
}

TEST(LoadDocument, AnAlreadyNormalDocumentIsSharedNotCopied) {
    // Loading the output of a load again changes nothing, so the result shares the input value
    // instead of building an equal copy.
    LoadedDocument first = load(R"({"template_id": "detail_design", "groups": [
        {"major_category": "A", "no_format": "category-seq", "items": [{"item_name": "x"}]}]})");
    auto again = loadDocument(first.document);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(same(again->document, first.document));
}

TEST(LoadDocument, AChildGroupsOwnKeysPassUnchangedWhateverTheyHold) {
    // Child groups nest one level: below them nothing is a group, so nothing is normalised,
    // dropped or refused there.
    for (const char* held : {R"([null, "text", 3, {"items": "odd"}, {"major_category": "x"}])", "null",
                             R"({"a": 1})", R"("text")", "[]"}) {
        SCOPED_TRACE(held);
        // Each held value is spliced raw into the child group's own children key, next to a
        // foreign key holding [null].
        const std::string text = std::string(R"({"template_id": "basic_design", "groups": [{"children": [
            {"major_category": "child", "children": )") + held + R"(, "own": [null]}]}]})";
        LoadedDocument loaded = load(text);
        const Value& child = loaded.document["groups"][0]["children"][0];
        const Value original = parsed(text);
        const Value& stored = original["groups"][0]["children"][0];
        EXPECT_EQ(child["children"], stored["children"]);
        EXPECT_EQ(child["own"], stored["own"]);
        EXPECT_EQ(child["major_category"].str(), "child");
        EXPECT_TRUE(child["items"].isArray());
        // A non-empty warnings list is the failure case, so warnings[0] is only read when it
        // exists.
        EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings[0];
    }
}

TEST(LoadDocument, AMissingTemplateIdIsShownEscapedAndCut) {
    // An id of 1 MiB checks that the message cut does not depend on the id's length.
    const std::string huge(1 << 20, 'x');
    struct Case {
        std::string idJson;  // as written in the file
        std::string id;      // as carried in the refusal
        std::string shown;   // as the message shows it
    } cases[] = {
        {"vendor_addon", "vendor_addon", "vendor_addon"},
        {"a\\u0000b", std::string("a\0b", 3), "a\\u0000b"},
        {"line\\nbreak\\ttab", "line\nbreak\ttab", "line\\u000Abreak\\u0009tab"},
        {"rtl\\u202Eevil", "rtl\u202Eevil", "rtl\\u202Eevil"},
        {"追加モジュール", "追加モジュール", "追加モジュール"},
        {huge, huge, std::string(64, 'x') + "…"},
        // Cut by characters, never inside one.
        {repeated("あ", 70), repeated("あ", 70), repeated("あ", 64) + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idJson.substr(0, 40));
        // idJson is spliced raw into the JSON text, so its escapes are decoded by the parser.
        // templateId must carry the decoded characters, including the NUL.
        auto r = loadDocument(parsed(R"({"template_id": ")" + c.idJson + R"("})"));
        ASSERT_FALSE(r.ok());
        ASSERT_EQ(r.error().kind, ErrorKind::MissingTemplate);
        EXPECT_EQ(r.error().templateId, c.id);
        EXPECT_EQ(r.error().message, "このファイルには追加モジュールが必要です（template_id: " + c.shown + "）。");
    }
}
