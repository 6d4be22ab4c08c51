#include "core/load/load_document.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/document_info/document_issue.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/trace/link_stamps.h"

namespace quild {

namespace {

// An object holding every declared key: the stored object when it is one, else a new one.
Value withDeclaredKeys(const Value& stored, std::span<const Value> fields) {
    Value out = stored.isObject() ? stored : Value::emptyObject();
    for (const Value& f : fields) {
        std::string_view key = f["key"].str();
        if (!out.has(key)) out = out.set(key, Value(""));
    }
    return out;
}

struct Normalizer {
    const Value& templ;
    std::string_view nameKey = groupLabelField(templ);
    std::span<const Value> itemFields = templ["item_fields"].items();
    std::span<const Value> extraFields = templ["item_extra_fields"].items();
    std::span<const Value> groupFields = templ["group_meta_fields"].items();
    // Loading gives each record without an id a fresh one in the same step; null: ids stay as
    // they are.
    RecordIdBatch* ids = nullptr;
    std::size_t dropped = 0;  // entries that are not records (strings, numbers, null items)
    std::vector<std::pair<std::string_view, Value>> changes{};  // reused for every record

    // At most one new record: the missing fields, the extra fields and a missing id go in
    // together, so a large file never holds a second copy of its records while it loads.
    Value item(const Value& stored) {
        changes.clear();
        for (const Value& f : itemFields) {
            std::string_view key = f["key"].str();
            if (!stored.has(key)) changes.emplace_back(key, Value(""));
        }
        if (!extraFields.empty()) changes.emplace_back("extra", withDeclaredKeys(stored["extra"], extraFields));
        if (ids && !stored["rid"].truthy()) changes.emplace_back("rid", ids->next());
        const Value out = changes.empty() ? stored : stored.set(changes);
        // Link stamps that cannot count (not text, of rids not linked) are left out, so that a
        // broken one is never written back.
        return stored.has(kLinkStampsKey) ? withCleanStamps(out) : out;
    }

    // The items of a group or child group; an error when `items` cannot be walked.
    Result<Value> items(const Value& stored) {
        const Value& list = stored["items"];
        if (list.isNull()) return Value::emptyArray();
        if (!list.isArray()) return Error::invalid("項目一覧（items）が配列ではありません");
        std::vector<Value> out;
        out.reserve(list.size());
        bool changed = false;
        for (const Value& entry : list.items()) {
            if (!entry.isObject()) {
                ++dropped;
                changed = true;
                continue;
            }
            out.push_back(item(entry));
            changed = changed || !same(out.back(), entry);
        }
        return changed ? Value::array(std::move(out)) : list;
    }

    Result<Value> container(const Value& stored) {
        Value out = stored;
        if (!out.has(nameKey)) out = out.set(nameKey, Value(""));
        out = out.set("group_meta", withDeclaredKeys(out["group_meta"], groupFields));
        auto list = items(out);
        if (!list) return list.error();
        out = out.set("items", list.value());
        return out;
    }

    // A group; its child groups are containers only. They nest one level: whatever a child group
    // holds under `children` (or any key not named above) is carried as it is.
    Result<Value> group(const Value& stored) {
        auto out = container(stored);
        if (!out) return out;
        const Value& children = out->get("children");
        if (!children.isArray()) return out;  // anything else is carried and ignored
        auto list = entries(children, "中項目（children）", &Normalizer::container);
        if (!list) return list.error();
        return out->set("children", list.value());
    }

