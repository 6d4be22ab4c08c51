// Suspect links: which upstream edits make a link suspect, how links are stamped when made and
// confirmed, and how old and broken stamps are read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/project/project.h"
#include "core/store/document_store.h"
#include "core/trace/link_stamps.h"
#include "core/trace/project_documents.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// r1 has every kind of content; b1 links to r1 and r2, b2 to r1.
constexpr const char* kProject = R"({"schema": "orvikquild.project", "documents": {
  "requirements": {"template_id": "requirements_doc", "groups": [
    {"major_category": "機能", "no_format": "category-seq", "items": [
      {"rid": "r1", "title": "検索", "content": "全文を検索できること", "priority": "中", "review": "",
       "acceptance": "1 秒以内", "note": "",
       "tables": [{"table_no": "", "table_name": "条件", "columns": [{"label": "項目", "width_cm": 3, "align": "w"}],
                   "rows": [["キーワード"]]}],
       "figures": [{"figure_no": "", "caption": "画面", "mime": "image/png", "data": "iVBORw0KGgo="}]},
      {"rid": "r2", "title": "一覧"}]},
    {"major_category": "非機能", "no_format": "category-seq", "items": [{"rid": "r3", "title": "性能"}]}]},
  "basic_design": {"template_id": "basic_design", "groups": [
    {"major_category": "画面", "no_format": "category-seq", "items": [
      {"rid": "b1", "item_name": "検索画面", "links": ["r1", "r2"]},
      {"rid": "b2", "item_name": "結果画面", "links": ["r1"]}]}]}}})";

// readProject is the path used when a file is opened; its project member is the normalised form,
// renumbered and with broken stamps cleaned, as later tests show.
Value loaded(const Value& project) { return readProject(project).project; }

const Value& requirements(const Value& project) { return projectSlotDocument(project, "requirements"); }

// set is called on a const Value and its result is used, so every edit returns a new Value and the
// parents up to the root must be rebuilt around it.
Value withRequirements(const Value& project, const Value& document) {
    return project.set("documents", project["documents"].set("requirements", document));
}

// The item at group `gi`, item `ii` of the document changed by `f`.
Value editItem(const Value& document, std::size_t gi, std::size_t ii, const std::function<Value(const Value&)>& f) {
    // group refers into the unchanged document; the new items list goes into a new group, and that
    // group into a new groups list on a new document.
    const Value& group = document["groups"][gi];
    const Value items = group["items"].setAt(ii, f(group["items"][ii]));
    return document.set("groups", document["groups"].setAt(gi, group.set("items", items)));
}

// The one list entry `index` under `key` of the item changed by `f`.
Value editEntry(const Value& item, std::string_view key, std::size_t index, const std::function<Value(const Value&)>& f) {
    // Replaces a single table or figure entry of an item, leaving the others as they are.
    return item.set(key, item[key].setAt(index, f(item[key][index])));
}

Value confirmedAll(const Value& project) {
    // The predicate accepts every link, so each link is stamped with its upstream's current
    // fingerprint and the tests start from a project with nothing suspect.
    return confirmedProject(project, UpstreamFingerprints(project), [](const Value&) { return true; });
}

