#include "core/trace/link_stamps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/io/content_hash.h"
#include "core/project/project.h"
#include "core/review/review_rules.h"
#include "core/trace/link_edits.h"

namespace quild {

namespace {

// Keys of an item that are never content, whatever the template says.
constexpr std::array<std::string_view, 10> kNotContent = {
    "no", "rid", "links", kLinkStampsKey, "review", "status", "priority", "tables", "figures", "extra"};

bool isNeverContent(std::string_view key) {
    return std::find(kNotContent.begin(), kNotContent.end(), key) != kNotContent.end();
}

// The canonical form: each piece a tag, its length and its bytes, so that no two different
// contents read the same (a text moved from one cell to the next changes the form).
class Canonical {
public:
    // One buffer per thread, kept from record to record: a project's records are worked out one
    // after another without an allocation each.
    Canonical() : bytes_(buffer()) { bytes_.clear(); }
    Canonical(const Canonical&) = delete;
    Canonical& operator=(const Canonical&) = delete;
    ~Canonical() {
        if (bytes_.capacity() > kKeptCapacity) std::string().swap(bytes_);
    }

    void piece(char tag, std::string_view text) {
        std::array<char, 9> head{tag};
        std::uint64_t n = text.size();
        for (std::size_t i = 1; i < head.size(); ++i, n >>= 8) head[i] = static_cast<char>(n & 0xff);
        bytes_.append(head.data(), head.size());
        bytes_.append(text);
    }
    void value(char tag, const Value& value) {
        if (value.isString())
            piece(tag, value.str());
        else
            piece(tag, valueAsText(value));
    }
    // Image data may be megabytes: its own fingerprint stands in for it.
    void large(char tag, const Value& value) {
        const std::uint64_t hash = value.isString() ? contentHash(value.str()) : contentHash(valueAsText(value));
        std::array<char, 8> digest{};
        for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<char>((hash >> (8 * i)) & 0xff);
        piece(tag, std::string_view(digest.data(), digest.size()));
    }
    std::uint64_t fingerprint() const { return contentHash(bytes_); }

private:
    static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
    static std::string& buffer() {
        thread_local std::string bytes;
        return bytes;
    }
    std::string& bytes_;
};

void addTables(Canonical& form, const Value& tables) {
    for (const Value& table : tables.items()) {
        form.piece('T', {});
        form.value('n', table["table_name"]);
        for (const Value& column : table["columns"].items()) form.value('h', column["label"]);
        for (const Value& row : table["rows"].items()) {
            form.piece('r', {});
            for (const Value& cell : row.items()) form.value('c', cell);
        }
    }
}

void addFigures(Canonical& form, const Value& figures) {
    for (const Value& figure : figures.items()) {
        form.piece('F', {});
        form.value('p', figure["caption"]);
        form.large('i', figure["data"]);
    }
}

// Every item of a document mapped by `f(item)`; the document itself when no item changed.
template <class F>
Value mapDocumentItems(const Value& document, F&& f) {
    const auto mapContainer = [&](const Value& container) {
        const Value* items = container.find("items");
        if (!items || !items->isArray()) return container;
        Value next = json::mapItems(*items, [&](const Value& item, std::size_t) { return f(item); });
        return same(next, *items) ? container : container.set("items", next);
    };
    const Value* groups = document.find("groups");
    if (!groups || !groups->isArray()) return document;
    Value nextGroups = json::mapItems(*groups, [&](const Value& group, std::size_t) {
        Value next = mapContainer(group);
        const Value* children = next.find("children");
        if (children && children->isArray()) {
            Value nextChildren = json::mapItems(*children, [&](const Value& child, std::size_t) { return mapContainer(child); });
            if (!same(nextChildren, *children)) next = next.set("children", nextChildren);
        }
        return next;
    });
    return same(nextGroups, *groups) ? document : document.set("groups", nextGroups);
}

const Value* slotTemplate(const Value& document) { return findTemplate(document["template_id"].str()); }

bool linksName(std::span<const std::string> links, std::string_view rid) {
    return std::find(links.begin(), links.end(), rid) != links.end();
}

// The item with its `link_stamps` set to these stamps (removed when there are none).
Value withStamps(const Value& item, std::vector<json::Member> stamps) {
    if (stamps.empty()) return item.has(kLinkStampsKey) ? item.remove(kLinkStampsKey) : item;
    Value next = Value::object(std::move(stamps));
    const Value* stored = item.find(kLinkStampsKey);
    return stored && *stored == next ? item : item.set(kLinkStampsKey, std::move(next));
}

// The stamps that count, in stored order; a rid stamped twice keeps its first stamp.
std::vector<json::Member> cleanStamps(const Value& item, std::span<const std::string> links) {
    std::vector<json::Member> out;
    const Value& stored = item[kLinkStampsKey];
    for (const json::Member& m : stored.members()) {
        const std::string_view rid = m.key.str();
        if (!m.value.isString() || !parseFingerprint(m.value.str()) || !linksName(links, rid)) continue;
        if (std::any_of(out.begin(), out.end(), [rid](const json::Member& o) { return o.key.str() == rid; })) continue;
        out.push_back(m);
    }
    return out;
}

void setStamp(std::vector<json::Member>& stamps, std::string_view rid, std::uint64_t fingerprint) {
    Value text(fingerprintText(fingerprint));
    for (json::Member& m : stamps)
        if (m.key.str() == rid) {
            m.value = std::move(text);
            return;
        }
    stamps.push_back({Value(rid), std::move(text)});
}

}  // namespace

std::vector<std::string> contentFieldKeys(const Value& templ) {
    const std::optional<std::string> review = reviewFieldKey(templ);
    const std::vector<StatusColumn> columns = statusColumns(templ);
    std::vector<std::string> keys;
    for (const Value& field : templ["item_fields"].items()) {
        const std::string_view key = field["key"].str();
        if (key.empty() || isNeverContent(key) || key == review) continue;
        if (std::any_of(columns.begin(), columns.end(), [key](const StatusColumn& c) { return c.isStatus && c.key == key; }))
            continue;
        keys.emplace_back(key);
    }
    return keys;
}

std::uint64_t recordFingerprint(const Value& item, std::span<const std::string> contentKeys) {
    Canonical form;
    for (const std::string& key : contentKeys) {
        form.piece('k', key);
        form.value('v', item[key]);
    }
    addTables(form, item["tables"]);
    addFigures(form, item["figures"]);
    return form.fingerprint();
}

std::uint64_t recordFingerprint(const Value& item, const Value* templ) {
    if (templ) return recordFingerprint(item, contentFieldKeys(*templ));
    std::vector<std::string> keys;
    for (const json::Member& m : item.members())
        if (!isNeverContent(m.key.str())) keys.emplace_back(m.key.str());
    return recordFingerprint(item, keys);
}

std::string fingerprintText(std::uint64_t fingerprint) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, fingerprint >>= 4) text[static_cast<std::size_t>(i)] = kDigits[fingerprint & 0xf];
    return text;
}

