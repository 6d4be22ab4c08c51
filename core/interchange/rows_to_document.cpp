/*
 * Builds a document of a template from a sheet's rows. itemFields fixes the order of the field
 * values, headerCaptions maps normalised captions to what a column fills, and findHeader takes the
 * first row that names an item field. Every row below fills the shared values buffer, which
 * itemFromRow empties into an item that Grouping files under its group and child-group names. The
 * groups and the information rows above the header go into a blank document, which loadDocument
 * checks before numberEveryGroup numbers it.
 */
#include "core/interchange/rows_to_document.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/text/white_space.h"

namespace quild::interchange {

using json::Value;

namespace {

// Captions compare without white space (a header cell may wrap "要件\n内容") and without case
// (a key written "No").
std::string captionKey(std::string_view text) {
    // "要件\n内容" and "要件 内容" both give "要件内容", and "No" gives "no". Only ASCII A–Z are lowered, and
    // white space is whatever whiteSpacePrefixLength counts.
    std::string key;
    while (!text.empty()) {
        if (std::size_t space = whiteSpacePrefixLength(text)) {
            text.remove_prefix(space);
            continue;
        }
        const char c = text.front();
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        text.remove_prefix(1);
    }
    return key;
}

enum class ColumnRole { Field, Number, Group, ChildGroup };

struct ColumnTarget {
    ColumnRole role = ColumnRole::Field;
    std::string key;        // the field's key
    std::size_t slot = 0;   // its place among the item's fields (itemFields)
    bool date = false;
};

// The fields an imported item fills, in the template's order: the item fields after the number,
// then the extra fields (kept under the item's "extra").
struct ItemFields {
    std::vector<Value> keys;
    std::size_t extraFrom = 0;
};

ItemFields itemFields(const Value& templ) {
    ItemFields fields;
    for (const Value& f : templ["item_fields"].items())
        if (!f["key"].hasText("no") && !f["key"].hasText("rid") && !f["key"].str().empty()) fields.keys.push_back(f["key"]);
    // Keys before extraFrom become item members, and keys from it on go under extra: item fields
    // a, b and extra field c give keys a, b, c and extraFrom 2.
    fields.extraFrom = fields.keys.size();
    for (const Value& f : templ["item_extra_fields"].items())
        if (!f["key"].str().empty()) fields.keys.push_back(f["key"]);
    return fields;
}

// Every caption a column may carry, each with what the column fills.
std::unordered_map<std::string, ColumnTarget> headerCaptions(const Value& templ, const ItemFields& fields) {
    std::unordered_map<std::string, ColumnTarget> captions;
    auto add = [&](std::string_view caption, const ColumnTarget& target) {
        if (!caption.empty()) captions.emplace(captionKey(caption), target);
    };
    for (const char* list : {"item_fields", "item_extra_fields"}) {
        const bool extra = std::string_view(list) == "item_extra_fields";
        for (const Value& f : templ[list].items()) {
            const std::string key(f["key"].str());
            if (key.empty() || key == "rid") continue;
            // An extra field's slot is looked for from extraFrom, so a key in both lists gets its
            // extra slot there. A key without a slot ends at keys.size(), which the row loop never
            // writes.
            std::size_t slot = extra ? fields.extraFrom : 0;
            while (slot < fields.keys.size() && fields.keys[slot].str() != key) ++slot;
            ColumnTarget target{key == "no" ? ColumnRole::Number : ColumnRole::Field, key, slot,
                                f["widget"].hasText("date")};
            // emplace keeps the first target for a caption, so item fields win over extra fields,
            // and both win over the group captions added below. Label, key and word_label all lead
            // to the same target.
            add(f["label"].str(), target);
            add(key, target);
            add(f["word_label"].str(), target);
        }
    }
    const ColumnTarget group{ColumnRole::Group, {}, 0, false};
    add("大分類", group);
    add(templ["group_label_caption"].str(), group);
    add(groupLabelField(templ), group);
    add("カテゴリ名", group);
    const ColumnTarget child{ColumnRole::ChildGroup, {}, 0, false};
    add("中分類", child);
    add("子グループ名", child);
    add(templ["child_label_caption"].str(), child);
    return captions;
}

struct Header {
    std::size_t rowIndex = 0;
    std::unordered_map<std::uint32_t, ColumnTarget> columns;
    std::vector<std::string> unknown;
    std::vector<std::string> repeated;
};

bool isInformationCaption(const Value& templ, std::string_view text) {
    const std::string caption = captionKey(text);
    for (const Value& f : templ["doc_meta_fields"].items())
        if (captionKey(f["label"].str()) == caption || captionKey(f["key"].str()) == caption) return true;
    return false;
}

// The first row naming item fields of the template. A row that starts with a document-information
// caption and names one field only is information ("タイトル" is both in the full issue tracker).
std::optional<Header> findHeader(const SheetTable& table, const Value& templ,
                                 const std::unordered_map<std::string, ColumnTarget>& captions) {
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        Header header;
        header.rowIndex = r;
        int namesField = 0;
        std::vector<std::string> seen;
        for (const ReadCell& cell : table.rows[r].cells) {
            auto found = captions.find(captionKey(cell.text));
            if (found == captions.end()) {
                if (!captionKey(cell.text).empty()) header.unknown.push_back(std::string(trimWhiteSpace(cell.text)));
                continue;
            }
            const ColumnTarget& target = found->second;
            // Role and key name what a column fills. A second column for the same field, or any
            // second group column (they share role and empty key), is listed as repeated, and only
            // the leftmost counts.
            const std::string identity = std::to_string(static_cast<int>(target.role)) + target.key;
            if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
                header.repeated.push_back(std::string(trimWhiteSpace(cell.text)));
                continue;
            }
            seen.push_back(identity);
            if (target.role == ColumnRole::Field || target.role == ColumnRole::Number) ++namesField;
            header.columns.emplace(cell.column, target);
        }
        // front() is reached only when a cell matched, so the row has a cell. A row "タイトル | value"
        // whose first cell is also a document-information caption names one field and is passed
        // over.
        const bool information = namesField == 1 && isInformationCaption(templ, table.rows[r].cells.front().text);
        if (namesField > 0 && !information) return header;
    }
    return std::nullopt;
}