std::vector<std::pair<std::string, std::string>> suspectPairs(const Value& project) {
    std::vector<std::pair<std::string, std::string>> out;
    // Each suspect link is reduced to (downstream rid, upstream rid), keeping the order
    // suspectLinks returns.
    for (const SuspectLink& link : suspectLinks(project)) out.emplace_back(link.record.rid, link.upstream.rid);
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(LinkStamps, AnUpstreamEditMakesItsLinksSuspectOnlyWhenItsContentChanged) {
    using Edit = std::function<Value(const Value& requirementsDocument)>;
    // onR1 lifts an item edit to the requirements document by applying it at group 0, item 0,
    // which is r1 in kProject.
    const auto onR1 = [](std::function<Value(const Value&)> f) {
        return [f](const Value& document) { return editItem(document, 0, 0, f); };
    };
    struct Case {
        const char* name;
        Edit edit;
        bool suspect;
    };
    // Edits to titles, body fields, table names, headings, cells, figure captions and image data
    // must change the fingerprint. Numbers, column width and alignment, review, priority, the
    // record's own links, its position and the numbering formats must not.
    const Case cases[] = {
        {"title", onR1([](const Value& i) { return i.set("title", "全文検索"); }), true},
        {"body", onR1([](const Value& i) { return i.set("content", "部分一致で検索できること"); }), true},
        {"second body field", onR1([](const Value& i) { return i.set("acceptance", "2 秒以内"); }), true},
        {"table cell", onR1([](const Value& i) {
             return editEntry(i, "tables", 0, [](const Value& t) { return t.set("rows", json(R"([["期間"]])")); });
         }), true},
        {"table name", onR1([](const Value& i) {
             return editEntry(i, "tables", 0, [](const Value& t) { return t.set("table_name", "検索条件"); });
         }), true},
        {"table heading", onR1([](const Value& i) {
             return editEntry(i, "tables", 0, [](const Value& t) {
                 return t.set("columns", json(R"([{"label": "条件", "width_cm": 3, "align": "w"}])"));
             });
         }), true},
        {"a text moved to the next cell", onR1([](const Value& i) {
             // The cell text is split over two cells with the same characters, and the result is
             // still suspect, so cell boundaries are part of the content.
             return editEntry(i, "tables", 0, [](const Value& t) { return t.set("rows", json(R"([["キー", "ワード"]])")); });
         }), true},
        {"figure caption", onR1([](const Value& i) {
             return editEntry(i, "figures", 0, [](const Value& f) { return f.set("caption", "検索画面"); });
         }), true},
        {"image", onR1([](const Value& i) {
             return editEntry(i, "figures", 0, [](const Value& f) { return f.set("data", "R0lGODlhAQABAAAAACw="); });
         }), true},
        {"number", onR1([](const Value& i) { return i.set("no", "9-9"); }), false},
        {"table number", onR1([](const Value& i) {
             return editEntry(i, "tables", 0, [](const Value& t) { return t.set("table_no", "表 7"); });
         }), false},
        {"column width", onR1([](const Value& i) {
             return editEntry(i, "tables", 0, [](const Value& t) {
                 // The column label stays the same while its width and alignment change, so layout
                 // alone must not change the fingerprint.
                 return t.set("columns", json(R"([{"label": "項目", "width_cm": 5, "align": "center"}])"));
             });
         }), false},
        {"review field", onR1([](const Value& i) { return i.set("review", "OK"); }), false},
        {"priority", onR1([](const Value& i) { return i.set("priority", "高"); }), false},
        {"its own links", onR1([](const Value& i) {
             return i.set("links", json(R"(["r3"])"));
         }), false},
        {"moved behind r2",
         [](const Value& document) {
             const Value& group = document["groups"][0];
             // r1 and r2 swap places in group 0.
             const Value items = Value::array({group["items"][1], group["items"][0]});
             return document.set("groups", document["groups"].setAt(0, group.set("items", items)));
         },
         false},
        {"moved to another group",
         [](const Value& document) {
             const Value& first = document["groups"][0];
             const Value& second = document["groups"][1];
             // r1 is copied out by value before removeAt, then inserted at the front of group 1.
             const Value r1 = first["items"][0];
             return document.set("groups",
                                 Value::array({first.set("items", first["items"].removeAt(0)),
                                               second.set("items", second["items"].insertAt(0, r1))}));
         },
         false},
        {"numbering format",
         [](const Value& document) {
             const Value& group = document["groups"][0];
             // Both the group's and the document's numbering formats change, which renumbers
             // records but not their content.
             return document.set("groups", document["groups"].setAt(0, group.set("no_format", "numeric")))
                 .set("table_no_format", "numeric");
         },
         false},
        {"another record", [](const Value& document) {
             // Group 1 item 0 is r3, which no design record links to, so retitling it must leave
             // nothing suspect.
             return editItem(document, 1, 0, [](const Value& i) { return i.set("title", "応答性能"); });
         }, false},
    };
    // base has every link stamped, and this assertion guards the premise that only the edit itself
    // can make something suspect.
    const Value base = confirmedAll(loaded(json(kProject)));
    ASSERT_EQ(suspectPairs(base), Pairs{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read back as the editor opens a file: renumbered by the document's format.
        const Value edited = loaded(withRequirements(base, c.edit(requirements(base))));
        // When r1's content changes, both b1 and b2 link to it, in walk order; b1's link to r2
        // stays clean because r2 is untouched.
        const Pairs expected = c.suspect ? Pairs{{"b1", "r1"}, {"b2", "r1"}} : Pairs{};
        EXPECT_EQ(suspectPairs(edited), expected);
    }
    // The case of numbers and moves did renumber r1 (the table shows what it claims to).
    const Value moved = loaded(withRequirements(base, cases[16].edit(requirements(base))));
    EXPECT_NE(requirements(moved)["groups"][1]["items"][0]["no"], requirements(base)["groups"][0]["items"][0]["no"]);
}

// The expected keys are ordered vectors, so both the selection of content fields and their order
// per template are fixed.
TEST(LinkStamps, ContentFieldsLeaveOutNumbersReviewsStatusAndPriority) {
    struct Case {
        const char* templateId;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"requirements_doc", {"title", "content", "acceptance", "note"}},
        {"basic_design", {"item_name", "content", "rationale", "note"}},
        {"issue_tracker_full",
         {"category", "importance", "target", "phase", "created_date", "requester", "assignee", "due_date", "title",
          "content", "response", "completed_date"}},
        {"issue_tracker_simple",
         {"title", "requester", "assignee", "due_date", "completed_date", "response", "additional_question"}},
    };
    for (const Case& c : cases) {
        // Each template id must exist in the catalogue before its field list can be checked.
        const Value* templ = findTemplate(c.templateId);
        ASSERT_TRUE(templ) << c.templateId;
        EXPECT_EQ(contentFieldKeys(*templ), c.keys) << c.templateId;
    }
}

TEST(LinkStamps, TheFingerprintIsStableAcrossVersions) {
    // Stored stamps outlive the program that wrote them: a change of the canonical form would make
    // every link of every file suspect at once.
    const Value item = json(R"({"rid": "r", "no": "1-1", "title": "検索", "content": "本文",
        "tables": [{"table_name": "表", "columns": [{"label": "列"}], "rows": [["a", 1]]}],
        "figures": [{"caption": "図", "data": "AAAA"}]})");
    // The expected value is pinned text. fingerprintText renders 16 lowercase hex digits, so any
    // change in how fields are combined or hashed fails here.
    EXPECT_EQ(fingerprintText(recordFingerprint(item, findTemplate("requirements_doc"))), "aada1f02c8f6db2f");
    // Absent and empty fields read the same: loading fills in the missing ones.
    EXPECT_EQ(recordFingerprint(json(R"({"title": "検索"})"), findTemplate("requirements_doc")),
              recordFingerprint(json(R"({"title": "検索", "content": "", "note": ""})"), findTemplate("requirements_doc")));
}

