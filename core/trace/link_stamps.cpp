/*
 * Detects suspect links. Each downstream item stores, under link_stamps, a 16-digit hex
 * fingerprint of an upstream record's content taken when the link was added or confirmed. A link
 * is suspect when that record's current fingerprint differs. Canonical turns a record's content
 * fields, tables and figures into tagged, length-prefixed pieces whose contentHash is the
 * fingerprint. UpstreamFingerprints is an open-addressed table from rid to fingerprint, filled in
 * one walk over the slots in kSlotOrder. The confirm and clean functions rewrite stamps through
 * mapProjectItems, handing back the original project or item when nothing changed.
 */
#include "core/trace/link_stamps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/io/content_hash.h"
#include "core/json/prefetch.h"
#include "core/project/project.h"
#include "core/review/review_rules.h"
#include "core/trace/link_edits.h"

namespace quild {

namespace {

// Keys of an item that are never content, whatever the template says.
constexpr std::array<std::string_view, 10> kNotContent = {
    "no", "rid", "links", kLinkStampsKey, "review", "status", "priority", "tables", "figures", "extra"};

bool isNeverContent(std::string_view key) {
    // A linear search over the ten fixed keys.
    return std::find(kNotContent.begin(), kNotContent.end(), key) != kNotContent.end();
}

// The canonical form: each piece a tag, its length and its bytes, so that no two different
// contents read the same (a text moved from one cell to the next changes the form).
class Canonical {
public:
    // One buffer per thread, kept from record to record: a project's records are worked out one
    // after another without an allocation each.
    Canonical() : bytes_(buffer()) { bytes_.clear(); }
    // Only one Canonical may be live per thread at a time: the constructor clears the shared
    // buffer, so a second one would wipe the first one's bytes.
    Canonical(const Canonical&) = delete;
    Canonical& operator=(const Canonical&) = delete;
    ~Canonical() {
        // A buffer grown past 1 MiB by one large record is released; smaller ones keep their
        // capacity for the next record.
        if (bytes_.capacity() > kKeptCapacity) std::string().swap(bytes_);
    }

