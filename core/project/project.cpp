#include "core/project/project.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/json/source_text.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/trace/link_stamps.h"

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

// A slot entry that could not be read, as the text to write back: the bytes of the file it came
// from when there is one, else its file form at the depth of a slot.
Value keptEntry(const Value& entry, const json::TextBuffer* source, std::string_view key) {
    if (source) {
        const std::string_view path[] = {"documents", key};
        if (auto text = json::memberText(source->text(), path)) return Value(*text);
    }
    json::StringSink sink;
    json::writeFileFormAt(entry, 2, sink);
    return Value(std::move(sink.text));
}

bool put(json::ByteSink& sink, std::string_view bytes) { return sink.write(bytes); }

// The key of a member and what goes before its value.
bool putKey(json::ByteSink& sink, std::size_t depth, const Value& key) {
    return put(sink, std::string(depth * 2, ' ')) && json::writeFileFormAt(key, 0, sink) && put(sink, ": ");
}

// The document table: every slot in slot order, its document or else its kept entry's text. A
// document in a slot wins; the store drops the kept entry when one is put there.
bool writeDocumentTable(const Value& project, const Value& keptSlots, json::ByteSink& sink) {
    struct Entry {
        std::string_view key;
        const Value* document;
        std::string_view kept;
    };
    std::vector<Entry> entries;
    for (SlotKey slot : kSlotOrder) {
        const std::string_view key = slotKeyName(slot);
        const Value& document = projectSlotDocument(project, key);
        if (!document.isNull()) entries.push_back({key, &document, {}});
        else if (const Value* kept = keptSlots.find(key)) entries.push_back({key, nullptr, kept->str()});
    }
    if (entries.empty()) return put(sink, "{}");
    bool ok = put(sink, "{\n");
    for (std::size_t i = 0; i < entries.size() && ok; ++i) {
        ok = putKey(sink, 2, Value(entries[i].key)) &&
             (entries[i].document ? json::writeFileFormAt(*entries[i].document, 2, sink) : put(sink, entries[i].kept)) &&
             put(sink, i + 1 < entries.size() ? ",\n" : "\n");
    }
    return ok && put(sink, "  }");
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

bool hasDocumentTable(const Value& value) { return value["documents"].isObject(); }

ReadProject readProject(const Value& value, LoadOptions options) {
    const Value base = value.isObject() ? value : Value::emptyObject();
    const Value& table = base["documents"];  // null (no entries) unless an object

    ReadProject out;
    // The file's text is asked for only when a slot must be kept as it stood (it may be a copy).
    std::shared_ptr<const json::TextBuffer> source;
    bool sourceAsked = false;
    auto sourceText = [&]() -> const json::TextBuffer* {
        if (!sourceAsked) source = json::sourceOf(value), sourceAsked = true;
        return source.get();
    };
    std::array<std::optional<Value>, 4> slots;
    for (std::size_t i = 0; i < kSlotOrder.size(); ++i) {
        const std::string prefix = "[" + std::string(slotKeyName(kSlotOrder[i])) + "] ";
        const Value& entry = table.isObject() ? table[slotKeyName(kSlotOrder[i])] : kNull;
        if (entry.isNull()) continue;
        const std::string_view key = slotKeyName(kSlotOrder[i]);
        auto unreadable = [&](const std::string& reason) {
            out.warnings.push_back(prefix + reason);
            out.unreadable.push_back({std::string(key), reason});
            out.keptSlots = out.keptSlots.set(key, keptEntry(entry, sourceText(), key));
        };
        if (!entry.isObject()) {
            unreadable("文書形式が不正なためスキップしました（" + std::string(kindName(entry)) + "）");
            continue;
        }
        auto loaded = loadDocument(entry, options);
        if (!loaded) {
            unreadable(loaded.error().message);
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
    json::StringSink sink;
    writeProjectFile(project, keptSlots, sink);
    return std::move(sink.text);
}

bool writeProjectFile(const Value& edited, const Value& keptSlots, json::ByteSink& sink) {
    // Stamps of links taken away since the file was read go with them.
    const Value project = withCleanProjectStamps(edited);
    if (!keptSlots.isObject() || keptSlots.size() == 0 || !project.isObject())
        return json::writeFileForm(project, sink);
    // The file form written member by member, so that the document table can carry the kept
    // entries' own text; a project without a table gets one at the end.
    const Value file = project.has("documents") ? project : project.set("documents", Value::emptyObject());
    const auto members = file.members();
    bool ok = put(sink, "{\n");
    for (std::size_t i = 0; i < members.size() && ok; ++i) {
        const bool table = members[i].key.str() == "documents";
        ok = putKey(sink, 1, members[i].key) &&
             (table ? writeDocumentTable(project, keptSlots, sink) : json::writeFileFormAt(members[i].value, 1, sink)) &&
             put(sink, i + 1 < members.size() ? ",\n" : "\n");
    }
    return ok && put(sink, "}\n");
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