TEST(LinkStamps, TheFingerprintOfEveryKindOfContentIsStable) {
    // The stamps files hold were made from these values: a faster way of working a fingerprint out
    // must still give each of them, for records read one by one and for a whole project's.
    const std::string longText = [] {
        std::string text;
        // The 120 lines make a content text far longer than a short field, and the note takes its
        // first 300 bytes.
        for (int i = 0; i < 120; ++i) text += "行" + std::to_string(i) + ": 受注データを日次で集計すること。\n";
        return text;
    }();
    // A 100000-byte figure data string checks that large figure payloads are hashed with a stable
    // result.
    const std::string image(100'000, 'Q');
    struct Case {
        const char* name;
        Value item;
        const char* templateId;  // none: the item's own fields
        const char* fingerprint;
    };
    const Case cases[] = {
        {"empty", json("{}"), "requirements_doc", "e4e817e644816460"},
        {"design tables of every cell kind",
         json(R"({"rid": "b", "no": "1-1", "item_name": "画面", "content": "一覧", "rationale": "理由", "note": "注",
            "review": "済", "links": ["r1"], "link_stamps": {"r1": "0123456789abcdef"},
            "tables": [{"table_name": "入力", "columns": [{"label": "項目"}, {"width_cm": 2}],
                        "rows": [["a", 1], [true, null], [2.5, {"x": 1}]]},
                       {"table_name": "出力", "columns": [], "rows": []}]})"),
         "basic_design", "89cd21c2a1770044"},
        {"fields of other kinds", json(R"({"title": 42, "content": {"b": 1, "a": [2]}, "note": false})"),
         "requirements_doc", "c4315a7516d00e19"},
        {"long texts", json(R"({"title": "集計"})").set("content", longText).set("note", longText.substr(0, 300)),
         "requirements_doc", "18d20e783d4f8bf7"},
        {"figures",
         json(R"({"title": "図"})")
             .set("figures", json(R"([{"caption": "画面", "data": 7}, {"caption": 3}])")
                                 .append(json(R"({"caption": "大"})").set("data", image))),
         "requirements_doc", "6d2b0fb90c3405d6"},
        {"without a template",
         json(R"({"rid": "x", "no": "3", "title": "件名", "custom": "独自", "count": 3, "flags": [1, "a"],
            "priority": "高", "status": "完了", "review": "", "extra": {"k": 1},
            "tables": [{"table_name": "表", "columns": [{"label": "列"}], "rows": [["c"]]}],
            "figures": [{"caption": "図", "data": "AAAA"}]})"),
         nullptr, "6268501f5f15fee9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value* templ = c.templateId ? findTemplate(c.templateId) : nullptr;
        EXPECT_EQ(fingerprintText(recordFingerprint(c.item, templ)), c.fingerprint);
        // Without a template only the standalone call is checked, since the project path below
        // needs a template id to build a document.
        if (!templ) continue;
        // The same record in a project, as the editor's marks and the suspect set read it.
        const std::string slot = c.templateId == std::string("requirements_doc") ? "requirements" : "basic_design";
        // The record is given the rid "pinned" so the project-wide table can find it. The
        // fingerprint must still match the standalone one, so the rid is not content.
        const Value group = json(R"({"major_category": "A"})").set("items", Value::array({c.item.set("rid", "pinned")}));
        const Value document = json("{}").set("template_id", c.templateId).set("groups", Value::array({group}));
        const Value project = json(R"({"schema": "orvikquild.project"})").set("documents", json("{}").set(slot, document));
        // UpstreamFingerprints walks the whole project and indexes fingerprints by rid; find
        // yields a value that tests as present or absent.
        const auto found = UpstreamFingerprints(project).find("pinned");
        ASSERT_TRUE(found);
        EXPECT_EQ(fingerprintText(*found), c.fingerprint);
    }
}