    void piece(char tag, std::string_view text) {
        // The head is the tag followed by the length in 8 bytes, least significant first: a
        // 300-byte text gives the tag, 0x2c, 0x01 and six zero bytes.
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
        // Only an 8-byte digest goes into the form, least significant byte first, so equal image
        // data gives equal pieces without copying the data.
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
        // Empty 'T' and 'r' pieces mark where each table and each row starts, so a cell moved
        // across a row boundary changes the form.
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
        // A container without an items array is returned as it is.
        if (!items || !items->isArray()) return container;
        Value next = json::mapItems(*items, [&](const Value& item, std::size_t) { return f(item); });
        // When `same` reports the list unchanged, the container itself is returned, which lets the
        // callers above see no change.
        return same(next, *items) ? container : container.set("items", next);
    };
    const Value* groups = document.find("groups");
    if (!groups || !groups->isArray()) return document;
    Value nextGroups = json::mapItems(*groups, [&](const Value& group, std::size_t) {
        Value next = mapContainer(group);
        // Only one level of children is mapped; items of deeper containers are left as they are.
        const Value* children = next.find("children");
        if (children && children->isArray()) {
            Value nextChildren = json::mapItems(*children, [&](const Value& child, std::size_t) { return mapContainer(child); });
            if (!same(nextChildren, *children)) next = next.set("children", nextChildren);
        }
        return next;
    });
    return same(nextGroups, *groups) ? document : document.set("groups", nextGroups);
}

// The template is looked up by the document's template_id; a null result makes fingerprints fall
// back to the item's own keys.
const Value* slotTemplate(const Value& document) { return findTemplate(document["template_id"].str()); }

// How many items the project's documents hold, read from their lists alone.
std::size_t projectItemCount(const Value& project) {
    // Used only to size the fingerprint table before it is filled.
    std::size_t count = 0;
    for (SlotKey slot : kSlotOrder)
        for (const Value& group : documentGroups(projectSlotDocument(project, slotKeyName(slot)))) {
            count += groupItems(group).size();
            for (const Value& child : groupChildren(group)) count += groupItems(child).size();
        }
    return count;
}

bool linksName(std::span<const std::string> links, std::string_view rid) {
    return std::find(links.begin(), links.end(), rid) != links.end();
}

// The item with its `link_stamps` set to these stamps (removed when there are none).
Value withStamps(const Value& item, std::vector<json::Member> stamps) {
    // With no stamps left the key is removed altogether, and an item that never had it is returned
    // untouched.
    if (stamps.empty()) return item.has(kLinkStampsKey) ? item.remove(kLinkStampsKey) : item;
    Value next = Value::object(std::move(stamps));
    const Value* stored = item.find(kLinkStampsKey);
    // Stamps equal to the stored ones return the original item, so an unchanged item stays the
    // same value.
    return stored && *stored == next ? item : item.set(kLinkStampsKey, std::move(next));
}

// The stamps that count, in stored order; a rid stamped twice keeps its first stamp.
std::vector<json::Member> cleanStamps(const Value& item, std::span<const std::string> links) {
    std::vector<json::Member> out;
    const Value& stored = item[kLinkStampsKey];
    for (const json::Member& m : stored.members()) {
        const std::string_view rid = m.key.str();
        // A stamp is dropped when its value is not text, not 16 hex digits, or names a rid that is
        // not among the text links.
        if (!m.value.isString() || !parseFingerprint(m.value.str()) || !linksName(links, rid)) continue;
        // An object holding the same key twice keeps only the first stamp for that rid.
        if (std::any_of(out.begin(), out.end(), [rid](const json::Member& o) { return o.key.str() == rid; })) continue;
        out.push_back(m);
    }
    return out;
}

// An existing stamp is replaced in place, keeping its position; a new rid is added at the end.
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

// The keys follow the order of the template's item_fields. Fingerprints depend on that order, so
// reordering the fields changes every record's fingerprint.
std::vector<std::string> contentFieldKeys(const Value& templ) {
    const std::optional<std::string> review = reviewFieldKey(templ);
    const std::vector<StatusColumn> columns = statusColumns(templ);
    std::vector<std::string> keys;
    for (const Value& field : templ["item_fields"].items()) {
        const std::string_view key = field["key"].str();
        // When the template has no review field the optional is empty and never equals a key.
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
        // Each value is tagged with its key, so moving the same text to another field changes the
        // fingerprint.
        form.piece('k', key);
        form.value('v', item[key]);
    }
    // Tables and figures always count, whatever the template lists.
    addTables(form, item["tables"]);
    addFigures(form, item["figures"]);
    return form.fingerprint();
}

std::uint64_t recordFingerprint(const Value& item, const Value* templ) {
    // Without a template, every stored key except the fixed non-content keys counts, in the item's
    // own stored order.
    if (templ) return recordFingerprint(item, contentFieldKeys(*templ));
    std::vector<std::string> keys;
    for (const json::Member& m : item.members())
        if (!isNeverContent(m.key.str())) keys.emplace_back(m.key.str());
    return recordFingerprint(item, keys);
}

std::string fingerprintText(std::uint64_t fingerprint) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Sixteen lowercase digits, most significant first: 255 becomes "00000000000000ff".
    for (int i = 15; i >= 0; --i, fingerprint >>= 4) text[static_cast<std::size_t>(i)] = kDigits[fingerprint & 0xf];
    return text;
}

std::optional<std::uint64_t> parseFingerprint(std::string_view text) {
    // Exactly 16 digits are required; upper-case digits are accepted as well, so "FF" and "ff"
    // read the same.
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
    // A stamp whose rid is no longer among the text links counts as no stamp.
    if (!linksName(links, upstreamRid)) return std::nullopt;
    return parseFingerprint(stamp->str());
}

Value withCleanStamps(const Value& item) {
    // Items without stamps are returned as they are, without reading their links.
    if (!item.has(kLinkStampsKey)) return item;
    const std::vector<std::string> links = textLinks(item);
    return withStamps(item, cleanStamps(item, links));
}

Value confirmedItem(const Value& item, const FingerprintLookup& current, std::optional<std::string_view> onlyUpstream) {
    const std::vector<std::string> links = textLinks(item);
    std::vector<json::Member> stamps = cleanStamps(item, links);
    // Restamps every text link, or only onlyUpstream when given. A link whose upstream has no
    // fingerprint keeps its cleaned stored stamp, if any.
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
    // Only links absent from before get a stamp. Links that were already there keep their old
    // stamps, so editing the links does not confirm an upstream that changed meanwhile.
    for (const std::string& rid : links)
        if (!linksName(old, rid))
            if (const auto fingerprint = current(rid)) setStamp(stamps, rid, *fingerprint);
    return withStamps(after, std::move(stamps));
}

std::optional<std::uint64_t> projectRecordFingerprint(const Value& project, std::string_view rid) {
    // An empty rid never names a record.
    if (rid.empty()) return std::nullopt;
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        const Value* found = nullptr;
        walkDocumentItems(document, [&](const Value& item, const Address&) {
            // The walk cannot stop early, so only the first match is kept.
            if (!found && itemRid(item) == rid) found = &item;
        });
        // The first slot in kSlotOrder that holds the rid wins, as it does in
        // UpstreamFingerprints.
        if (found) return recordFingerprint(*found, slotTemplate(document));
    }
    return std::nullopt;
}

