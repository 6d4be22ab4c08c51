/*
 * Tests how project files are recognised, read, written, merged and named for backup. readProject
 * repairs the frame of any value and loads each slot's document as a single file would be loaded.
 * It returns its warnings in slot order. An entry it cannot load is left out of the project but
 * kept as written in keptSlots. projectText writes the file form and puts kept entries back byte
 * for byte, so opening and saving again changes nothing. mergeDocumentsIntoProject places loaded
 * documents into slots by their template.
 */
#include "core/project/project.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"

using namespace quild;

namespace {

// Only for texts known to parse; value() is taken without a check.
Value parsed(std::string_view text) {
    return json::parse(text).value();
}

std::vector<std::string> keysOf(const Value& object) {
    std::vector<std::string> keys;
    for (const json::Member& m : object.members()) keys.emplace_back(m.key.str());
    return keys;
}

Value loaded(std::string_view text) {
    return loadDocument(parsed(text)).value().document;
}

using Keys = std::vector<std::string>;

}  // namespace

// Recognition needs an object whose schema string matches exactly: letter case, a trailing space
// or wrapping in an array all fail. The other keys are not looked at, even when their types are
// wrong.
TEST(ProjectRecognition, OnlyAnObjectWithTheExactSchemaIsAProject) {
    struct Case {
        const char* text;
        bool project;
    } cases[] = {
        {R"({"schema": "orvikquild.project"})", true},
        {R"({"schema": "orvikquild.project", "schema_version": 7, "documents": 1})", true},
        {R"({"schema": "orvikquild.Project"})", false},
        {R"({"schema": "orvikquild.project "})", false},
        {R"({"schema": ["orvikquild.project"]})", false},
        {R"({"template_id": "requirements_doc"})", false},
        {R"(["orvikquild.project"])", false},
        {R"("orvikquild.project")", false},
        {"null", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isProjectValue(parsed(c.text)), c.project) << c.text;

    EXPECT_TRUE(isProjectValue(blankProject()));
    EXPECT_FALSE(isProjectValue(blankProject().set("schema", Value("other"))));
}

// An entry that is not an object is dropped with a warning naming its JSON kind. This includes an
// array that holds a document. A null entry is dropped silently.
TEST(ProjectRead, UnusableSlotEntriesAreSkippedWithTheirKind) {
    struct Case {
        const char* entry;
        const char* warning;  // nullptr: no warning
    } cases[] = {
        {R"("text")", "[basic_design] 文書形式が不正なためスキップしました（string）"},
        {"[]", "[basic_design] 文書形式が不正なためスキップしました（array）"},
        {"[{\"template_id\": \"basic_design\"}]",
         "[basic_design] 文書形式が不正なためスキップしました（array）"},
        {"0", "[basic_design] 文書形式が不正なためスキップしました（number）"},
        {"2.5", "[basic_design] 文書形式が不正なためスキップしました（number）"},
        {"false", "[basic_design] 文書形式が不正なためスキップしました（boolean）"},
        {"null", nullptr},
    };
    for (const Case& c : cases) {
        std::string text =
            std::string(R"({"schema": "orvikquild.project", "documents": {"basic_design": )") +
            c.entry + "}}";
        ReadProject read = readProject(parsed(text));
        EXPECT_EQ(read.project["documents"].size(), 0u) << c.entry;
        std::vector<std::string> expected;
        if (c.warning) expected.push_back(c.warning);
        EXPECT_EQ(read.warnings, expected) << c.entry;
    }
}

// The requirements document loads despite its version warning. The detail design and issue tracker
// entries fail and are left out, while basic design loads without a warning.
TEST(ProjectRead, EachSlotFailsOnItsOwnAndWarningsComeInSlotOrder) {
    // Listed out of slot order in the file: the warnings still follow the slots.
    ReadProject read = readProject(parsed(R"({
        "schema": "orvikquild.project",
        "documents": {
            "issue_tracker": {"template_id": "issue_tracker_simple", "groups": {}},
            "detail_design": {"template_id": "vendor_addon"},
            "basic_design": {"template_id": "basic_design", "groups": []},
            "requirements": {"template_id": "requirements_doc", "template_version": "1.0.0"}
        }
    })"));
    ASSERT_EQ(read.warnings.size(), 3u);
    EXPECT_EQ(read.warnings[0],
              "[requirements] テンプレートのバージョンが一致しません（ファイル: 1.0.0 / "
              "テンプレート: 1.1.0）。"
              "欠落しているフィールドはデフォルト値で補完されます。");
    EXPECT_EQ(
        read.warnings[1],
        "[detail_design] このファイルには追加モジュールが必要です（template_id: vendor_addon）。");
    // rfind with position 0 tests for a prefix. Only the slot tag is fixed, since the message for
    // a broken groups shape is not checked here.
    EXPECT_EQ(read.warnings[2].rfind("[issue_tracker] ", 0), 0u) << read.warnings[2];
    EXPECT_GT(read.warnings[2].size(), std::string("[issue_tracker] ").size());

    // The loaded documents are rewritten in slot order, even though the file lists basic_design
    // first.
    EXPECT_EQ(keysOf(read.project["documents"]), (Keys{"requirements", "basic_design"}));
    // A version mismatch warns, but the file's template_version is kept.
    EXPECT_EQ(projectSlotDocument(read.project, "requirements")["template_version"].str(), "1.0.0");
    EXPECT_TRUE(projectSlotDocument(read.project, "detail_design").isNull());
}

// A slot document must equal the same text loaded alone. The stale "9" is renumbered to "1-1", and
// doc_meta is filled up to the template's fields.
TEST(ProjectRead, SlotDocumentsAreLoadedLikeSingleFiles) {
    const char* document = R"({"template_id": "requirements_doc", "groups": [
        {"major_category": "機能", "no_format": "category-seq",
         "items": [{"rid": "11111111-1111-4111-8111-111111111111", "no": "9", "own": 1}]}]})";
    ReadProject read = readProject(
        parsed(std::string(R"({"schema": "orvikquild.project", "documents": {"requirements": )") +
               document + "}}"));
    EXPECT_TRUE(read.warnings.empty());
    const Value& fromProject = projectSlotDocument(read.project, "requirements");
    EXPECT_EQ(fromProject, loaded(document));
    EXPECT_EQ(fromProject["groups"][0]["items"][0]["no"].str(), "1-1");
    EXPECT_EQ(fromProject["doc_meta"].size(),
              findTemplate("requirements_doc")->get("doc_meta_fields").size());
}

