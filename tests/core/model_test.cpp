/*
 * Checks the document model's building blocks: record ids from newRecordId and from two
 * interleaved RecordIdBatch objects, slot and template lookups, field labels with overrides, and
 * the blank item, group, table and document constructors. Helpers at the top fetch catalogue
 * templates and list an object's keys in stored order, so that tests can assert key order as well
 * as content.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/model/document_model.h"

using namespace quild;

namespace {

// Dereferences the lookup unchecked, so every id passed here must name a template in the
// catalogue.
const Value& templ(std::string_view id) { return *findTemplate(id); }

// Keys come out in member order, which lets the constructor tests assert the order keys are
// written in.
std::vector<std::string> keys(const Value& object) {
    std::vector<std::string> out;
    for (const json::Member& m : object.members()) out.emplace_back(m.key.str());
    return out;
}

// Version 4 in lower-case canonical form.
void expectCanonicalRid(const std::string& id) {
    // Checks the version-4 layout: 36 characters, version digit at index 14, variant digit at
    // index 19 in 8, 9, a or b, hyphens at 8, 13, 18 and 23, and lower-case hex only.
    ASSERT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[k], '-') << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
}

}  // namespace

TEST(RecordId, CanonicalVersion4AndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string id = newRecordId();
        expectCanonicalRid(id);
        seen.insert(id);
    }
    // A set of 2000 means no id repeated across the 2000 calls.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(Slots, OrderLabelsAndTemplates) {
    ASSERT_EQ(slotKeyName(kSlotOrder[0]), "requirements");
    ASSERT_EQ(slotKeyName(kSlotOrder[3]), "issue_tracker");
    EXPECT_EQ(slotLabel(SlotKey::IssueTracker), "課題管理表");
    EXPECT_EQ(slotDefaultTemplate(SlotKey::IssueTracker), "issue_tracker_simple");
    EXPECT_EQ(slotFromName("basic_design"), SlotKey::BasicDesign);
    EXPECT_EQ(slotFromName("other"), std::nullopt);
    struct Case {
        const char* id;
        std::optional<SlotKey> slot;
    } cases[] = {{"requirements_doc", SlotKey::Requirements},
                 {"basic_design", SlotKey::BasicDesign},
                 {"detail_design", SlotKey::DetailDesign},
                 {"issue_tracker_simple", SlotKey::IssueTracker},
                 {"issue_tracker_full", SlotKey::IssueTracker},
                 {"work_procedure", std::nullopt},
                 {"unknown", std::nullopt}};
    // Both issue tracker templates share one slot, while work_procedure and unknown ids map to no
    // slot.
    for (const Case& c : cases) EXPECT_EQ(slotForTemplate(c.id), c.slot) << c.id;
}

TEST(TemplateLookups, MaxGroupDepthAndFieldLabels) {
    // Procedure and tracker templates nest groups two deep; the three design and requirements
    // templates nest three deep.
    for (const char* id : {"work_procedure", "issue_tracker_simple", "issue_tracker_full"})
        EXPECT_EQ(maxGroupDepth(templ(id)), 2) << id;
    for (const char* id : {"requirements_doc", "basic_design", "detail_design"})
        EXPECT_EQ(maxGroupDepth(templ(id)), 3) << id;

    Value doc = json::parse(R"({"label_overrides": {"item_fields": {"title": "件名", "content": ""}}})")
                    .value();
    const Value& req = templ("requirements_doc");
    EXPECT_EQ(itemFieldLabel(doc, req, "title"), "件名");       // overridden
    EXPECT_EQ(itemFieldLabel(doc, req, "content"), "要件内容");  // "" counts as no override
    EXPECT_EQ(itemFieldLabel(doc, req, "undeclared"), "undeclared");
    // An empty Value as the document has no overrides, so the template's own label is returned.
    EXPECT_EQ(itemFieldLabel(Value(), req, "no"), "項番");
}

TEST(Constructors, BlankRecordsHaveTheirKeysInOrder) {
    Value item = blankItem(templ("detail_design"));
    EXPECT_EQ(keys(item), (std::vector<std::string>{"rid", "no", "item_name", "content", "review", "note"}));
    EXPECT_EQ(item["rid"].str().size(), 36u);

    // Only some templates give a group a no_format key; work_procedure omits it entirely rather
    // than leaving it empty.
    EXPECT_FALSE(blankGroup(templ("work_procedure")).has("no_format"));
    EXPECT_EQ(blankGroup(templ("issue_tracker_full"))["no_format"].str(), "numeric");
    Value group = blankGroup(templ("basic_design"));
    EXPECT_EQ(keys(group), (std::vector<std::string>{"major_category", "short_name", "group_meta",
                                                     "items", "no_format"}));
    EXPECT_EQ(group["no_format"].str(), "category-seq");
    // fileFormText indents by two spaces and ends with a newline, so a one-key object renders as
    // three lines.
    EXPECT_EQ(json::fileFormText(group["group_meta"]), "{\n  \"概要\": \"\"\n}\n");
    // For basic_design a child group is built exactly like a top-level group.
    EXPECT_EQ(blankChildGroup(templ("basic_design")), group);

    // compactSortedText sorts keys, so this comparison does not depend on the order blankTable
    // inserts members.
    EXPECT_EQ(json::compactSortedText(blankTable()),
              R"({"columns":[{"align":"w","label":"列1","width_cm":3},{"align":"w","label":"列2","width_cm":3}],)"
              R"("rows":[["",""]],"table_name":"新しい表","table_no":""})");
}

TEST(Constructors, BlankDocumentPerTemplate) {
    Value simple = blankDocument(templ("issue_tracker_simple"));
    // Unlike the sorted form, fileFormText keeps insertion order, which is why template_id and
    // groups come before template_version.
    EXPECT_EQ(json::fileFormText(simple),
              "{\n"
              "  \"template_id\": \"issue_tracker_simple\",\n"
              "  \"groups\": [],\n"
              "  \"template_version\": \"1.0.0\",\n"
              "  \"report_title\": \"\",\n"
              "  \"doc_meta\": {\n"
              "    \"タイトル\": \"\",\n"
              "    \"対象プロジェクト\": \"\",\n"
              "    \"更新日\": \"\"\n"
              "  }\n"
              "}\n");
    EXPECT_EQ(blankDocument(templ("requirements_doc"))["table_no_format"].str(), "category-seq");
    EXPECT_FALSE(blankDocument(templ("work_procedure")).has("table_no_format"));
    // The work_procedure template declares six document metadata fields, each created empty.
    EXPECT_EQ(blankDocument(templ("work_procedure"))["doc_meta"].size(), 6u);
}

TEST(RecordId, BatchesGiveTheSameFormAndNeverRepeat) {
    // More than one block of the batch, from two batches at once.
    RecordIdBatch first, second;
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        // Alternating the two batches checks uniqueness across batches as well as within one; 1000
        // rounds times two batches gives the 2000 expected below.
        for (RecordIdBatch* batch : {&first, &second}) {
            Value id = batch->next();
            // next returns a Value rather than a std::string, so its type is asserted before the
            // text is read.
            ASSERT_TRUE(id.isString());
            std::string text(id.str());
            expectCanonicalRid(text);
            seen.insert(text);
        }
    }
    EXPECT_EQ(seen.size(), 2000u);
}