FingerprintLookup projectFingerprintLookup(const Value& project) {
    // The project is captured by reference, so the lookup must not outlive it.
    return [&project](std::string_view rid) { return projectRecordFingerprint(project, rid); };
}

UpstreamFingerprints::UpstreamFingerprints(const Value& project) : UpstreamFingerprints(project, nullptr) {}

UpstreamFingerprints::UpstreamFingerprints(const Value& project, const WalkVisitor& alsoVisit) : project_(project) {
    // A power of two at least twice the item count keeps the table under half full with no rehash
    // while it is filled: 10 items give bit_ceil(22) = 32. The probe masks rely on the power of
    // two.
    rehash(std::bit_ceil(2 * projectItemCount(project) + 2));
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        if (document.isNull()) continue;
        const Value* templ = slotTemplate(document);
        std::vector<std::string> keys;
        if (templ) keys = contentFieldKeys(*templ);
        // In walk order: a record's content is read while its item is at hand, right after its rid.
        walkDocumentItems(document, [&](const Value& item, const Address& at) {
            const std::string_view rid = itemRid(item);
            if (!rid.empty()) {
                // The record's place in the table is loaded while its content is read.
                const std::uint64_t hash = contentHash(rid);
                // Loads the entry's home slot into cache while the fingerprint is being computed.
                json::prefetchLine(&slots_[hash & (slots_.size() - 1)]);
                const std::uint64_t fingerprint = templ ? recordFingerprint(item, keys) : recordFingerprint(item, nullptr);
                // The first record with a rid is the one links reach.
                const auto [entry, added] = insert(rid, hash);
                // A later record with a rid already in the table leaves the first fingerprint in
                // place.
                if (added) entry->fingerprint = fingerprint;
            }
            // alsoVisit sees the table as it stands: the records walked so far, including this
            // one.
            if (alsoVisit) alsoVisit(item, slot, at, *this);
        });
    }
}

const UpstreamFingerprints::Entry* UpstreamFingerprints::entry(std::string_view rid, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    // Linear probing. An empty rid marks a free slot, so the search ends there, and insert keeps
    // the table at most half full so a free slot always exists.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& e = slots_[i];
        if (e.rid.empty()) return nullptr;
        if (e.hash == hash && e.rid == rid) return &e;
    }
}

UpstreamFingerprints::Entry* UpstreamFingerprints::entry(std::string_view rid, std::uint64_t hash) {
    return const_cast<Entry*>(std::as_const(*this).entry(rid, hash));
}