// Keys the project does not manage keep their place and value, including a schema_version that is
// a string. The unknown slot "notes" disappears without a warning.
TEST(ProjectRead, KeepsWhatItDoesNotManageAndDropsUnknownSlots) {
    ReadProject read = readProject(parsed(R"({
        "owner": {"team": "A"},
        "documents": {
            "notes": {"template_id": "requirements_doc"},
            "issue_tracker": {"template_id": "issue_tracker_full"}
        },
        "project_meta": {"title": "計画", "client": "X"},
        "schema": "orvikquild.project",
        "schema_version": "0.9",
        "trailer": [1, 2]
    })"));
    EXPECT_TRUE(read.warnings.empty());
    // Existing keys stay where they were.
    EXPECT_EQ(keysOf(read.project),
              (Keys{"owner", "documents", "project_meta", "schema", "schema_version", "trailer"}));
    EXPECT_EQ(read.project["owner"]["team"].str(), "A");
    EXPECT_EQ(read.project["trailer"].size(), 2u);
    EXPECT_EQ(read.project["schema_version"].str(), "0.9");
    EXPECT_EQ(read.project["project_meta"]["client"].str(), "X");
    EXPECT_EQ(read.project["project_meta"]["title"].str(), "計画");
    EXPECT_EQ(keysOf(read.project["documents"]), (Keys{"issue_tracker"}));
    EXPECT_EQ(projectSlotDocument(read.project, "issue_tracker")["template_id"].str(),
              "issue_tracker_full");
}

// A value that is not an object is replaced by a new frame. Managed keys of the wrong type, a
// wrong schema or a non-string version are reset without a warning. In the last case three keys
// exist and keep their order, and only schema is appended.
TEST(ProjectRead, RepairsTheFrameOfAnyValue) {
    const Keys fresh{"schema", "schema_version", "project_meta", "documents"};
    struct Case {
        const char* text;
        Keys keys;  // managed keys that are missing are added at the end, in the order of a new
                    // project
    } cases[] = {
        {"null", fresh},
        {"3", fresh},
        {R"("orvikquild.project")", fresh},
        {"[1]", fresh},
        {"{}", fresh},
        {R"({"schema": "x", "schema_version": 2, "project_meta": [], "documents": []})", fresh},
        {R"({"documents": "d", "schema_version": null, "project_meta": "t"})",
         {"documents", "schema_version", "project_meta", "schema"}},
    };
    for (const Case& c : cases) {
        ReadProject read = readProject(parsed(c.text));
        EXPECT_TRUE(read.warnings.empty()) << c.text;
        EXPECT_EQ(keysOf(read.project), c.keys) << c.text;
        EXPECT_EQ(read.project["schema"].str(), "orvikquild.project") << c.text;
        EXPECT_EQ(read.project["schema_version"].str(), "1.0.0") << c.text;
        EXPECT_EQ(json::fileFormText(read.project["project_meta"]), "{}\n") << c.text;
        EXPECT_EQ(json::fileFormText(read.project["documents"]), "{}\n") << c.text;
    }
}

