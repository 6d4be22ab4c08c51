#include "core/interchange/rows_to_document.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/interchange/csv_decode.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"

namespace quild::interchange {
namespace {

using json::Value;

const Value& templ(const char* id) { return *findTemplate(id); }

// The rows of a CSV text, as a sheet named "一覧".
SheetTable sheet(const std::string& csv) {
    auto table = parseCsv(csv, "一覧");
    EXPECT_TRUE(table) << table.error().message;
    return table ? std::move(table).value() : SheetTable{};
}

// "group: no title / no title | group: ..." with the given field as each item's title.
std::string outline(const Value& document, std::string_view field) {
    std::string text;
    auto items = [&](const Value& g) {
        std::string part;
        for (const Value& item : groupItems(g)) part += " " + std::string(item["no"].str()) + "=" + std::string(item[field].str());
        return part;
    };
    for (const Value& group : documentGroups(document)) {
        if (!text.empty()) text += " | ";
        text += std::string(group["major_category"].str()) + ":" + items(group);
        for (const Value& child : groupChildren(group)) text += " [" + std::string(child["major_category"].str()) + ":" + items(child) + "]";
    }
    return text;
}

TEST(RowsToDocument, HeaderGroupsAndItems) {
    struct Case {
        const char* name;
        std::string csv;
        std::string outline;
    };
    const Case cases[] = {
        {"captions, no group column: one group named after the sheet",
         "要件名,要件内容\n画面,一覧を表示\n帳票,月次を出力", "一覧: 1-1=画面 1-2=帳票"},
        {"keys as captions, the number column is read past",
         "no,title,content\n9,画面,x\n7,帳票,y", "一覧: 1-1=画面 1-2=帳票"},
        {"the group column sorts rows in first-seen order",
         "大分類,要件名\n機能,A\n性能,B\n機能,C", "機能: 1-1=A 1-2=C | 性能: 2-1=B"},
        {"the template's group caption",
         "要件分類,要件名\n機能,A", "機能: 1-1=A"},
        {"a blank group cell continues the group above",
         "大分類,要件名\n機能,A\n,B\n性能,C\n,D", "機能: 1-1=A 1-2=B | 性能: 2-1=C 2-2=D"},
        {"a row with only a group makes that group",
         "大分類,要件名\n機能,\n性能,B", "機能: | 性能: 2-1=B"},
        {"title rows above the header and empty rows are skipped",
         "要件定義書,,\n,,\n項番,要件名,備考\n,A,\n,,\n,B,n", "一覧: 1-1=A 1-2=B"},
        {"child groups", "大分類,中分類,要件名\n機能,画面,A\n,画面,B\n,帳票,C\n性能,,D",
         "機能: [画面: 1-1-1=A 1-1-2=B] [帳票: 1-2-1=C] | 性能: 2-1=D"},
        // A blank child cell continues the child group under a blank group cell; beside a written
        // group (as an exported sheet writes the group's own items) it is the group's own item.
        {"own items beside child groups", "大分類,中分類,要件名\n機能,画面,A\n,,B\n,帳票,C\n機能,,E\n性能,,D",
         "機能: 1-1=E [画面: 1-2-1=A 1-2-2=B] [帳票: 1-3-1=C] | 性能: 2-1=D"},
        {"captions compare without spaces or line breaks", "\" 要件\n名 \",要件内容\nA,x", "一覧: 1-1=A"},
    };
    for (const Case& c : cases) {
        auto imported = rowsToDocument(sheet(c.csv), templ("requirements_doc"));
        ASSERT_TRUE(imported) << c.name << ": " << imported.error().message;
        EXPECT_EQ(outline(imported->document, "title"), c.outline) << c.name;
    }
}

TEST(RowsToDocument, FieldsDatesAndDocumentInformation) {
    // Captions merged over two cells (as the exported information block has them) repeat in the
    // second cell.
    auto imported = rowsToDocument(sheet("タイトル,販売管理 課題一覧\n更新日,2024/4/1\n"
                                         "対象プロジェクト,対象プロジェクト,販売\n"
                                         "タイトル,タイトル\n\n"
                                         "No,確認事項,対応予定,対応結果,対応内容\n"
                                         "1,\"ログインできない\nことがある\",2024/4/5,対応中,調査中\n"
                                         "2,帳票のずれ,2024年12月1日,完了,\n"
                                         "3,未定,来月,,"),
                                   templ("issue_tracker_simple"));
    ASSERT_TRUE(imported) << imported.error().message;
    const Value& doc = imported->document;
    EXPECT_EQ(doc["doc_meta"]["タイトル"].str(), "販売管理 課題一覧");
    EXPECT_EQ(doc["doc_meta"]["更新日"].str(), "2024-04-01");
    EXPECT_EQ(doc["doc_meta"]["対象プロジェクト"].str(), "販売");
    auto items = groupItems(documentGroups(doc)[0]);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["title"].str(), "ログインできない\nことがある");
    EXPECT_EQ(items[0]["due_date"].str(), "2024-04-05");
    EXPECT_EQ(items[0]["result"].str(), "対応中");
    EXPECT_EQ(items[0]["response"].str(), "調査中");
    EXPECT_EQ(items[1]["due_date"].str(), "2024-12-01");
    EXPECT_EQ(items[2]["due_date"].str(), "来月");  // not a date: kept as typed
    EXPECT_EQ(items[0]["requester"].str(), "");
    // Numbered as the editor numbers added items, whatever the sheet's No column said.
    EXPECT_EQ(items[0]["no"].str(), "1");
    EXPECT_EQ(items[2]["no"].str(), "3");
    EXPECT_EQ(imported->items, 3u);
    EXPECT_EQ(imported->groups, 1u);
    // Every item has its record id and the document loads as it stands.
    for (const Value& item : items) EXPECT_EQ(itemRid(item).size(), kRecordIdLength);
    auto again = loadDocument(doc);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->document, doc);
}

