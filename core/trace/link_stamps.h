#pragma once
// Suspect links. A downstream record remembers, per upstream rid it links to, a fingerprint of the
// upstream record's content at the moment the link was made or last confirmed (`link_stamps`).
// When the upstream's content no longer has that fingerprint, the link is suspect ("要確認")
// until the downstream record is confirmed against the new upstream text.
//
// The content is what a reader of the record sees: its title and body fields, its tables (names,
// headings, cells) and figures (captions and image data). Its number, place, rid, own links,
// review, status and priority fields and the document's numbering format are not content:
// renumbering, moving, reviewing or linking a record never makes a link to it suspect.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/trace/record_index.h"

namespace quild {

using json::Value;

inline constexpr std::string_view kLinkStampsKey = "link_stamps";

// The item fields of a template that are content, in template order: every item field but the
// number, the review field and the status and priority fields.
std::vector<std::string> contentFieldKeys(const Value& templ);

// The fingerprint of a record's content (XXH3-64 over a canonical form). `contentKeys` from
// contentFieldKeys of the record's template.
std::uint64_t recordFingerprint(const Value& item, std::span<const std::string> contentKeys);
// The same with the keys worked out from the template; without one, every field of the item but
// the ones that are never content.
std::uint64_t recordFingerprint(const Value& item, const Value* templ);

// A stamp as stored: 16 lower-case hex digits.
std::string fingerprintText(std::uint64_t fingerprint);
// None for anything but 16 hex digits.
std::optional<std::uint64_t> parseFingerprint(std::string_view text);

// The item's stamp for a link to `upstreamRid`; none when the item does not link to that rid, has
// no stamp for it, or the stamp is not a fingerprint (files made before stamps existed, a broken
// `link_stamps`).
std::optional<std::uint64_t> linkStamp(const Value& item, std::string_view upstreamRid);

// The item with `link_stamps` holding only stamps that count: text fingerprints of rids its links
// name. The key goes when nothing is left or it is not an object; the item itself when it is clean.
Value withCleanStamps(const Value& item);

// The current fingerprint of an upstream record by rid; none when no record has that rid.
using FingerprintLookup = std::function<std::optional<std::uint64_t>(std::string_view rid)>;

// The item with each link to an upstream the lookup knows stamped with its current fingerprint
// (only the link to `onlyUpstream` when given), and its stamps cleaned. The item itself when
// nothing changes.
Value confirmedItem(const Value& item, const FingerprintLookup& current,
                    std::optional<std::string_view> onlyUpstream = std::nullopt);

// `after` is `before` with its links changed: each link it did not have before is stamped with its
// upstream's current fingerprint, stamps of links it no longer has are dropped.
Value withNewLinksStamped(const Value& before, const Value& after, const FingerprintLookup& current);

// The fingerprint of the first record of the project with that rid, with its slot's template.
// Walks the project: for single gestures (a new link, one confirmation).
std::optional<std::uint64_t> projectRecordFingerprint(const Value& project, std::string_view rid);
// projectRecordFingerprint as a lookup; `project` must outlive it.
FingerprintLookup projectFingerprintLookup(const Value& project);

// The current fingerprint of every record of a project (the first record with each rid), for the
// marks of the editor: built once, then kept current one record at a time.
class UpstreamFingerprints {
public:
    UpstreamFingerprints() = default;
    explicit UpstreamFingerprints(const Value& project);
    // The same, with `alsoVisit(item, slot, at, known)` called for every item of the project on the
    // same walk, `known` holding the fingerprints of the records met so far, the item's own among
    // them: a caller that reads the items too reads each of them once.
    using WalkVisitor =
        std::function<void(const Value& item, SlotKey slot, const Address& at, const UpstreamFingerprints& known)>;
    UpstreamFingerprints(const Value& project, const WalkVisitor& alsoVisit);
    // The keys point into the project and into the rids added since: moved, never copied.
    UpstreamFingerprints(const UpstreamFingerprints&) = delete;
    UpstreamFingerprints& operator=(const UpstreamFingerprints&) = delete;
    UpstreamFingerprints(UpstreamFingerprints&&) = default;
    UpstreamFingerprints& operator=(UpstreamFingerprints&&) = default;

    std::optional<std::uint64_t> find(std::string_view rid) const;
    // After an edit of one record: only its fingerprint is worked out again. `templ` is its
    // document's template.
    void update(const Value& item, const Value* templ);
    FingerprintLookup lookup() const {
        return [this](std::string_view rid) { return find(rid); };
    }
    std::size_t size() const { return size_; }

private:
    // Open addressing with the entries in the slots themselves: a lookup reads one place of the
    // table and, only when the whole hash agrees, the rid's text somewhere in the project.
    struct Entry {
        std::string_view rid;  // in the project, or in addedRids_; empty: a free slot
        std::uint64_t hash = 0;
        std::uint64_t fingerprint = 0;
    };
    const Entry* entry(std::string_view rid, std::uint64_t hash) const;
    Entry* entry(std::string_view rid, std::uint64_t hash);
    // The entry of a non-empty rid, and whether it is new; valid until the next insert.
    std::pair<Entry*, bool> insert(std::string_view rid, std::uint64_t hash);
    Entry& freeSlot(std::uint64_t hash);
    void rehash(std::size_t slots);

    Value project_;                      // holds the texts of the rids
    std::deque<std::string> addedRids_;  // rids of records added by update(); never moved
    std::vector<Entry> slots_;           // a power of two in size, at most half full
    std::size_t size_ = 0;
};

// The upstream rids of the item's suspect links, in link order: stamped links whose upstream's
// current fingerprint differs from the stamp. A link without a stamp, or to a record the project
// does not have, is not suspect.
std::vector<std::string> suspectUpstreamRids(const Value& item, const UpstreamFingerprints& current);
bool hasSuspectLink(const Value& item, const UpstreamFingerprints& current);

struct SuspectLink {
    RecordRef record;    // the downstream record holding the link
    RecordRef upstream;  // the record it links to, whose content changed
    bool operator==(const SuspectLink&) const = default;
};

// Every suspect link of a project, in walk order of the downstream records, then link order.
std::vector<SuspectLink> suspectLinks(const Value& project);
std::vector<SuspectLink> suspectLinks(const Value& project, const UpstreamFingerprints& current);

// The project with every record for which `confirm(item)` holds confirmed (all its links); the
// project itself when nothing changes.
Value confirmedProject(const Value& project, const UpstreamFingerprints& current,
                       const std::function<bool(const Value& item)>& confirm);

// The project with every item's stamps cleaned (withCleanStamps): what a save writes, so that
// stamps of links taken away in the editor do not outlive them. The project itself when clean.
Value withCleanProjectStamps(const Value& project);

}  // namespace quild