    // Groups or child groups, each through `normalize`: null entries make the structure
    // unreadable; other non-objects are dropped.
    Result<Value> entries(const Value& list, const char* what, Result<Value> (Normalizer::*normalize)(const Value&)) {
        std::vector<Value> out;
        out.reserve(list.size());
        bool changed = false;
        for (const Value& entry : list.items()) {
            if (entry.isNull()) return Error::invalid(std::string(what) + "に null の要素があります");
            if (!entry.isObject()) {
                ++dropped;
                changed = true;
                continue;
            }
            auto normalized = (this->*normalize)(entry);
            if (!normalized) return normalized.error();
            out.push_back(normalized.value());
            changed = changed || !same(out.back(), entry);
        }
        return changed ? Value::array(std::move(out)) : list;
    }
};

Result<Value> normalizeWithCount(const Value& value, const Value& templ, std::size_t& dropped,
                                 RecordIdBatch* ids = nullptr) {
    Value doc = value.isObject() ? value : Value::emptyObject();
    // A stored id that names no template (empty or not a string) is replaced, so that the
    // document always finds the template it was read with.
    const Value& id = doc["template_id"];
    if (!id.isString() || id.str().empty()) doc = doc.set("template_id", templ["template_id"]);
    if (!doc.has("template_version") && templ.has("template_version"))
        doc = doc.set("template_version", templ["template_version"]);
    if (!doc.has("report_title")) doc = doc.set("report_title", Value(""));
    doc = doc.set("doc_meta", withDeclaredKeys(doc["doc_meta"], templ["doc_meta_fields"].items()));

    const Value& groups = doc["groups"];
    if (groups.isNull()) return doc.set("groups", Value::emptyArray());
    if (!groups.isArray()) return Error::invalid("大項目一覧（groups）が配列ではありません");
    Normalizer normalizer{templ};
    normalizer.ids = ids;
    auto list = normalizer.entries(groups, "大項目（groups）", &Normalizer::group);
    if (!list) return list.error();
    dropped = normalizer.dropped;
    return doc.set("groups", list.value());
}

// An id as a message can show it: characters that would break the line or reorder the text are
// written as \uXXXX, and a long id is cut after kShownCharacters characters with "…". The id
// itself is carried unchanged beside the message.
std::string templateIdForMessage(std::string_view id) {
    constexpr std::size_t kShownCharacters = 64;
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < id.size(); ++shown) {
        if (shown == kShownCharacters) return out + "…";
        const auto lead = static_cast<unsigned char>(id[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool whole = i + length <= id.size() && (length > 1 || lead < 0x80) && lead < 0xF8;
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(id[i + k]);
            whole = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!whole) {
            out += "\uFFFD";  // not UTF-8: only a value built in memory can hold this
            ++i;
            continue;
        }
        const bool hidden = cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x200E || cp == 0x200F ||
                            (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
        if (hidden) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(cp));
            out += escaped;
        } else {
            out.append(id.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string versionText(const Value& v) {
    return v.isString() ? std::string(v.str()) : json::compactSortedText(v);
}

// Gives each falsy rid of one container's items a fresh id. The list is built once: files
// written before record ids existed have no rid on any item.
Value withRecordIds(const Value& container, RecordIdBatch& ids) {
    const Value* list = container.find("items");
    if (!list || !list->isArray()) return container;
    Value items = json::mapItems(*list, [&](const Value& item, std::size_t) {
        if (!item.isObject() || item["rid"].truthy()) return item;
        return item.set("rid", ids.next());
    });
    return same(items, *list) ? container : container.set("items", items);
}

}  // namespace

std::string resolveTemplateId(const Value& value) {
    const Value& id = value["template_id"];
    return id.isString() && !id.str().empty() ? std::string(id.str()) : "work_procedure";
}

Result<Value> normalizeDocument(const Value& value, const Value& templ) {
    std::size_t dropped = 0;
    return normalizeWithCount(value, templ, dropped);
}

std::optional<std::string> checkTemplateVersion(const Value& document, const Value& templ) {
    const Value& file = document["template_version"];
    const Value& current = templ["template_version"];
    if (file.isNull() || current.isNull()) return std::nullopt;
    if (file.isString() && current.isString() && file.str() == current.str()) return std::nullopt;
    return "テンプレートのバージョンが一致しません（ファイル: " + versionText(file) +
           " / テンプレート: " + versionText(current) + "）。欠落しているフィールドはデフォルト値で補完されます。";
}

Value migrateLegacyDevices(const Value& document) {
    const Value& stored = document["devices"];
    Value devices = stored.isArray() ? stored : Value::emptyArray();
    Value out = document;
    bool converted = false;
    for (auto [key, kind] : {std::pair<std::string_view, std::string_view>{"target_device", "対象機器"},
                             {"peer_device", "対向機器"}}) {
        const Value& legacy = document[key];
        if (!legacy.isObject() || legacy.size() == 0) continue;
        Value entry = Value::object({{Value("section_title"), Value(kind)},
                                     {Value("name"), Value("")},
                                     {Value("model"), Value("")},
                                     {Value("serial"), Value("")},
                                     {Value("software"), Value("")}});
        for (const json::Member& m : legacy.members()) entry = entry.set(m.key.str(), m.value);
        const Value& title = legacy["section_title"];
        entry = entry.set("section_title", title.isNull() ? Value(kind) : title);
        devices = devices.append(entry);
        out = out.remove(key);
        converted = true;
    }
    return converted ? out.set("devices", devices) : document;
}

Value assignMissingRecordIds(const Value& document) {
    RecordIdBatch ids;
    const Value& groups = document["groups"];
    Value nextGroups = json::mapItems(groups, [&](const Value& group, std::size_t) {
        Value next = withRecordIds(group, ids);
        const Value& children = group["children"];
        Value nextChildren =
            json::mapItems(children, [&](const Value& child, std::size_t) { return withRecordIds(child, ids); });
        return same(nextChildren, children) ? next : next.set("children", nextChildren);
    });
    return same(nextGroups, groups) ? document : document.set("groups", nextGroups);
}

Result<LoadedDocument> loadDocument(const Value& input, LoadOptions options) {
    Value value = input.isObject() ? input : Value::emptyObject();
    std::string id = resolveTemplateId(value);
    const Value* templ = findTemplate(id);
    if (!templ) {
        return Error::missingTemplate(
            id, "このファイルには追加モジュールが必要です（template_id: " + templateIdForMessage(id) + "）。");
    }
    std::size_t dropped = 0;
    RecordIdBatch ids;
    auto normalized = normalizeWithCount(value, *templ, dropped, options.assignRecordIds ? &ids : nullptr);
    if (!normalized) return normalized.error();
    Value doc = normalized.value();

    LoadedDocument loaded{Value(), templ, {}};
    if (auto warning = checkTemplateVersion(doc, *templ)) loaded.warnings.push_back(*warning);
    if (dropped > 0) {
        loaded.warnings.push_back("大項目・中項目・項目として読めない要素 " + std::to_string(dropped) +
                                  " 件を読み飛ばしました。");
    }
    // The history stays as stored; what cannot be read is only left out where it is shown.
    if (auto warning = revisionHistoryWarning(doc)) loaded.warnings.push_back(*warning);
    doc = migrateLegacyDevices(doc);
    std::string_view separator = effectiveSeparator(doc, templ);
    doc = applyCategoryNumbering(doc, *templ, separator);
    // Record ids were given while normalising.
    loaded.document = numberAttachments(doc, separator);
    return loaded;
}

}  // namespace quild