TEST(LinkStamps, StampsAreReadToleratingBrokenValues) {
    struct Case {
        const char* item;
        std::vector<std::string> kept;  // the rids whose stamps count, in stored order
    };
    const Case cases[] = {
        {R"({"links": ["r1"]})", {}},
        {R"({"links": ["r1"], "link_stamps": "0123456789abcdef"})", {}},
        {R"({"links": ["r1"], "link_stamps": ["0123456789abcdef"]})", {}},
        {R"({"links": ["r1"], "link_stamps": {}})", {}},
        {R"({"links": ["r1", "r2"], "link_stamps": {"r1": 7, "r2": "0123456789ABCDEF"}})", {"r2"}},
        {R"({"links": ["r1", "r2"], "link_stamps": {"r1": "0123", "r2": "0123456789abcdeg", "r3": "0123456789abcdef"}})",
         {}},
        {R"({"links": "r1", "link_stamps": {"r1": "0123456789abcdef"}})", {}},
        {R"({"links": ["r2", "r1"], "link_stamps": {"r1": "0123456789abcdef", "r2": "fedcba9876543210"}})", {"r1", "r2"}},
    };
    const Value project = loaded(json(kProject));
    const UpstreamFingerprints current(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const Value item = json(c.item);
        // Kept keys are read in stored order: the last case keeps r1 before r2 although the links
        // list r2 first.
        const Value clean = withCleanStamps(item);
        std::vector<std::string> kept;
        for (const json::Member& m : clean["link_stamps"].members()) kept.emplace_back(m.key.str());
        EXPECT_EQ(kept, c.kept);
        // Nothing is kept in a broken form: an object of fingerprints, or no key at all.
        EXPECT_EQ(clean.has("link_stamps"), !c.kept.empty());
        // linkStamp agrees with the cleaning: it finds a stamp for exactly the rids that survive.
        for (const std::string rid : {"r1", "r2", "r3"})
            EXPECT_EQ(linkStamp(item, rid).has_value(),
                      std::find(c.kept.begin(), c.kept.end(), rid) != c.kept.end())
                << rid;
        // Only a stamp that counts can make a link suspect (these were made against other texts).
        EXPECT_EQ(suspectUpstreamRids(item, current).size(), c.kept.size());
        // Cleaning an already clean item must return the same value unchanged.
        EXPECT_TRUE(same(withCleanStamps(clean), clean));
    }
    // parseFingerprint and fingerprintText round-trip a 64-bit value, and small values are
    // zero-padded to 16 digits.
    EXPECT_EQ(parseFingerprint(fingerprintText(0x0123456789abcdefULL)), 0x0123456789abcdefULL);
    EXPECT_EQ(fingerprintText(0xfULL), "000000000000000f");
}