// Rows above the header that read "<document-information caption> | <value>".
Value documentInformation(const SheetTable& table, std::size_t headerRow, const Value& templ) {
    // Starts from the blank document's doc_meta, so fields not found in the rows keep their blank
    // values.
    Value meta = blankDocument(templ)["doc_meta"];
    for (std::size_t r = 0; r < headerRow; ++r) {
        const auto& cells = table.rows[r].cells;
        // A caption merged over two cells repeats in the second; the value is the next other text.
        auto valueCell = std::find_if(cells.begin(), cells.end(),
                                      [&](const ReadCell& c) { return c.text != cells.front().text; });
        if (cells.empty() || valueCell == cells.end()) continue;
        const std::string caption = captionKey(cells[0].text);
        for (const Value& f : templ["doc_meta_fields"].items()) {
            if (captionKey(f["label"].str()) != caption && captionKey(f["key"].str()) != caption) continue;
            const std::string value(trimWhiteSpace(valueCell->text));
            // Only the first field matching the caption is set, and date fields are normalised
            // through dateFieldText.
            meta = meta.set(f["key"].str(), f["widget"].hasText("date") ? dateFieldText(value) : value);
            break;
        }
    }
    return meta;
}

struct GroupRows {
    std::string name;
    std::vector<Value> items;
    std::vector<GroupRows> children;
    std::unordered_map<std::string, std::size_t> childIndex;
};

// Groups by name in first-seen order.
class Grouping {
public:
    GroupRows& group(const std::string& name) { return find(groups_, index_, name); }
    static GroupRows& child(GroupRows& group, const std::string& name) {
        return find(group.children, group.childIndex, name);
    }
    std::vector<GroupRows>& groups() { return groups_; }

private:
    static GroupRows& find(std::vector<GroupRows>& list, std::unordered_map<std::string, std::size_t>& index,
                           const std::string& name) {
        // A new name takes the index list.size() and is appended, while a known name returns its
        // existing entry. The reference stays valid only until another new name is added to the
        // same list.
        auto [at, added] = index.emplace(name, list.size());
        if (added) list.push_back(GroupRows{name, {}, {}, {}});
        return list[at->second];
    }
    std::vector<GroupRows> groups_;
    std::unordered_map<std::string, std::size_t> index_;
};