std::optional<std::uint64_t> parseFingerprint(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::uint64_t> linkStamp(const Value& item, std::string_view upstreamRid) {
    const Value& stamps = item[kLinkStampsKey];
    if (!stamps.isObject()) return std::nullopt;
    const Value* stamp = stamps.find(upstreamRid);
    if (!stamp || !stamp->isString()) return std::nullopt;
    const std::vector<std::string> links = textLinks(item);
    if (!linksName(links, upstreamRid)) return std::nullopt;
    return parseFingerprint(stamp->str());
}

Value withCleanStamps(const Value& item) {
    if (!item.has(kLinkStampsKey)) return item;
    const std::vector<std::string> links = textLinks(item);
    return withStamps(item, cleanStamps(item, links));
}

Value confirmedItem(const Value& item, const FingerprintLookup& current, std::optional<std::string_view> onlyUpstream) {
    const std::vector<std::string> links = textLinks(item);
    std::vector<json::Member> stamps = cleanStamps(item, links);
    for (const std::string& rid : links) {
        if (onlyUpstream && rid != *onlyUpstream) continue;
        if (const auto fingerprint = current(rid)) setStamp(stamps, rid, *fingerprint);
    }
    return withStamps(item, std::move(stamps));
}

Value withNewLinksStamped(const Value& before, const Value& after, const FingerprintLookup& current) {
    const std::vector<std::string> old = textLinks(before);
    const std::vector<std::string> links = textLinks(after);
    std::vector<json::Member> stamps = cleanStamps(after, links);
    for (const std::string& rid : links)
        if (!linksName(old, rid))
            if (const auto fingerprint = current(rid)) setStamp(stamps, rid, *fingerprint);
    return withStamps(after, std::move(stamps));
}

std::optional<std::uint64_t> projectRecordFingerprint(const Value& project, std::string_view rid) {
    if (rid.empty()) return std::nullopt;
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        const Value* found = nullptr;
        walkDocumentItems(document, [&](const Value& item, const Address&) {
            if (!found && itemRid(item) == rid) found = &item;
        });
        if (found) return recordFingerprint(*found, slotTemplate(document));
    }
    return std::nullopt;
}

