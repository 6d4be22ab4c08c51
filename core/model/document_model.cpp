/*
 * Implements the slot table, the template look-ups, the tree accessors, the blank-record
 * constructors and the export title. Slot functions read one constant table indexed by the enum's
 * value. Each constructor builds an object member by member and gives every field key the template
 * declares an empty string. documentTitle tries its sources in a fixed order and treats
 * whitespace-only text as absent.
 */
#include "core/model/document_model.h"

#include <vector>

#include "core/json/write.h"

namespace quild {

namespace {

struct SlotInfo {
    SlotKey slot;
    std::string_view name;
    std::string_view label;
    std::string_view defaultTemplate;
};

// Rows must stay in the order of SlotKey, since info() indexes this array by the enum's value:
// SlotKey::IssueTracker is 3 and reads the fourth row.
constexpr SlotInfo kSlots[] = {
    {SlotKey::Requirements, "requirements", "要件定義", "requirements_doc"},
    {SlotKey::BasicDesign, "basic_design", "基本設計", "basic_design"},
    {SlotKey::DetailDesign, "detail_design", "詳細設計", "detail_design"},
    {SlotKey::IssueTracker, "issue_tracker", "課題管理表", "issue_tracker_simple"},
};

const SlotInfo& info(SlotKey slot) { return kSlots[static_cast<int>(slot)]; }

std::span<const Value> fieldDefs(const Value& templ, std::string_view list) {
    return templ[list].items();
}

// Maps each declared field's key to an empty string, in declaration order: fields keyed author and
// date give {"author": "", "date": ""}.
Value emptyStrings(std::span<const Value> fields) {
    std::vector<json::Member> members;
    members.reserve(fields.size());
    for (const Value& f : fields) members.push_back({f["key"], Value("")});
    return Value::object(std::move(members));
}

}  // namespace

std::string_view slotKeyName(SlotKey slot) { return info(slot).name; }
std::string_view slotLabel(SlotKey slot) { return info(slot).label; }
std::string_view slotDefaultTemplate(SlotKey slot) { return info(slot).defaultTemplate; }

std::optional<SlotKey> slotFromName(std::string_view name) {
    for (const SlotInfo& s : kSlots)
        if (s.name == name) return s.slot;
    return std::nullopt;
}

// Unlike the table's one default per slot, both issue-tracker templates map to IssueTracker; any
// other id gives nullopt.
std::optional<SlotKey> slotForTemplate(std::string_view templateId) {
    if (templateId == "requirements_doc") return SlotKey::Requirements;
    if (templateId == "basic_design") return SlotKey::BasicDesign;
    if (templateId == "detail_design") return SlotKey::DetailDesign;
    if (templateId == "issue_tracker_simple" || templateId == "issue_tracker_full")
        return SlotKey::IssueTracker;
    return std::nullopt;
}

std::string_view groupLabelField(const Value& templ) {
    const Value& field = templ["group_label_field"];
    return field.isString() && !field.str().empty() ? field.str() : "major_category";
}

// Only a number equal to exactly 3 gives 3; an absent key, a string "3" or a 4 all give 2.
int maxGroupDepth(const Value& templ) {
    const Value& depth = json::at(templ, {"auto_numbering", "max_depth"});
    return depth.isNumber() && depth.number() == 3 ? 3 : 2;
}

// A non-empty override wins; otherwise the first definition with this key gives its label when
// that is a string, else the key, and the break ignores later duplicates of the key.
std::string itemFieldLabel(const Value& document, const Value& templ, std::string_view key) {
    const Value& overridden = json::at(document, {"label_overrides", "item_fields"})[key];
    if (overridden.isString() && !overridden.str().empty()) return std::string(overridden.str());
    for (const Value& f : fieldDefs(templ, "item_fields")) {
        if (f["key"].str() != key) continue;
        if (f["label"].isString()) return std::string(f["label"].str());
        break;
    }
    return std::string(key);
}

std::span<const Value> documentGroups(const Value& document) { return document["groups"].items(); }
std::span<const Value> groupItems(const Value& groupOrChild) { return groupOrChild["items"].items(); }
std::span<const Value> groupChildren(const Value& group) { return group["children"].items(); }
std::string_view itemRid(const Value& item) { return item["rid"].str(); }

// rid and no go first and are skipped in the template's list so neither appears twice; extra is
// added only when extra fields are declared.
Value blankItem(const Value& templ) {
    std::vector<json::Member> members;
    members.push_back({Value("rid"), Value(newRecordId())});
    members.push_back({Value("no"), Value("")});
    for (const Value& f : fieldDefs(templ, "item_fields")) {
        if (f["key"].str() == "no" || f["key"].str() == "rid") continue;
        members.push_back({f["key"], Value("")});
    }
    auto extra = fieldDefs(templ, "item_extra_fields");
    if (!extra.empty()) members.push_back({Value("extra"), emptyStrings(extra)});
    return Value::object(std::move(members));
}

// major_category is always present; another label field gets its own empty member, and no_format
// appears only with auto numbering enabled, defaulting to "numeric" for a non-string default.
Value blankGroup(const Value& templ) {
    std::vector<json::Member> members;
    members.push_back({Value("major_category"), Value("")});
    members.push_back({Value("short_name"), Value("")});
    members.push_back({Value("group_meta"), emptyStrings(fieldDefs(templ, "group_meta_fields"))});
    members.push_back({Value("items"), Value::emptyArray()});
    std::string_view label = groupLabelField(templ);
    if (label != "major_category") members.push_back({Value(label), Value("")});
    const Value& numbering = templ["auto_numbering"];
    if (numbering["enabled"].boolean()) {
        const Value& format = numbering["default_no_format"];
        members.push_back({Value("no_format"), format.isString() ? format : Value("numeric")});
    }
    return Value::object(std::move(members));
}

Value blankChildGroup(const Value& templ) { return blankGroup(templ); }

// Two columns of 3 cm and one row of two empty cells, so the row's cell count matches the column
// count.
Value blankTable() {
    auto column = [](const char* label) {
        return Value::object({{Value("label"), Value(label)},
                              {Value("width_cm"), Value(3)},
                              {Value("align"), Value("w")}});
    };
    return Value::object({
        {Value("table_no"), Value("")},
        {Value("table_name"), Value("新しい表")},
        {Value("columns"), Value::array({column("列1"), column("列2")})},
        {Value("rows"), Value::array({Value::array({Value(""), Value("")})})},
    });
}

// template_version is copied only when the template has one; table_no_format appears only with
// tables enabled, defaulting to "category-seq".
Value blankDocument(const Value& templ) {
    std::vector<json::Member> members;
    members.push_back({Value("template_id"), templ["template_id"]});
    members.push_back({Value("groups"), Value::emptyArray()});
    if (templ.has("template_version"))
        members.push_back({Value("template_version"), templ["template_version"]});
    members.push_back({Value("report_title"), Value("")});
    members.push_back({Value("doc_meta"), emptyStrings(fieldDefs(templ, "doc_meta_fields"))});
    if (templ["tables_enabled"].boolean()) {
        const Value& format = templ["default_table_no_format"];
        members.push_back(
            {Value("table_no_format"), format.isString() ? format : Value("category-seq")});
    }
    return Value::object(std::move(members));
}

namespace {

// Steps through the bytes, skipping ASCII space, tab, newline, carriage return and the three-byte
// UTF-8 full-width space; any other byte makes the text non-blank, and an empty text counts as
// blank.
bool isBlankTitle(std::string_view s) {
    constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') ++i;
        else if (s.substr(i, kFullWidthSpace.size()) == kFullWidthSpace) i += kFullWidthSpace.size();
        else return false;
    }
    return true;
}

// A scalar as the title shows it; a list or an object is no title.
std::string titleText(const Value& v) {
    // Numbers go through numberText, so 42 becomes "42"; null, arrays and objects give an empty
    // text, which the caller treats as blank.
    switch (v.kind()) {
    case json::Kind::String: return std::string(v.str());
    case json::Kind::Int:
    case json::Kind::UInt:
    case json::Kind::Double: return json::numberText(v);
    case json::Kind::Bool: return v.boolean() ? "true" : "false";
    default: return {};
    }
}

}  // namespace

// Each source is tried in turn and skipped when blank: with report_title " " and the template's
// title_field naming a doc_meta entry holding 42, the title is "42".
std::string documentTitle(const Value& document, const Value& templ) {
    const Value& report = document["report_title"];
    if (report.isString() && !isBlankTitle(report.str())) return std::string(report.str());
    const Value& field = json::at(templ, {"word_export", "title_field"});
    if (field.isString() && !field.str().empty()) {
        const std::string text = titleText(document["doc_meta"][field.str()]);
        if (!isBlankTitle(text)) return text;
    }
    const Value& name = templ["name"];
    if (name.isString() && !isBlankTitle(name.str())) return std::string(name.str());
    return "文書";
}

}  // namespace quild