// Blank project, text, parse, text again: the two texts must be equal.
TEST(ProjectRead, ReadingItsOwnTextChangesNothing) {
    ReadProject first = readProject(blankProject());
    EXPECT_TRUE(first.warnings.empty());
    std::string text = projectText(first.project);
    ReadProject second = readProject(parsed(text));
    EXPECT_EQ(projectText(second.project), text);
}

TEST(ProjectRead, SlotsThatCannotBeReadAreKeptAndWrittenBackByteForByte) {
    // Written in the file form, with the slots out of slot order: saving puts them in slot order,
    // and every unreadable entry comes back exactly as it stood.
    struct Case {
        const char* name;
        const char* slot;
        const char* entry;
    } cases[] = {
        {"missing template", "detail_design",
         R"({"template_id": "vendor_addon", "groups": [{"x": [1, -2, 3.25, "\u0001"]}], "z": {}})"},
        {"broken shape", "issue_tracker", R"({"template_id": "issue_tracker_simple", "groups": {"a": 1}})"},
        {"not an object", "basic_design", R"(["本文", {"k": null}])"},
        {"a string", "requirements", R"("文書")"},
        {"a number", "basic_design", "-7"},
    };
    const char* good = R"({"template_id": "requirements_doc"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the unreadable entry sits in requirements, no loadable document is added, and the
        // file holds that entry alone.
        const bool goodSlotFree = std::string_view(c.slot) != "requirements";
        const std::string documents = std::string("{\"") + c.slot + "\": " + c.entry +
                                      (goodSlotFree ? std::string(", \"requirements\": ") + good : "") + "}";
        // The file is built in the file form, so a save that changes nothing can be compared with
        // it byte for byte.
        const std::string file = json::fileFormText(parsed(
            R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "project_meta": {"title": "t"}, "documents": )" +
            documents + "}"));
        ReadProject read = readProject(parsed(file));
        ASSERT_EQ(read.warnings.size(), 1u);
        EXPECT_EQ(read.warnings[0].rfind(std::string("[") + c.slot + "] ", 0), 0u) << read.warnings[0];
        EXPECT_TRUE(projectSlotDocument(read.project, c.slot).isNull());
        EXPECT_EQ(keysOf(read.keptSlots), Keys{c.slot});

        const std::string saved = projectText(read.project, read.keptSlots);
        const Value back = parsed(saved);
        const Value& documentsBack = back["documents"];
        // Compared in the file form, so the kept entry and the original entry must be the same
        // value written the same way.
        EXPECT_EQ(json::fileFormText(documentsBack[c.slot]), json::fileFormText(parsed(c.entry)));
        if (goodSlotFree) {
            // The loaded document is written as loaded, and the slots come in slot order.
            EXPECT_EQ(documentsBack["requirements"], projectSlotDocument(read.project, "requirements"));
            // requirements is written first, though the file listed it after the kept slot.
            EXPECT_EQ(keysOf(documentsBack)[0], "requirements");
        } else {
            // Nothing else in the file: the whole text comes back unchanged.
            EXPECT_EQ(saved, file);
        }
        // And again: what was written reads back to the same kept entry.
        ReadProject again = readProject(back);
        EXPECT_EQ(projectText(again.project, again.keptSlots), saved);
    }
}