std::pair<UpstreamFingerprints::Entry*, bool> UpstreamFingerprints::insert(std::string_view rid, std::uint64_t hash) {
    if (Entry* e = entry(rid, hash)) return {e, false};
    // The table doubles, to at least 16 slots, before this entry would fill more than half of it.
    if (2 * (size_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    ++size_;
    Entry& e = freeSlot(hash);
    // The entry keeps a view of the rid, so the rid's text must outlive the table.
    e = {rid, hash, 0};
    return {&e, true};
}

UpstreamFingerprints::Entry& UpstreamFingerprints::freeSlot(std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (!slots_[i].rid.empty()) i = (i + 1) & mask;
    return slots_[i];
}

void UpstreamFingerprints::rehash(std::size_t slots) {
    // A fresh empty array is swapped in and the old entries are placed again by their hashes;
    // entries are never removed, so no deleted markers are needed.
    std::vector<Entry> old(slots);
    old.swap(slots_);
    for (const Entry& e : old)
        if (!e.rid.empty()) freeSlot(e.hash) = e;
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
    // A rid already in the table just gets its new fingerprint.
    if (Entry* e = entry(rid, hash)) {
        e->fingerprint = fingerprint;
        return;
    }
    // A record the project did not have: its rid is kept here, where the entry can point.
    insert(addedRids_.emplace_back(rid), hash).first->fingerprint = fingerprint;
}

namespace {

// `f(upstreamRid, stamp)` for each link of the item that carries a fingerprint stamp, in link order,
// a rid named twice once.
template <class F>
void forEachStampedLink(const Value& item, F&& f) {
    const Value& stamps = item[kLinkStampsKey];
    // An item with no stamps, or an empty stamp object, is skipped without reading its links.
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
        // A rid named again further down the links was already reported at its first position.
        if (std::any_of(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(i), earlier)) continue;
        f(rid, *stamped);
    }
}

bool isSuspect(std::string_view upstreamRid, std::uint64_t stamp, const UpstreamFingerprints& current) {
    const auto now = current.find(upstreamRid);
    // A rid missing from the table is never suspect, so a link to a record that does not exist is
    // not reported here.
    return now && *now != stamp;
}

// The upstream records of suspect links that name their upstream by rid alone, looked up in one
// walk at the end: most projects have few suspect links, and few records they name.
void placeUpstreams(const Value& project, std::vector<SuspectLink>& links) {
    struct RidHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view rid) const noexcept { return std::hash<std::string_view>{}(rid); }
    };
    std::unordered_map<std::string, RecordRef, RidHash, std::equal_to<>> upstream;
    // emplace keeps one entry per rid, however many suspect links name it.
    for (const SuspectLink& link : links) upstream.emplace(link.upstream.rid, RecordRef{});
    std::size_t left = upstream.size();
    if (left > 0)
        forEachProjectItem(project, [&](const Value& item, SlotKey slot, const Address& at) {
            // Once every rid is placed, the rest of the walk does nothing.
            if (left == 0) return;
            const auto it = upstream.find(itemRid(item));
            // The first record holding a rid wins; an entry that is already placed is not
            // overwritten.
            if (it == upstream.end() || !it->second.rid.empty()) return;
            it->second = recordRefAt(item, slot, at);
            --left;
        });
    for (SuspectLink& link : links) {
        const auto it = upstream.find(link.upstream.rid);
        // A rid found nowhere leaves the link's upstream with only its rid set.
        if (it != upstream.end() && !it->second.rid.empty()) link.upstream = it->second;
    }
}

SuspectLink namedSuspect(const Value& item, SlotKey slot, const Address& at, std::string_view upstreamRid) {
    RecordRef upstream;  // placed by placeUpstreams
    upstream.rid = std::string(upstreamRid);
    return {recordRefAt(item, slot, at), std::move(upstream)};
}

// A suspect link and its place in walk order: the record holding it, then its stamped links.
struct OrderedSuspect {
    std::size_t record = 0;
    std::size_t link = 0;
    SuspectLink suspect;
};