FingerprintLookup projectFingerprintLookup(const Value& project) {
    return [&project](std::string_view rid) { return projectRecordFingerprint(project, rid); };
}

UpstreamFingerprints::UpstreamFingerprints(const Value& project) : UpstreamFingerprints(project, nullptr) {}

UpstreamFingerprints::UpstreamFingerprints(const Value& project, const ProjectItemVisitor& alsoVisit)
    : project_(project) {
    std::size_t records = 0;
    for (SlotKey slot : kSlotOrder)
        walkDocumentItems(projectSlotDocument(project, slotKeyName(slot)), [&](const Value&, const Address&) { ++records; });
    entries_.reserve(records);
    rehash(std::bit_ceil(2 * records + 2));
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        if (document.isNull()) continue;
        const Value* templ = slotTemplate(document);
        std::vector<std::string> keys;
        if (templ) keys = contentFieldKeys(*templ);
        walkDocumentItems(document, [&](const Value& item, const Address& at) {
            if (alsoVisit) alsoVisit(item, slot, at);
            const std::string_view rid = itemRid(item);
            if (rid.empty()) return;
            const std::uint64_t hash = contentHash(rid);
            // The first record with a rid is the one links reach.
            if (entry(rid, hash)) return;
            add(rid, hash, templ ? recordFingerprint(item, keys) : recordFingerprint(item, nullptr));
        });
    }
}

const UpstreamFingerprints::Entry* UpstreamFingerprints::entry(std::string_view rid, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    const auto high = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot slot = slots_[i];
        if (slot.entry == 0) return nullptr;
        if (slot.hash != high) continue;
        const Entry& e = entries_[slot.entry - 1];
        if (e.hash == hash && e.rid == rid) return &e;
    }
}

UpstreamFingerprints::Entry* UpstreamFingerprints::entry(std::string_view rid, std::uint64_t hash) {
    return const_cast<Entry*>(std::as_const(*this).entry(rid, hash));
}

void UpstreamFingerprints::add(std::string_view rid, std::uint64_t hash, std::uint64_t fingerprint) {
    if (2 * (entries_.size() + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    entries_.push_back({rid, hash, fingerprint});
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(entries_.size())};
}

void UpstreamFingerprints::rehash(std::size_t slots) {
    slots_.assign(slots, Slot{});
    const std::size_t mask = slots - 1;
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        std::size_t i = entries_[n].hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = {static_cast<std::uint32_t>(entries_[n].hash >> 32), static_cast<std::uint32_t>(n + 1)};
    }
}

std::optional<std::uint64_t> UpstreamFingerprints::find(std::string_view rid) const {
    const Entry* e = entry(rid, contentHash(rid));
    if (!e) return std::nullopt;
    return e->fingerprint;
}

void UpstreamFingerprints::update(const Value& item, const Value* templ) {
    const std::string_view rid = itemRid(item);
    if (rid.empty()) return;
    const std::uint64_t fingerprint = recordFingerprint(item, templ);
    const std::uint64_t hash = contentHash(rid);
    if (Entry* e = entry(rid, hash)) {
        e->fingerprint = fingerprint;
        return;
    }
    // A record the project did not have: its rid is kept here, where the entry can point.
    add(addedRids_.emplace_back(rid), hash, fingerprint);
}

namespace {

// `f(upstreamRid, stamp)` for each link of the item that carries a fingerprint stamp, in link order,
// a rid named twice once.
template <class F>
void forEachStampedLink(const Value& item, F&& f) {
    const Value& stamps = item[kLinkStampsKey];
    if (!stamps.isObject() || stamps.size() == 0) return;
    const auto links = item["links"].items();
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!links[i].isString()) continue;
        const std::string_view rid = links[i].str();
        const Value* stamp = stamps.find(rid);
        if (!stamp || !stamp->isString()) continue;
        const auto stamped = parseFingerprint(stamp->str());
        if (!stamped) continue;
        const auto earlier = [rid](const Value& link) { return link.isString() && link.str() == rid; };
        if (std::any_of(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(i), earlier)) continue;
        f(rid, *stamped);
    }
}

bool isSuspect(std::string_view upstreamRid, std::uint64_t stamp, const UpstreamFingerprints& current) {
    const auto now = current.find(upstreamRid);
    return now && *now != stamp;
}