TEST(LinkStamps, BrokenStampsAreCleanedWhenAFileIsReadAndOldFilesReadUnchanged) {
    // Files made before stamps existed: nothing suspect, nothing added by reading and writing them.
    const Value old = loaded(json(kProject));
    EXPECT_EQ(suspectPairs(old), Pairs{});
    // Reading and writing an unstamped file adds no link_stamps key, and a second read and write
    // gives identical text.
    EXPECT_EQ(projectText(old).find("link_stamps"), std::string::npos);
    EXPECT_EQ(projectText(loaded(json(projectText(old)))), projectText(old));

    // b1 has a non-text stamp for r1 and a stamp for the unlinked "gone"; b2's stamps are not an
    // object; b3 has a valid r1 stamp and one for the unlinked r9.
    const Value broken = loaded(json(R"({"schema": "orvikquild.project", "documents": {
      "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "A", "items": [{"rid": "r1"}]}]},
      "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "B", "items": [
        {"rid": "b1", "links": ["r1"], "link_stamps": {"r1": ["x"], "gone": "0123456789abcdef"}},
        {"rid": "b2", "links": ["r1"], "link_stamps": 5},
        {"rid": "b3", "links": ["r1"], "link_stamps": {"r1": "0123456789abcdef", "r9": "0123456789abcdef"}}]}]}}})"));
    // After loading, b1 and b2 lose the key entirely and b3 keeps only its r1 stamp.
    const auto items = groupItems(documentGroups(projectSlotDocument(broken, "basic_design"))[0]);
    EXPECT_FALSE(items[0].has("link_stamps"));
    EXPECT_FALSE(items[1].has("link_stamps"));
    EXPECT_EQ(items[2]["link_stamps"], json(R"({"r1": "0123456789abcdef"})"));
    // b3's surviving stamp does not match r1's current fingerprint, so b3 to r1 is the one suspect
    // pair; b1 and b2, unstamped, are not suspect.
    EXPECT_EQ(suspectPairs(broken), (Pairs{{"b3", "r1"}}));
}

