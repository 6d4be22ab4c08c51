/*
 * Renders a document, or a whole project, as plain text. First come the document's top-level
 * fields, then each group under a "#" heading and each child group under "##", each with its own
 * fields and items. An item gives a heading line of number and label, then its other fields, and
 * last its links, tables and figures. Multi-line field values are indented under their key, while
 * headings, table cells and captions are flattened to one line. projectShowText prints the project
 * information and then calls documentShowText once per slot that holds a document.
 */
#include "core/compare/show_text.h"

#include <algorithm>
#include <array>

#include "core/catalogue/catalogue.h"
#include "core/io/content_hash.h"
#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "core/project/project.h"
#include "core/review/review_rules.h"
#include "core/trace/link_stamps.h"
#include "core/trace/record_index.h"

namespace quild {

namespace {

using json::Value;

// Keys shown on their own terms, or not at all (ids and stamps change without the user seeing it).
constexpr std::array<std::string_view, 6> kItemOwnKeys = {"no", "rid", "links", "tables", "figures", kLinkStampsKey};
// Items and children are printed by their own walk and numbers come from the computed group
// number; group_meta is flattened after the other fields.
constexpr std::array<std::string_view, 5> kGroupOwnKeys = {"items", "children", "category_no", "sub_no", "group_meta"};

bool isOwnKey(std::span<const std::string_view> keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// "key: value" with the value's later lines indented under it; nothing for an empty value.
void entry(std::string& out, std::string_view indent, std::string_view key, const Value& value) {
    // Example: indent "  ", key content and text "a\r\nb" give "  content: a" and then "    b".
    // Carriage returns are dropped, so CRLF and LF texts print alike.
    const std::string text = valueAsText(value);
    if (text.empty()) return;
    out.append(indent).append(key).append(": ");
    for (char c : text) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out.append(indent).append("  ");
    }
    out += '\n';
}

std::string oneLine(std::string text) {
    // Each break becomes one space and nothing is collapsed, so "\r\n" becomes two spaces.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

void tableLines(std::string& out, const Value& table) {
    std::string head = "  table";
    if (const std::string no = valueAsText(table["table_no"]); !no.empty()) head += " " + no;
    if (const std::string name = valueAsText(table["table_name"]); !name.empty()) head += " " + oneLine(name);
    out += head + "\n";
    // Each row is three spaces followed by " | " before every cell, e.g. "    | 名前 | 型".
    const auto row = [&](auto cells) {
        out += "   ";
        for (const std::string& cell : cells) out += " | " + oneLine(cell);
        out += "\n";
    };
    std::vector<std::string> headings;
    for (const Value& column : table["columns"].items()) headings.push_back(valueAsText(column["label"]));
    // The heading row appears only when the table has columns; every data row prints, even one
    // without cells.
    if (!headings.empty()) row(headings);
    for (const Value& cells : table["rows"].items()) {
        std::vector<std::string> texts;
        for (const Value& cell : cells.items()) texts.push_back(valueAsText(cell));
        row(texts);
    }
}

void figureLine(std::string& out, const Value& figure) {
    std::string line = "  figure";
    if (const std::string no = valueAsText(figure["figure_no"]); !no.empty()) line += " " + no;
    if (const std::string caption = valueAsText(figure["caption"]); !caption.empty()) line += " " + oneLine(caption);
    const Value& data = figure["data"];
    // The figure data appears only as the fingerprint of its content hash, so changed image data
    // changes this line without its bytes being printed.
    line += ": " + valueAsText(figure["mime"]) + " " + fingerprintText(contentHash(data.str()));
    out += line + "\n";
}

void itemLines(std::string& out, const Value& item) {
    const std::string no = valueAsText(item["no"]);
    const std::string label = recordLabel(item);
    // An item without a number is headed by an em dash.
    out += (no.empty() ? std::string("—") : oneLine(no)) + (label.empty() ? "" : " " + oneLine(label)) + "\n";
    for (const json::Member& m : item.members()) {
        const std::string_view key = m.key.str();
        if (isOwnKey(kItemOwnKeys, key)) continue;
        // An object extra is flattened into "extra.<key>" lines; an extra of any other kind prints
        // as one ordinary field.
        if (key == "extra" && m.value.isObject()) {
            for (const json::Member& e : m.value.members()) entry(out, "  ", "extra." + std::string(e.key.str()), e.value);
            continue;
        }
        entry(out, "  ", key, m.value);
    }
    // Links, tables and figures always come after the other fields, wherever they stand among the
    // item's members.
    std::string links;
    for (const Value& rid : item["links"].items()) links += (links.empty() ? "" : ", ") + valueAsText(rid);
    if (!links.empty()) out += "  links: " + links + "\n";
    for (const Value& table : item["tables"].items()) tableLines(out, table);
    for (const Value& figure : item["figures"].items()) figureLine(out, figure);
}

void groupLines(std::string& out, const Value& group, std::string_view marker, const std::string& no,
                const Value& templ) {
    const std::string name = groupLabel(group, templ);
    out += std::string(marker) + (no.empty() ? "" : " " + no) + (name.empty() ? "" : " " + oneLine(name)) + "\n";
    const std::string nameKey(groupLabelField(templ));
    for (const json::Member& m : group.members()) {
        const std::string_view key = m.key.str();
        // The name field is skipped because the heading already shows it.
        if (key == nameKey || isOwnKey(kGroupOwnKeys, key)) continue;
        entry(out, "  ", key, m.value);
    }
    for (const json::Member& m : group["group_meta"].members()) entry(out, "  ", m.key.str(), m.value);
    // Only the group's own items; documentShowText prints the child groups after this call.
    for (const Value& item : groupItems(group)) itemLines(out, item);
}

}  // namespace

std::string documentShowText(const Value& document) {
    const Value* found = findTemplate(document["template_id"].str());
    const Value templ = found ? *found : Value();
    std::string out;
    for (const json::Member& m : document.members()) {
        const std::string_view key = m.key.str();
        // Groups are printed after all other fields; doc_meta is flattened into plain keys with no
        // prefix, unless it is not an object.
        if (key == "groups") continue;
        if (key == "doc_meta" && m.value.isObject()) {
            for (const json::Member& e : m.value.members()) entry(out, "", e.key.str(), e.value);
            continue;
        }
        entry(out, "", key, m.value);
    }
    const auto groups = documentGroups(document);
    const std::string separator(outlineSeparator(document));
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const std::optional<std::string> no = groupNumber(groups[gi], gi);
        groupLines(out, groups[gi], "#", no.value_or(""), templ);
        for (const Value& child : groupChildren(groups[gi])) {
            const Value& sub = child["sub_no"];
            // A child group is numbered only when its group has a number and its sub_no is a
            // number: the group number, the document's outline separator, then sub_no. Otherwise
            // the "##" heading carries no number.
            groupLines(out, child, "##", no && sub.isNumber() ? *no + separator + valueAsText(sub) : "", templ);
        }
    }
    return out;
}

std::string projectShowText(const Value& project) {
    std::string out;
    for (const json::Member& m : project["project_meta"].members()) entry(out, "", m.key.str(), m.value);
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        // A slot without a document is left out entirely, heading included.
        if (document.isNull()) continue;
        out += "== " + std::string(slotKeyName(slot)) + " " + std::string(slotLabel(slot)) + "\n";
        out += documentShowText(document);
    }
    return out;
}

}  // namespace quild