// One row's item, as blankItem lays one out: its record id, the number the numbering fills, the
// fields in the template's order.
Value itemFromRow(const ItemFields& fields, std::vector<std::string>& values, RecordIdBatch& ids) {
    std::vector<json::Member> members;
    members.reserve(fields.extraFrom + 3);
    members.push_back({Value("rid"), ids.next()});
    members.push_back({Value("no"), Value("")});
    for (std::size_t i = 0; i < fields.extraFrom; ++i) members.push_back({fields.keys[i], Value(std::move(values[i]))});
    if (fields.extraFrom < fields.keys.size()) {
        std::vector<json::Member> extra;
        for (std::size_t i = fields.extraFrom; i < fields.keys.size(); ++i)
            extra.push_back({fields.keys[i], Value(std::move(values[i]))});
        members.push_back({Value("extra"), Value::object(std::move(extra))});
    }
    // The moved-from strings are cleared so the buffer is blank for the next row, and a field that
    // a row does not fill goes in as empty text.
    for (std::string& v : values) v.clear();
    return Value::object(std::move(members));
}

Value groupValue(const Value& templ, const GroupRows& rows, bool child) {
    Value group = child ? blankChildGroup(templ) : blankGroup(templ);
    // The name is written under major_category and under the template's group label field; when
    // these are the same key, the second set writes the same value again.
    group = group.set("major_category", rows.name).set(groupLabelField(templ), rows.name);
    group = group.set("items", Value::array(rows.items));
    if (!rows.children.empty()) {
        std::vector<Value> children;
        for (const GroupRows& c : rows.children) children.push_back(groupValue(templ, c, true));
        group = group.set("children", Value::array(std::move(children)));
    }
    return group;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : "、") + n;
    return text;
}

std::string fieldCaptions(const Value& templ) {
    std::vector<std::string> names;
    for (const Value& f : templ["item_fields"].items())
        if (!f["key"].hasText("no") && names.size() < 4) names.push_back(std::string(f["label"].str()));
    return joined(names);
}

// Reads a decimal int at the front of text and advances text past it. No digits, or a value out of
// int range, give none and leave text as it was.
std::optional<int> leadingNumber(std::string_view& text) {
    int value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || p == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(p - text.data()));
    return value;
}

bool skipSeparator(std::string_view& text, std::initializer_list<std::string_view> separators) {
    for (std::string_view s : separators)
        if (text.starts_with(s)) {
            text.remove_prefix(s.size());
            return true;
        }
    return false;
}

// Items numbered as the editor numbers the items it adds: every group's own numbering format,
// which loading alone leaves to the groups' edits in "numeric" and "short-seq" groups.
Value numberEveryGroup(const Value& document, const Value& templ) {
    // Templates without auto_numbering.enabled keep the loaded document as it is. Otherwise each
    // top-level group is renumbered with the document's effective separator.
    if (!json::at(templ, {"auto_numbering", "enabled"}).boolean()) return document;
    const std::string_view separator = effectiveSeparator(document, &templ);
    return document.set("groups", json::mapItems(document["groups"], [&](const Value& group, std::size_t) {
                            return renumberGroup(group, separator);
                        }));
}

}  // namespace

// Takes year, month and day separated by /, - or ., or written with 年, 月 and an optional 日: month
// 3 and day 5 of a four-digit year y come out as y-03-05. A year outside 1000–9999, a month
// outside 1–12, a day outside 1–31 or anything left over returns the input untouched and
// untrimmed.
std::string dateFieldText(std::string_view text) {
    std::string_view rest = trimWhiteSpace(text);
    auto y = leadingNumber(rest);
    if (!y || *y < 1000 || *y > 9999 || !skipSeparator(rest, {"/", "-", ".", "年"})) return std::string(text);
    auto m = leadingNumber(rest);
    if (!m || *m < 1 || *m > 12 || !skipSeparator(rest, {"/", "-", ".", "月"})) return std::string(text);
    auto d = leadingNumber(rest);
    if (!d || *d < 1 || *d > 31) return std::string(text);
    skipSeparator(rest, {"日"});
    if (!rest.empty()) return std::string(text);
    char out[48];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", *y, *m, *d);
    return out;
}