TEST(RowsToDocument, AnInformationRowNamingOneFieldIsNoHeader) {
    // "タイトル" is the document's title and a field of the full issue tracker; merged over two
    // cells it appears twice.
    auto imported = rowsToDocument(sheet("タイトル,タイトル,往復\n\nNo,タイトル,課題\n1,A,x"), templ("issue_tracker_full"));
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(imported->document["doc_meta"]["タイトル"].str(), "往復");
    EXPECT_EQ(outline(imported->document, "title"), "一覧: 1=A");
}

TEST(RowsToDocument, UnknownAndRepeatedColumnsAreNamed) {
    auto imported = rowsToDocument(sheet("要件名,担当,要件名,図,\nA,x,B,y,z"), templ("requirements_doc"));
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(outline(imported->document, "title"), "一覧: 1-1=A");
    ASSERT_EQ(imported->warnings.size(), 2u);
    EXPECT_EQ(imported->warnings[0], "取り込まなかった列: 担当、図、E 列（見出しなし）");
    EXPECT_EQ(imported->warnings[1], "同じ項目の見出しが 2 つ以上あります（左の列だけを取り込みました）: 要件名");
}

TEST(RowsToDocument, LabelOverridesAndOtherTemplatesCaptionsDoNotMakeAHeader) {
    // "課題" is no caption of the requirements template; "要件名" of the issue tracker neither.
    auto imported = rowsToDocument(sheet("課題,担当\nA,x"), templ("requirements_doc"));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().message,
              "見出しの行が見つかりません。テンプレート「要件定義書」の項目名（要件名、要件内容、優先度、受入基準 "
              "など）を列の見出しとして書いた行が必要です。");
    // A group caption alone is no header either.
    EXPECT_FALSE(rowsToDocument(sheet("大分類\n機能"), templ("requirements_doc")));
}

TEST(RowsToDocument, EveryTemplateTakesItsOwnCaptions) {
    for (const Value& t : listTemplates()) {
        std::string header, row;
        for (const Value& f : t["item_fields"].items()) {
            header += std::string(f["label"].str()) + ",";
            row += std::string(f["key"].str()) + "値,";
        }
        auto imported = rowsToDocument(sheet(header + "\n" + row), t);
        ASSERT_TRUE(imported) << t["template_id"].str() << ": " << imported.error().message;
        const Value& item = groupItems(documentGroups(imported->document)[0])[0];
        for (const Value& f : t["item_fields"].items()) {
            if (f["key"].hasText("no")) continue;
            EXPECT_EQ(item[f["key"].str()].str(), std::string(f["key"].str()) + "値") << t["template_id"].str();
        }
        EXPECT_TRUE(imported->warnings.empty()) << t["template_id"].str() << ": " << imported->warnings[0];
    }
}

TEST(RowsToDocument, DateFieldText) {
    struct Case {
        const char* text;
        const char* date;
    };
    const Case cases[] = {
        {"2024/4/1", "2024-04-01"}, {"2024-04-01", "2024-04-01"}, {"2024.4.1", "2024-04-01"},
        {"2024年4月1日", "2024-04-01"}, {" 2024/4/1 ", "2024-04-01"}, {"2024/13/1", "2024/13/1"},
        {"4/1", "4/1"}, {"2024/4/1 10:00", "2024/4/1 10:00"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dateFieldText(c.text), c.date) << c.text;
}

}  // namespace
}  // namespace quild::interchange