TEST(LinkStamps, TheSaveDropsStampsOfLinksTakenAway) {
    Value project = confirmedAll(loaded(json(kProject)));
    const Value& design = projectSlotDocument(project, "basic_design");
    // b1's links edited by something that kept its stamps (an item replaced whole).
    const Value edited = editItem(design, 0, 0, [](const Value& i) { return i.set("links", json(R"(["r2"])")); });
    project = project.set("documents", project["documents"].set("basic_design", edited));
    // The project is written with projectText and parsed back, so the check is on what a saved
    // file holds.
    const Value written = json(projectText(project));
    const Value& b1 = projectSlotDocument(written, "basic_design")["groups"][0]["items"][0];
    EXPECT_FALSE(b1["link_stamps"].has("r1"));
    EXPECT_TRUE(b1["link_stamps"].has("r2"));
    // A clean project is written as it is, without a copy.
    const Value clean = confirmedAll(loaded(json(kProject)));
    // A project with nothing to clean must come back as the same value rather than a rebuilt one.
    EXPECT_TRUE(same(withCleanProjectStamps(clean), clean));
}

TEST(LinkStamps, AnEditUpdatesOneFingerprintAndTheMarksOfItsDownstreamRecords) {
    const Value base = confirmedAll(loaded(json(kProject)));
    // current is built once and then kept up to date per edited record, as the editor's marks use
    // it.
    UpstreamFingerprints current(base);
    const Value& b1 = projectSlotDocument(base, "basic_design")["groups"][0]["items"][0];
    EXPECT_FALSE(hasSuspectLink(b1, current));

    const Value r2 = requirements(base)["groups"][0]["items"][1].set("title", "一覧表示");
    // update recomputes only r2's fingerprint, which no longer matches b1's stamp for r2, while
    // r1's still does.
    current.update(r2, findTemplate("requirements_doc"));
    EXPECT_EQ(suspectUpstreamRids(b1, current), std::vector<std::string>{"r2"});
    // The same as working every fingerprint out again.
    const Value edited = withRequirements(base, editItem(requirements(base), 0, 1, [&](const Value&) { return r2; }));
    EXPECT_EQ(current.find("r2"), UpstreamFingerprints(edited).find("r2"));
    EXPECT_EQ(current.find("r1"), UpstreamFingerprints(edited).find("r1"));
    // The table holds one entry per rid across both documents: r1, r2 and r3, plus b1 and b2.
    EXPECT_EQ(current.size(), 5u);

    // Put back as it was, the link is no longer suspect: the stamp is of content, not of time.
    current.update(requirements(base)["groups"][0]["items"][1], findTemplate("requirements_doc"));
    EXPECT_FALSE(hasSuspectLink(b1, current));
}