// Each entry here would change if parsed and written again. Only text kept as it stood can come
// back unchanged.
TEST(ProjectRead, AKeptSlotIsWrittenBackAsItsTextStoodNotAsItsValue) {
    // What a parsed value cannot hold: a negative zero, a number below the smallest double, an
    // integer beyond 64 bits, a lone surrogate, a repeated key; and spacing of its own.
    const char* entries[] = {
        "-0",
        "1e-400",
        "123456789012345678901234567890",
        R"("\ud800")",
        R"({"template_id": "vendor_addon", "a": 1, "a": 2})",
        "{\"template_id\":\"vendor_addon\",\n\t\"x\":[ -0.0 ,1E+2]}",
        // Escapes as the file form writes them and as it does not.
        R"({"template_id": "vendor_addon", "t": "a\nb\"c\\d\u001f", "u": "\/\u00e9\u001F\n"})",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        const std::string file = R"({"schema": "orvikquild.project", "documents": {"detail_design": )" +
                                 std::string(entry) + R"(, "requirements": {"template_id": "requirements_doc"}}})";
        ReadProject read = readProject(parsed(file));
        ASSERT_EQ(keysOf(read.keptSlots), Keys{"detail_design"});
        const std::string saved = projectText(read.project, read.keptSlots);
        // detail_design comes after requirements in slot order, so it is the last slot. Its text
        // stands at the four-space indent of the documents members and is followed by the closing
        // of documents at two spaces.
        EXPECT_NE(saved.find("    \"detail_design\": " + std::string(entry) + "\n  },\n"), std::string::npos) << saved;
        // Saved, opened and saved again: still the same bytes.
        ReadProject again = readProject(parsed(saved));
        EXPECT_EQ(projectText(again.project, again.keptSlots), saved);
    }
}

// When a kept entry and a loaded document share a slot, the document is written. The other kept
// slot still comes back as it was.
TEST(ProjectText, ADocumentInAKeptSlotWinsAndWithoutKeptSlotDropsOnlyThatSlot) {
    ReadProject read = readProject(parsed(
        R"({"schema": "orvikquild.project", "documents": {"requirements": 1, "issue_tracker": "x"}})"));
    EXPECT_EQ(keysOf(read.keptSlots), (Keys{"requirements", "issue_tracker"}));
    Value document = blankDocument(*findTemplate("requirements_doc"));
    Value project = read.project.set("documents", read.project["documents"].set("requirements", document));
    Value written = parsed(projectText(project, read.keptSlots));
    EXPECT_EQ(written["documents"]["requirements"], document);
    EXPECT_EQ(written["documents"]["issue_tracker"].str(), "x");

    // withoutKeptSlot drops only the named slot and keeps the rest in order. An empty kept-slot
    // object writes the same as passing none.
    Value rest = withoutKeptSlot(read.keptSlots, "requirements");
    EXPECT_EQ(keysOf(rest), (Keys{"issue_tracker"}));
    EXPECT_EQ(projectText(read.project, Value::emptyObject()), projectText(read.project));
}

// Every slot holds the blank document of its default template, and the issue tracker defaults to
// the simple template.
TEST(ProjectBlank, HoldsTheDefaultDocumentOfEverySlot) {
    Value project = blankProject();
    EXPECT_EQ(keysOf(project), (Keys{"schema", "schema_version", "project_meta", "documents"}));
    EXPECT_EQ(project["schema"].str(), "orvikquild.project");
    EXPECT_EQ(project["schema_version"].str(), "1.0.0");
    EXPECT_EQ(json::fileFormText(project["project_meta"]), "{\n  \"title\": \"\"\n}\n");
    EXPECT_EQ(keysOf(project["documents"]),
              (Keys{"requirements", "basic_design", "detail_design", "issue_tracker"}));
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        EXPECT_EQ(document, blankDocument(*findTemplate(slotDefaultTemplate(slot))))
            << slotKeyName(slot);
    }
    EXPECT_EQ(projectSlotDocument(project, "issue_tracker")["template_id"].str(),
              "issue_tracker_simple");
}