// A stamped link met on the walk, and the record holding it.
struct StampedLink {
    std::string_view upstreamRid;
    std::uint64_t stamp = 0;
    std::size_t record = 0;  // in the walk's list of records with stamps
};
struct PlacedRecord {
    const Value* item = nullptr;
    SlotKey slot = SlotKey::Requirements;
    Address at;
};

// The suspect links among those met on the walk, their records looked up last: most projects have
// few suspect links, and the walk for the records they name stops once it met them all.
std::vector<SuspectLink> suspectsOf(const Value& project, const std::vector<StampedLink>& links,
                                    const std::vector<PlacedRecord>& records, const UpstreamFingerprints& current) {
    std::vector<SuspectLink> out;
    std::unordered_map<std::string_view, RecordRef> upstream;  // keys in the project
    for (const StampedLink& link : links) {
        if (!isSuspect(link.upstreamRid, link.stamp, current)) continue;
        const PlacedRecord& r = records[link.record];
        RecordRef named;  // filled in below
        named.rid = std::string(link.upstreamRid);
        out.push_back({recordRefAt(*r.item, r.slot, r.at), std::move(named)});
        upstream.emplace(link.upstreamRid, RecordRef{});
    }
    std::size_t left = upstream.size();
    if (left > 0)
        forEachProjectItem(project, [&](const Value& item, SlotKey slot, const Address& at) {
            if (left == 0) return;
            const auto it = upstream.find(itemRid(item));
            if (it == upstream.end() || !it->second.rid.empty()) return;
            it->second = recordRefAt(item, slot, at);
            --left;
        });
    for (SuspectLink& link : out) {
        const auto it = upstream.find(link.upstream.rid);
        if (it != upstream.end() && !it->second.rid.empty()) link.upstream = it->second;
    }
    return out;
}

}  // namespace

std::vector<std::string> suspectUpstreamRids(const Value& item, const UpstreamFingerprints& current) {
    std::vector<std::string> out;
    forEachStampedLink(item, [&](std::string_view rid, std::uint64_t stamp) {
        if (isSuspect(rid, stamp, current)) out.emplace_back(rid);
    });
    return out;
}

bool hasSuspectLink(const Value& item, const UpstreamFingerprints& current) {
    bool found = false;
    forEachStampedLink(item, [&](std::string_view rid, std::uint64_t stamp) {
        found = found || isSuspect(rid, stamp, current);
    });
    return found;
}

std::vector<SuspectLink> suspectLinks(const Value& project) {
    // One walk reads each record for its fingerprint and its stamps together: on a large project
    // reading the records, not the arithmetic, is what takes the time.
    std::vector<StampedLink> links;
    std::vector<PlacedRecord> records;
    const UpstreamFingerprints current(project, [&](const Value& item, SlotKey slot, const Address& at) {
        const std::size_t before = links.size();
        forEachStampedLink(item, [&](std::string_view rid, std::uint64_t stamp) {
            links.push_back({rid, stamp, records.size()});
        });
        if (links.size() > before) records.push_back({&item, slot, at});
    });
    return suspectsOf(project, links, records, current);
}

std::vector<SuspectLink> suspectLinks(const Value& project, const UpstreamFingerprints& current) {
    std::vector<StampedLink> links;
    std::vector<PlacedRecord> records;
    forEachProjectItem(project, [&](const Value& item, SlotKey slot, const Address& at) {
        const std::size_t before = links.size();
        forEachStampedLink(item, [&](std::string_view rid, std::uint64_t stamp) {
            links.push_back({rid, stamp, records.size()});
        });
        if (links.size() > before) records.push_back({&item, slot, at});
    });
    return suspectsOf(project, links, records, current);
}

namespace {

// Every item of every slot document mapped by `f(item)`; the project itself when no item changed.
template <class F>
Value mapProjectItems(const Value& project, F&& f) {
    Value documents = project["documents"];
    if (!documents.isObject()) return project;
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        if (document.isNull()) continue;
        Value next = mapDocumentItems(document, f);
        if (!same(next, document)) documents = documents.set(slotKeyName(slot), next);
    }
    return same(documents, project["documents"]) ? project : project.set("documents", documents);
}

}  // namespace

Value confirmedProject(const Value& project, const UpstreamFingerprints& current,
                       const std::function<bool(const Value& item)>& confirm) {
    const FingerprintLookup lookup = current.lookup();
    return mapProjectItems(project, [&](const Value& item) {
        return item.isObject() && confirm(item) ? confirmedItem(item, lookup) : item;
    });
}

Value withCleanProjectStamps(const Value& project) {
    return mapProjectItems(project, [](const Value& item) { return withCleanStamps(item); });
}

}  // namespace quild