TEST(LinkStamps, SuspectLinksAreListedInWalkOrderWhereverTheirUpstreamLies) {
    // r2 links to a record further on (b2), to one before it (r1) and to none; b1 links to r3, whose
    // rid a later record shares: links reach the first record with a rid.
    Value project = confirmedAll(loaded(json(R"({"schema": "orvikquild.project", "documents": {
      "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "A", "items": [
        {"rid": "r1", "title": "検索"}, {"rid": "r2", "title": "一覧", "links": ["b2", "r1", "zz"]},
        {"rid": "r3", "title": "性能"}]}]},
      "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "B", "items": [
        {"rid": "b1", "item_name": "検索画面", "links": ["r3"]}, {"rid": "b2", "item_name": "結果画面"},
        {"rid": "r3", "item_name": "別の記録"}]}]}}})")));
    // r2 gets a stamp for "zz", a rid no record has; such a link never appears as suspect.
    project = withRequirements(project, editItem(requirements(project), 0, 1, [](const Value& r2) {
        return r2.set("link_stamps", r2["link_stamps"].set("zz", "0123456789abcdef"));
    }));
    // Retitling r1 makes r2's link to r1 suspect; r1 comes before r2 in the same document.
    project = withRequirements(project, editItem(requirements(project), 0, 0, [](const Value& i) { return i.set("title", "全文検索"); }));
    // Renaming b2 makes r2's link to b2 suspect, with the upstream in a later document.
    const Value design = editItem(projectSlotDocument(project, "basic_design"), 0, 1,
                                  [](const Value& i) { return i.set("item_name", "結果一覧"); });
    // The third design record also has rid r3, but renaming it does not make b1 suspect, because
    // b1's link resolves to requirements r3, the first record with that rid, which is unchanged.
    project = project.set("documents", project["documents"].set(
                                           "basic_design", editItem(design, 0, 2, [](const Value& i) { return i.set("item_name", "改"); })));

    // Both pairs come from r2 and follow its links order: b2, then r1.
    const Pairs expected{{"r2", "b2"}, {"r2", "r1"}};
    EXPECT_EQ(suspectPairs(project), expected);
    const std::vector<SuspectLink> fresh = suspectLinks(project);
    // Passing a prebuilt fingerprint table must give the same list as building one internally.
    EXPECT_EQ(suspectLinks(project, UpstreamFingerprints(project)), fresh);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].record.docKey, SlotKey::Requirements);
    EXPECT_EQ(fresh[0].upstream.docKey, SlotKey::BasicDesign);
    // The upstream address is b2's place in the basic design document: group 0, item 1, no child.
    EXPECT_EQ(fresh[0].upstream.at, Address::item(0, std::nullopt, 1));
    // The upstream label is read from the record as it is now, so it shows r1's new title.
    EXPECT_EQ(fresh[1].upstream.label, "全文検索");
}

struct LinkStampsStore : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};

    // After loading, requirements is the active slot, which retitle asserts before each edit.
    void SetUp() override { store.loadProjectParsed(json(kProject), "p.mlproj"); }
    const Value& project() { return store.state().project(); }
    // Requirement `ii` of group 0 retitled through the store, as the item dialog does.
    void retitle(std::size_t ii, const char* title) {
        ASSERT_EQ(store.state().workspace.activeSlot(), SlotKey::Requirements);
        const Address at = Address::item(0, std::nullopt, ii);
        // updateItem writes to the active slot, so the edit goes to the requirements document.
        store.updateItem(at, requirements(project())["groups"][0]["items"][ii].set("title", title));
    }
};

TEST_F(LinkStampsStore, ConfirmingOneLinkARecordOrAllIsOneUndoableStepEach) {
    // Everything is confirmed first, so only the two retitles below can make links suspect.
    store.confirmAllLinks();
    ASSERT_EQ(suspectPairs(project()), Pairs{});
    retitle(0, "全文検索");
    retitle(1, "一覧表示");
    ASSERT_EQ(suspectPairs(project()), (Pairs{{"b1", "r1"}, {"b1", "r2"}, {"b2", "r1"}}));
    const Address b1 = Address::item(0, std::nullopt, 0);
    const Address b2 = Address::item(0, std::nullopt, 1);

    struct Step {
        const char* name;
        std::function<void()> confirm;
        Pairs left;
    };
    const Step steps[] = {
        {"one link", [&] { store.confirmLink(SlotKey::BasicDesign, b1, "r2"); }, {{"b1", "r1"}, {"b2", "r1"}}},
        {"a record", [&] { store.confirmRecord(SlotKey::BasicDesign, b2); }, {{"b1", "r1"}}},
        {"all", [&] { store.confirmAllLinks(); }, {}},
    };
    std::vector<Pairs> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        before.push_back(suspectPairs(project()));
        // The undo count is taken before each confirmation to check that it adds exactly one step.
        const std::size_t undoSteps = store.state().undoSteps;
        step.confirm();
        EXPECT_EQ(suspectPairs(project()), step.left);
        EXPECT_EQ(store.state().undoSteps, undoSteps + 1);
        EXPECT_EQ(store.state().workspace.activeSlot(), SlotKey::Requirements);  // confirming does not switch documents
    }
    // Each undo takes back one confirmation.
    for (std::size_t i = before.size(); i-- > 0;) {
        store.undo();
        EXPECT_EQ(suspectPairs(project()), before[i]) << steps[i].name;
    }
    // A single redo reapplies only the first confirmation, leaving b1 to r1 and b2 to r1.
    store.redo();
    EXPECT_EQ(suspectPairs(project()), steps[0].left);

    // Nothing left to confirm: no step.
    store.confirmAllLinks();
    const std::size_t undoSteps = store.state().undoSteps;
    store.confirmAllLinks();
    store.confirmRecord(SlotKey::BasicDesign, b1);
    store.confirmLink(SlotKey::BasicDesign, Address::item(0, std::nullopt, 9), "r1");  // no such item
    EXPECT_EQ(store.state().undoSteps, undoSteps);
}