// The text is exactly the file form and ends in one line feed, never two. The title shows that
// newline and quote are escaped, while the slash is written as it is.
TEST(ProjectText, IsTheFileFormWithOneFinalLineFeed) {
    Value project = blankProject().set("project_meta", parsed(R"({"title": "改行\n/\"引用\""})"));
    std::string text = projectText(project);
    EXPECT_EQ(text, json::fileFormText(project));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');
    EXPECT_NE(text.find(R"("title": "改行\n/\"引用\"")"), std::string::npos);
    EXPECT_EQ(projectText(parsed(text)), text);
}

// Slots are chosen by template_id. A second requirements document overwrites the first with a
// warning. Documents come out in slot order, whatever the input order, inside the frame of a new
// project.
TEST(ProjectMerge, PlacesDocumentsByTemplateAndTheLaterOneWins) {
    Value first = loaded(R"({"template_id": "requirements_doc", "report_title": "A"})");
    Value tracker = loaded(R"({"template_id": "issue_tracker_full"})");
    Value second = loaded(R"({"template_id": "requirements_doc", "report_title": "B"})");
    Value design = loaded(R"({"template_id": "basic_design"})");
    MergedProject merged = mergeDocumentsIntoProject({first, tracker, second, design});
    EXPECT_EQ(merged.warnings,
              (Keys{"スロット requirements に複数の文書が指定されたため後の文書で上書きしました"}));
    EXPECT_TRUE(same(projectSlotDocument(merged.project, "requirements"), second));
    EXPECT_TRUE(same(projectSlotDocument(merged.project, "issue_tracker"), tracker));
    EXPECT_TRUE(same(projectSlotDocument(merged.project, "basic_design"), design));
    EXPECT_EQ(keysOf(merged.project["documents"]),
              (Keys{"requirements", "basic_design", "issue_tracker"}));
    EXPECT_EQ(keysOf(merged.project),
              (Keys{"schema", "schema_version", "project_meta", "documents"}));
    EXPECT_EQ(merged.project["schema_version"].str(), "1.0.0");
    EXPECT_EQ(merged.project["project_meta"]["title"].str(), "");
    EXPECT_TRUE(isProjectValue(merged.project));
}

// A document whose template matches no slot is left out with a warning, in input order. This
// includes a non-string id, shown here as its text "7". An empty list gives an empty documents
// object and no warnings.
TEST(ProjectMerge, DocumentsWithoutASlotAreLeftOutWithAWarning) {
    MergedProject merged = mergeDocumentsIntoProject({
        loaded(R"({"template_id": "work_procedure"})"),
        parsed(R"({"template_id": "vendor_addon"})"),
        parsed(R"({"template_id": 7})"),
        loaded(R"({"template_id": "detail_design"})"),
        loaded(R"({"template_id": "detail_design"})"),
    });
    EXPECT_EQ(
        merged.warnings,
        (Keys{
            "テンプレート \"work_procedure\" "
            "はプロジェクトのスロットに対応しないため取り込めません",
            "テンプレート \"vendor_addon\" はプロジェクトのスロットに対応しないため取り込めません",
            "テンプレート \"7\" はプロジェクトのスロットに対応しないため取り込めません",
            "スロット detail_design に複数の文書が指定されたため後の文書で上書きしました",
        }));
    EXPECT_EQ(keysOf(merged.project["documents"]), (Keys{"detail_design"}));

    MergedProject none = mergeDocumentsIntoProject({});
    EXPECT_TRUE(none.warnings.empty());
    EXPECT_EQ(none.project["documents"].size(), 0u);
    EXPECT_TRUE(none.project["documents"].isObject());
}

// Known endings are stripped case-insensitively, each at most once, and only at the end of the
// path. For "old.json.mld", ".mld" goes first and then ".json", giving "old". A positive n is
// inserted before "._json", and zero or below adds no number.
TEST(BackupFileName, StripsKnownEndingsOnceEachAndNumbersFromOne) {
    struct Case {
        const char* path;
        int n;
        const char* name;
    } cases[] = {
        {"manual.mld", 0, "manual._json"},
        {"manual.mld", 2, "manual.2._json"},
        {"plan.proj.json", 0, "plan._json"},
        {"MEMO.JSON", 0, "MEMO._json"},
        {"notes.txt", 0, "notes.txt._json"},
        {"old.json.mld", 0, "old._json"},
        {"manual.mld", -3, "manual._json"},
        {"manual.mld", 1, "manual.1._json"},
        {"/home/u/作業/手順.Mld", 0, "/home/u/作業/手順._json"},
        {"p.MLPROJ", 10, "p.10._json"},
        {"two.mld.mld", 0, "two.mld._json"},        // each ending at most once
        {"a.json.proj.json", 0, "a._json"},         // .proj.json, then .json
        {"dir.mld/file", 0, "dir.mld/file._json"},  // only the end of the path counts
        {".mld", 0, "._json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backupFileName(c.path, c.n), c.name) << c.path << " " << c.n;
}

// The result is null for a slot with no document, a slot name the project does not know, or a null
// project.
TEST(ProjectSlotDocument, AnswersNullForAnEmptyOrUnknownSlot) {
    Value project = blankProject().set(
        "documents", parsed(R"({"requirements": {"template_id": "requirements_doc"}})"));
    EXPECT_EQ(projectSlotDocument(project, "requirements")["template_id"].str(),
              "requirements_doc");
    EXPECT_TRUE(projectSlotDocument(project, "basic_design").isNull());
    EXPECT_TRUE(projectSlotDocument(project, "notes").isNull());
    EXPECT_TRUE(projectSlotDocument(Value(), "requirements").isNull());
}
