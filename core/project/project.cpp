#include "core/project/project.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"

namespace quild {

namespace {

constexpr std::string_view kSchemaVersion = "1.0.0";

const Value kNull;

// The type name a skipped slot entry is reported with, as a JavaScript reader would name it.
std::string_view kindName(const Value& value) {
    if (value.isArray()) return "array";
    if (value.isString()) return "string";
    if (value.isNumber()) return "number";
    if (value.isBool()) return "boolean";
    return "object";
}

// A template id as it reads in a message; a non-string id is shown as its JSON text.
std::string idText(const Value& id) {
    return id.isString() ? std::string(id.str()) : json::compactSortedText(id);
}

Value projectMeta() {
    return Value::object({{Value("title"), Value("")}});
}

Value documentTable(const std::array<std::optional<Value>, 4>& slots) {
    std::vector<json::Member> members;
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i)
        if (slots[i]) members.push_back({Value(slotKeyName(kSlotOrder[i])), *slots[i]});
    return Value::object(std::move(members));
}

Value newProject(Value documents) {
    return Value::object({{Value("schema"), Value(kProjectSchema)},
                          {Value("schema_version"), Value(kSchemaVersion)},
                          {Value("project_meta"), projectMeta()},
                          {Value("documents"), std::move(documents)}});
}

std::size_t slotIndex(SlotKey slot) {
    std::size_t i = 0;
    while (kSlotOrder[i] != slot) ++i;
    return i;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = tail[i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

bool isProjectValue(const Value& value) {
    const Value& schema = value["schema"];
    return value.isObject() && schema.isString() && schema.str() == kProjectSchema;
}

ReadProject readProject(const Value& value) {
    const Value base = value.isObject() ? value : Value::emptyObject();
    const Value& table = base["documents"];  // null (no entries) unless an object

    ReadProject out;
    std::array<std::optional<Value>, 4> slots;
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i) {
        const std::string prefix = "[" + std::string(slotKeyName(kSlotOrder[i])) + "] ";
        const Value& entry = table.isObject() ? table[slotKeyName(kSlotOrder[i])] : kNull;
        if (entry.isNull()) continue;
        const std::string_view key = slotKeyName(kSlotOrder[i]);
        if (!entry.isObject()) {
            out.warnings.push_back(prefix + "文書形式が不正なためスキップしました（" +
                                   std::string(kindName(entry)) + "）");
            out.keptSlots = out.keptSlots.set(key, entry);
            continue;
        }
        auto loaded = loadDocument(entry);
        if (!loaded) {
            out.warnings.push_back(prefix + loadFailureMessage(loaded.error()));
            out.keptSlots = out.keptSlots.set(key, entry);
            continue;
        }
        for (const std::string& warning : loaded->warnings)
            out.warnings.push_back(prefix + warning);
        slots[i] = std::move(loaded->document);
    }

    const Value& meta = base["project_meta"];
    const Value& version = base["schema_version"];
    out.project = base.set("schema", Value(kProjectSchema))
                      .set("schema_version", version.isString() ? version : Value(kSchemaVersion))
                      .set("project_meta", meta.isObject() ? meta : Value::emptyObject())
                      .set("documents", documentTable(slots));
    return out;
}

Value blankProject() {
    std::array<std::optional<Value>, 4> slots;
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i) {
        const Value* templ = findTemplate(slotDefaultTemplate(kSlotOrder[i]));
        if (templ) slots[i] = blankDocument(*templ);
    }
    return newProject(documentTable(slots));
}

std::string projectText(const Value& project, const Value& keptSlots) {
    return json::fileFormText(projectFileValue(project, keptSlots));
}

Value projectFileValue(const Value& project, const Value& keptSlots) {
    if (!keptSlots.isObject() || keptSlots.size() == 0 || !project.isObject()) return project;
    // Every slot in slot order: its document, or else the entry kept from the file. A document
    // in a slot wins; the store drops the kept entry when one is put there.
    std::vector<json::Member> members;
    for (SlotKey slot : kSlotOrder) {
        const std::string_view key = slotKeyName(slot);
        const Value& document = projectSlotDocument(project, key);
        const Value* kept = keptSlots.find(key);
        if (!document.isNull())
            members.push_back({Value(key), document});
        else if (kept)
            members.push_back({Value(key), *kept});
    }
    return project.set("documents", Value::object(std::move(members)));
}

Value withoutKeptSlot(const Value& keptSlots, std::string_view slotKey) {
    return keptSlots.isObject() ? keptSlots.remove(slotKey) : keptSlots;
}

MergedProject mergeDocumentsIntoProject(const std::vector<Value>& documents) {
    MergedProject out;
    std::array<std::optional<Value>, 4> slots;
    for (const Value& document : documents) {
        const Value& id = document["template_id"];
        std::optional<SlotKey> slot = id.isString() ? slotForTemplate(id.str()) : std::nullopt;
        if (!slot) {
            out.warnings.push_back("テンプレート \"" + idText(id) +
                                   "\" はプロジェクトのスロットに対応しないため取り込めません");
            continue;
        }
        std::size_t index = slotIndex(*slot);
        if (slots[index])
            out.warnings.push_back("スロット " + std::string(slotKeyName(*slot)) +
                                   " に複数の文書が指定されたため後の文書で上書きしました");
        slots[index] = document;
    }
    // Slot order, as reading the file back would give it.
    out.project = newProject(documentTable(slots));
    return out;
}

std::string_view withoutDocumentEndings(std::string_view path) {
    // Each ending is looked at once, in this order, on what the previous ones left: "x.json.mld"
    // loses both.
    for (std::string_view ending : {".mlproj", ".mld", ".proj.json", ".json"})
        if (endsWithIgnoringCase(path, ending)) path.remove_suffix(ending.size());
    return path;
}

std::string backupFileName(std::string_view path, int n) {
    std::string name(withoutDocumentEndings(path));
    if (n > 0) name += "." + std::to_string(n);
    return name + "._json";
}

const Value& projectSlotDocument(const Value& project, std::string_view slotKey) {
    const Value& document = json::at(project, {"documents", slotKey});
    return document.isObject() ? document : kNull;
}

}  // namespace quild