TEST_F(LinkStampsStore, ANewLinkIsStampedAndARemovedLinkTakesItsStamp) {
    const Address b2 = Address::item(0, std::nullopt, 1);
    const auto stored = [&] { return projectSlotDocument(project(), "basic_design")["groups"][0]["items"][1]; };
    // b2 already linked r1 in the loaded file, without a stamp, and keeps it that way; only the
    // newly added r3 is stamped with its current fingerprint.
    store.setRecordLinks(SlotKey::BasicDesign, b2, {"r1", "r3"});
    // r1 was linked before stamps existed and stays unstamped; r3 is new.
    EXPECT_FALSE(linkStamp(stored(), "r1"));
    EXPECT_EQ(linkStamp(stored(), "r3"), UpstreamFingerprints(project()).find("r3"));
    EXPECT_EQ(suspectPairs(project()), Pairs{});

    // r3 is the only item in requirements group 1.
    const std::size_t r3Group = 1;
    store.updateItem(Address::item(r3Group, std::nullopt, 0),
                     requirements(project())["groups"][r3Group]["items"][0].set("content", "応答 1 秒"));
    EXPECT_EQ(suspectPairs(project()), (Pairs{{"b2", "r3"}}));

    // Removing r3 takes its stamp with it, and with r1 unstamped the record is left with no
    // link_stamps key.
    store.setRecordLinks(SlotKey::BasicDesign, b2, {"r1"});
    EXPECT_FALSE(stored().has("link_stamps"));
    EXPECT_EQ(suspectPairs(project()), Pairs{});
}

TEST(LinkStamps, ASkeletonCopyIsStampedWithItsSourceRecords) {
    const Value project = loaded(json(kProject));
    const Value* detail = findTemplate("detail_design");
    ASSERT_TRUE(detail);
    // A basic design document is copied into a detail_design skeleton; the result tests as present
    // and has a linked flag and a document.
    auto copy = buildSkeletonCopy(projectSlotDocument(project, "basic_design"), SlotKey::BasicDesign, *detail,
                                  SlotKey::DetailDesign);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->linked);
    const Value& copied = copy->document["groups"][0]["items"][0];
    const UpstreamFingerprints current(project);
    // The copied record links to b1 and is stamped with b1's current fingerprint, so it starts out
    // not suspect.
    EXPECT_EQ(linkStamp(copied, "b1"), current.find("b1"));
    EXPECT_FALSE(hasSuspectLink(copied, current));

    // The source rewritten afterwards: the copy asks for a look.
    Value withCopy = project.set("documents", project["documents"].set("detail_design", copy->document));
    const Value& design = projectSlotDocument(withCopy, "basic_design");
    // b1's content is rewritten in the project that holds the copy, and the copy's link to b1
    // becomes the one suspect pair.
    withCopy = withCopy.set("documents", withCopy["documents"].set(
                                             "basic_design", editItem(design, 0, 0, [](const Value& i) {
                                                 return i.set("content", "検索語を入力する画面");
                                             })));
    const auto pairs = suspectPairs(withCopy);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].second, "b1");
}

}  // namespace
}  // namespace quild