Result<ImportedDocument> rowsToDocument(SheetTable table, const Value& templ) {
    const ItemFields fields = itemFields(templ);
    const auto captions = headerCaptions(templ, fields);
    auto header = findHeader(table, templ, captions);
    if (!header)
        return Error{"見出しの行が見つかりません。テンプレート「" + std::string(templ["name"].str()) +
                     "」の項目名（" + fieldCaptions(templ) + " など）を列の見出しとして書いた行が必要です。"};

    ImportedDocument imported;
    imported.warnings = table.warnings;
    Grouping grouping;
    std::optional<std::string> lastGroup, lastChild;
    // Marks the columns that hold a cell in a data row but have no header target; columns from
    // kMaxSheetColumns on are not tracked.
    std::vector<bool> headless(kMaxSheetColumns, false);
    std::vector<std::string> values(fields.keys.size());
    RecordIdBatch ids;
    for (std::size_t r = header->rowIndex + 1; r < table.rows.size(); ++r) {
        bool filled = false;
        std::optional<std::string> groupName, childName;
        for (ReadCell& cell : table.rows[r].cells) {
            auto column = header->columns.find(cell.column);
            if (column == header->columns.end()) {
                if (cell.column < headless.size()) headless[cell.column] = true;
                continue;
            }
            const ColumnTarget& target = column->second;
            const std::string_view trimmed = trimWhiteSpace(cell.text);
            // Blank cells fill nothing. The number column is never read, because items start with
            // an empty no.
            if (trimmed.empty() || target.role == ColumnRole::Number) continue;
            if (target.role == ColumnRole::Group) groupName = std::string(trimmed);
            else if (target.role == ColumnRole::ChildGroup) childName = std::string(trimmed);
            else if (target.slot < values.size()) {
                // Date cells are normalised from their untrimmed text, and other cells are moved
                // in untrimmed as well.
                values[target.slot] = target.date ? dateFieldText(cell.text) : std::move(cell.text);
                filled = true;
            }
        }
        // The row's text now lives in the values: its cells go, so the sheet and the document
        // are not both held whole.
        std::vector<ReadCell>().swap(table.rows[r].cells);
        // A group cell left blank under a filled one continues that group (and its child group), as
        // a category written once over several rows is meant.
        // A group written out without a child group is the group's own item.
        if (groupName) {
            // Rows (A, x, item), (blank, blank, item), (A, blank, item) and (B, y, item) file
            // their items under A/x, A/x, A itself and B/y. A new group, or a group written
            // without a child, clears the child, and a child written alone keeps the current
            // group.
            if (groupName != lastGroup || !childName) lastChild.reset();
            lastGroup = groupName;
        }
        if (childName) lastChild = childName;
        // A row without a group, a child group or a field value is skipped. A row with only group
        // names still creates those groups, which stay empty if no item follows.
        if (!groupName && !childName && !filled) continue;
        // Rows before any group cell go into a group named after the sheet.
        GroupRows& group = grouping.group(lastGroup.value_or(table.name));
        GroupRows& target = lastChild ? Grouping::child(group, *lastChild) : group;
        if (!filled) continue;
        target.items.push_back(itemFromRow(fields, values, ids));
        ++imported.items;
    }

    // Headerless columns with content are named by their letter after the captions there are.
    std::vector<std::string> skipped = header->unknown;
    // Columns with a header cell were already reported as unknown or repeated, so only those the
    // header row leaves blank are named here: column index 3 becomes "D 列（見出しなし）".
    for (std::uint32_t column = 0; column < headless.size(); ++column) {
        if (!headless[column]) continue;
        bool captioned = false;
        for (const ReadCell& cell : table.rows[header->rowIndex].cells)
            captioned = captioned || cell.column == column;
        if (!captioned) skipped.push_back(columnName(column) + " 列（見出しなし）");
    }
    if (!skipped.empty()) imported.warnings.push_back("取り込まなかった列: " + joined(skipped));
    if (!header->repeated.empty())
        imported.warnings.push_back("同じ項目の見出しが 2 つ以上あります（左の列だけを取り込みました）: " +
                                    joined(header->repeated));

    std::vector<Value> groups;
    for (const GroupRows& g : grouping.groups()) groups.push_back(groupValue(templ, g, false));
    imported.groups = groups.size();
    Value document = blankDocument(templ)
                         .set("groups", Value::array(std::move(groups)))
                         .set("doc_meta", documentInformation(table, header->rowIndex, templ));
    // The built document is dropped once it is loaded, so only the loaded copy is held while
    // numbering runs.
    auto loaded = loadDocument(document);
    document = Value();
    if (!loaded) return loaded.error();
    // Numbering runs on the loaded document, and the loader's warnings follow the import's own.
    imported.document = numberEveryGroup(loaded->document, templ);
    imported.warnings.insert(imported.warnings.end(), loaded->warnings.begin(), loaded->warnings.end());
    return imported;
}

}  // namespace quild::interchange