// A stamped link to a rid the walk had not met yet: a record further on, or none.
struct LaterLink {
    std::string_view upstreamRid;
    std::uint64_t stamp = 0;
    const Value* item = nullptr;
    SlotKey slot = SlotKey::Requirements;
    Address at;
    std::size_t record = 0;
    std::size_t link = 0;
};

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
    // One walk reads each record for its fingerprint and its stamps together, and checks each
    // stamped link at once: in slot order the upstream of a link is nearly always met before it, so
    // the stamped links are never gathered.
    std::vector<OrderedSuspect> found;
    std::vector<LaterLink> later;
    std::size_t record = 0;
    const UpstreamFingerprints current(
        project, [&](const Value& item, SlotKey slot, const Address& at, const UpstreamFingerprints& known) {
            // Records are numbered from 1 in walk order, and links are numbered among the record's
            // stamped links only.
            ++record;
            std::size_t link = 0;
            forEachStampedLink(item, [&](std::string_view upstreamRid, std::uint64_t stamp) {
                ++link;
                const auto now = known.find(upstreamRid);
                // An upstream not yet in the table is either a record further on or none at all;
                // this is decided once the whole table is built.
                if (!now)
                    later.push_back({upstreamRid, stamp, &item, slot, at, record, link});
                else if (*now != stamp)
                    found.push_back({record, link, namedSuspect(item, slot, at, upstreamRid)});
            });
        });
    for (const LaterLink& l : later)
        if (isSuspect(l.upstreamRid, l.stamp, current))
            found.push_back({l.record, l.link, namedSuspect(*l.item, l.slot, l.at, l.upstreamRid)});
    // Links checked afterwards were appended out of order; a stable sort by record and then link
    // restores walk order. With none deferred, the order is already right.
    if (!later.empty())
        std::stable_sort(found.begin(), found.end(), [](const OrderedSuspect& a, const OrderedSuspect& b) {
            return std::pair(a.record, a.link) < std::pair(b.record, b.link);
        });
    std::vector<SuspectLink> out;
    out.reserve(found.size());
    for (OrderedSuspect& f : found) out.push_back(std::move(f.suspect));
    placeUpstreams(project, out);
    return out;
}

std::vector<SuspectLink> suspectLinks(const Value& project, const UpstreamFingerprints& current) {
    std::vector<SuspectLink> out;
    // With a table already built, one walk checks every stamped link against it directly.
    forEachProjectItem(project, [&](const Value& item, SlotKey slot, const Address& at) {
        forEachStampedLink(item, [&](std::string_view rid, std::uint64_t stamp) {
            if (isSuspect(rid, stamp, current)) out.push_back(namedSuspect(item, slot, at, rid));
        });
    });
    placeUpstreams(project, out);
    return out;
}

namespace {

// Every item of every slot document mapped by `f(item)`; the project itself when no item changed.
template <class F>
Value mapProjectItems(const Value& project, F&& f) {
    // A copy of the documents object, changed slot by slot as documents change.
    Value documents = project["documents"];
    if (!documents.isObject()) return project;
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        if (document.isNull()) continue;
        Value next = mapDocumentItems(document, f);
        if (!same(next, document)) documents = documents.set(slotKeyName(slot), next);
    }
    // The project is returned as it is when no document changed.
    return same(documents, project["documents"]) ? project : project.set("documents", documents);
}

}  // namespace

Value confirmedProject(const Value& project, const UpstreamFingerprints& current,
                       const std::function<bool(const Value& item)>& confirm) {
    const FingerprintLookup lookup = current.lookup();
    return mapProjectItems(project, [&](const Value& item) {
        // Only object items are offered to confirm; each one chosen has every text link restamped
        // with its upstream's fingerprint from current.
        return item.isObject() && confirm(item) ? confirmedItem(item, lookup) : item;
    });
}

Value withCleanProjectStamps(const Value& project) {
    // Drops every stamp whose value is not a valid fingerprint or whose rid is no longer among the
    // item's text links.
    return mapProjectItems(project, [](const Value& item) { return withCleanStamps(item); });
}

}  // namespace quild
