/*
 * Builds a traceability matrix from a project's three design documents and answers the view's
 * questions about it. The constructor stores each column's review and content field keys, then
 * runs readRecords, resolveLinks, buildRows and countCoverage in that order, each step reading
 * what the step before it filled. The folded search text and the per-row suspect marks are built
 * on first need, each under its own once_flag. Cell texts, review values and fingerprints are read
 * from the project items through links_ only when asked.
 */
#include "core/trace/trace_matrix.h"

#include <algorithm>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "core/trace/incomplete_entries.h"
#include "core/trace/link_stamps.h"
#include "core/trace/project_documents.h"

namespace quild {

namespace {

// Folds ASCII A–Z only, so the bytes of multi-byte UTF-8 text pass through unchanged.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void appendFolded(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out += text;
    for (std::size_t i = at; i < out.size(); ++i) out[i] = folded(out[i]);
}

// recordLabel without a copy: the non-empty `title`, else the non-empty `item_name`.
std::string_view labelText(const Value& item) {
    // title wins over item_name, and a missing, non-string or empty value falls through. The view
    // points into the item, so it lives only as long as the project value.
    for (std::string_view key : {"title", "item_name"}) {
        const Value& text = item[key];
        if (text.isString() && !text.str().empty()) return text.str();
    }
    return {};
}

// The review value's mark: done once it reads "OK", otherwise as the incomplete list marks it.
MarkClass reviewMarkOf(std::string_view review) {
    return review == "OK" ? MarkClass::Done : incompleteMark(review);
}

}  // namespace

std::string gapText(std::uint8_t gaps) {
    std::string text;
    // The words always come in this order, whatever the bit order: gaps 6 (kNoUpstream |
    // kBrokenLink) gives "上流なし・リンク切れ".
    for (const auto& [gap, words] : {std::pair{kNoDownstream, "下流なし"}, std::pair{kNoUpstream, "上流なし"},
                                     std::pair{kBrokenLink, "リンク切れ"}}) {
        if ((gaps & gap) == 0) continue;
        if (!text.empty()) text += "・";
        text += words;
    }
    return text;
}

std::optional<std::size_t> matrixColumn(SlotKey slot) {
    const int level = designLevel(slot);
    if (level < 0) return std::nullopt;
    return static_cast<std::size_t>(level);
}

std::string CoverageLine::text() const {
    return document + ": " + measure + " " + groupedCount(figure.covered) + " / " + groupedCount(figure.total) + "（" +
           std::to_string(figure.percent()) + "%）";
}

std::vector<CoverageLine> coverageLines(const MatrixCoverage& coverage) {
    const std::string requirements(slotLabel(SlotKey::Requirements));
    const std::string basic(slotLabel(SlotKey::BasicDesign));
    const std::string detail(slotLabel(SlotKey::DetailDesign));
    // The four figures come in a fixed order. Each measure names the adjacent document by its slot
    // label, except basicUp, which uses the literal 要件あり.
    return {{requirements, basic + "あり", coverage.requirements},
            {basic, "要件あり", coverage.basicUp},
            {basic, detail + "あり", coverage.basicDown},
            {detail, basic + "あり", coverage.detail}};
}

TraceMatrix::TraceMatrix(const Value& project) : links_(project), project_(project) {
    for (SlotKey slot : designSlots()) {
        const Value& document = projectSlotDocument(project_, slotKeyName(slot));
        // A missing document, or a template_id that names no template, leaves that column's review
        // key unset and its content keys empty, so reviewText is empty and reviewMark is None
        // there.
        if (document.isNull()) {
            warnings_.push_back(std::string(slotLabel(slot)) + "の文書がありません（その列は空です）");
            continue;
        }
        if (const Value* templ = findTemplate(document["template_id"].str())) {
            reviewKeys_[*matrixColumn(slot)] = reviewFieldKey(*templ);
            contentKeys_[*matrixColumn(slot)] = contentFieldKeys(*templ);
        }
    }
    for (const LinkProblem& problem : links_.problems()) warnings_.push_back(problem.report());
    // The order matters: resolveLinks needs each record's level, and buildRows and countCoverage
    // need the flags that resolveLinks sets.
    readRecords();
    resolveLinks();
    buildRows();
    countCoverage();
}

void TraceMatrix::readRecords() {
    // The design slots come first in walk order: the matrix's records are the first ordinals.
    // Nothing of the items is read here: their texts and marks are read when shown or searched.
    std::size_t count = 0;
    while (count < links_.size() && isDesignSlot(links_.slot(static_cast<Record>(count)))) ++count;
    // records_ covers only the leading design-slot ordinals, so a Record is also a links_ ordinal,
    // and any ordinal at or past count lies outside the matrix.
    records_.resize(count);
    for (Record k = 0; k < count; ++k) records_[k].level = static_cast<std::uint8_t>(designLevel(links_.slot(k)));
}

void TraceMatrix::prepareSearch() const {
    const std::size_t count = records_.size();
    // searchStart_ gets count + 1 offsets, the last one a sentinel, so record k's text is the
    // range [searchStart_[k], searchStart_[k + 1]).
    searchStart_.reserve(count + 1);
    searchText_.reserve(count * 32);
    for (Record k = 0; k < count; ++k) {
        searchStart_.push_back(static_cast<std::uint32_t>(searchText_.size()));
        const Value& item = links_.item(k);
        // The texts in place, as recordRefAt reads them; a number that is not text in its text form.
        const Value& no = item["no"];
        if (no.isString()) appendFolded(searchText_, no.str());
        else appendFolded(searchText_, fieldText(item, "no"));
        // Each field ends with a line break, and filtered strips line breaks from the query, so no
        // match can join the end of the number to the start of the label.
        searchText_ += '\n';
        appendFolded(searchText_, labelText(item));
        searchText_ += '\n';
    }
    searchStart_.push_back(static_cast<std::uint32_t>(searchText_.size()));
}

void TraceMatrix::resolveLinks() {
    const std::size_t count = records_.size();
    hasUpstream_.assign(count, false);
    hasDownstream_.assign(count, false);
    for (Record up = 0; up < count; ++up) {
        const int level = records_[up].level;
        for (TraceLinks::Ordinal down : links_.downstream(up)) {
            // Only a link one level down counts. If a requirement links only to a detail record,
            // neither flag is set, so the requirement gets kNoDownstream and the detail record
            // gets kNoUpstream.
            if (down >= count || records_[down].level != level + 1) continue;
            hasDownstream_[up] = true;
            hasUpstream_[down] = true;
        }
    }
    for (Record k = 0; k < count; ++k) {
        const int level = records_[k].level;
        // Detail records have no level below and requirements have none above, so these gaps never
        // apply to them.
        if (level < 2 && !hasDownstream_[k]) records_[k].gaps |= kNoDownstream;
        if (level > 0 && !hasUpstream_[k]) records_[k].gaps |= kNoUpstream;
    }

    // The records holding links that name no record: the link check found them; its problem names
    // the record by place, which tells a record apart from another one with the same rid.
    for (const LinkProblem& problem : links_.problems()) {
        if (problem.kind != LinkProblemKind::UnresolvedLink || !isDesignSlot(problem.record.docKey)) continue;
        auto holds = [&](Record k) {
            return links_.slot(k) == problem.record.docKey && links_.record(k).at == problem.record.at;
        };
        std::optional<Record> holder;
        // The rid index is tried first, but its hit must match the slot and position, because
        // another record may share the rid.
        if (const auto first = links_.find(problem.record.rid); first && *first < count && holds(*first))
            holder = *first;
        // Otherwise the scan looks only at records left out of the rid index.
        for (Record k = 0; !holder && k < count; ++k)
            if (!links_.indexed(k) && holds(k)) holder = k;
        if (!holder) continue;
        records_[*holder].gaps |= kBrokenLink;
        // Each problem adds one entry, so a record with two broken links gets two entries but a
        // single kBrokenLink bit.
        unresolved_.push_back({*holder, problem.upstream});
    }
}

void TraceMatrix::buildRows() {
    const std::size_t count = records_.size();
    constexpr std::uint32_t kEmpty = MatrixRow::kEmpty;
    // Per record, the requirement (or the pass over a basic-design record) that last took it, so
    // that a link named twice gives one row.
    std::vector<std::uint32_t> takenUnderRequirement(count, kEmpty), takenUnderBasic(count, kEmpty);
    // Neither vector is ever cleared. takenUnderRequirement stores the r that took the record, and
    // r only grows; takenUnderBasic compares against basicPass, which goes up by one with each
    // basicRows call.
    std::uint32_t basicPass = 0;
    std::vector<bool> shown(count, false);
    auto level = [&](Record k) { return records_[k].level; };
    rows_.reserve(count);
    auto add = [&](Record r, Record b, Record d) {
        MatrixRow row;
        row.cells = {r, b, d};
        for (Record k : row.cells)
            if (k != kEmpty) {
                row.gaps |= records_[k].gaps;
                shown[k] = true;
            }
        rows_.push_back(row);
    };
    // The rows of a basic-design record under `r` (kEmpty when no requirement reaches it): one per
    // detail record, or one with the detail cell empty.
    auto basicRows = [&](Record r, Record b) {
        bool any = false;
        ++basicPass;
        for (TraceLinks::Ordinal d : links_.downstream(b)) {
            if (d >= count || level(d) != 2 || takenUnderBasic[d] == basicPass) continue;
            takenUnderBasic[d] = basicPass;
            // Marking the detail record as taken under r lets the direct-link loop skip it. If R
            // links B and D, and B links D, R gives only the row (R, B, D), not also (R, —, D).
            if (r != kEmpty) takenUnderRequirement[d] = r;
            add(r, b, d);
            any = true;
        }
        if (!any) add(r, b, kEmpty);
    };

    // Requirements come first in walk order, so the loop stops at the first record of any other
    // level.
    for (Record r = 0; r < count && level(r) == 0; ++r) {
        const std::size_t before = rows_.size();
        for (TraceLinks::Ordinal b : links_.downstream(r)) {
            if (b >= count || level(b) != 1 || takenUnderRequirement[b] == r) continue;
            takenUnderRequirement[b] = r;
            basicRows(r, b);
        }
        // Detail records linked to the requirement itself, unless one of its basic-design records
        // already brought them.
        for (TraceLinks::Ordinal d : links_.downstream(r)) {
            if (d >= count || level(d) != 2 || takenUnderRequirement[d] == r) continue;
            takenUnderRequirement[d] = r;
            add(r, kEmpty, d);
        }
        // A requirement with no usable link still gets one row, with both design cells empty.
        if (rows_.size() == before) add(r, kEmpty, kEmpty);
    }
    for (Record b = 0; b < count; ++b)
        if (level(b) == 1 && !hasUpstream_[b]) basicRows(kEmpty, b);
    // Any record still unshown, such as a detail record that nothing reaches, gets a row alone in
    // its own column, so every record appears at least once.
    for (Record k = 0; k < count; ++k)
        if (!shown[k]) {
            MatrixRow row;
            row.cells[*matrixColumn(links_.slot(k))] = k;
            row.gaps = records_[k].gaps;
            rows_.push_back(row);
        }
}

void TraceMatrix::countCoverage() {
    // Coverage uses only the adjacent-level flags, so a requirement linked only to a detail record
    // counts as uncovered; each bool adds 0 or 1.
    for (Record k = 0; k < records_.size(); ++k) {
        switch (links_.slot(k)) {
        case SlotKey::Requirements:
            ++coverage_.requirements.total;
            coverage_.requirements.covered += hasDownstream_[k];
            break;
        case SlotKey::BasicDesign:
            ++coverage_.basicUp.total;
            ++coverage_.basicDown.total;
            coverage_.basicUp.covered += hasUpstream_[k];
            coverage_.basicDown.covered += hasDownstream_[k];
            break;
        case SlotKey::DetailDesign:
            ++coverage_.detail.total;
            coverage_.detail.covered += hasUpstream_[k];
            break;
        case SlotKey::IssueTracker: break;
        }
    }
}

RecordRef TraceMatrix::record(Record record) const { return links_.record(record); }

MarkClass TraceMatrix::reviewMark(Record record) const {
    // The level serves as the column, the same value matrixColumn gives in reviewText; an unset
    // key gives None.
    const std::optional<std::string>& key = reviewKeys_[records_[record].level];
    return key ? reviewMarkOf(links_.item(record)[*key].str()) : MarkClass::None;
}

std::string TraceMatrix::reviewText(Record record) const {
    const std::optional<std::string>& key = reviewKeys_[*matrixColumn(links_.slot(record))];
    return key ? fieldText(links_.item(record), *key) : std::string();
}

bool TraceMatrix::suspectLink(Record down, Record up) const {
    // Without link_stamps the link is not suspect and no fingerprint is computed. It is also not
    // suspect when there is no stamp for up's rid. Otherwise it is suspect when the stamp differs
    // from the fingerprint of up's content fields for up's level.
    const std::optional<std::uint64_t> stamp = links_.item(down)["link_stamps"].isNull()
                                                   ? std::nullopt
                                                   : linkStamp(links_.item(down), itemRid(links_.item(up)));
    return stamp && *stamp != recordFingerprint(links_.item(up), contentKeys_[records_[up].level]);
}

std::uint8_t TraceMatrix::suspectCells(const MatrixRow& row) const {
    std::uint8_t cells = 0;
    std::uint32_t up = MatrixRow::kEmpty;
    // up is the nearest filled cell to the left, so in (R, —, D) the detail record is checked
    // against R; a suspect link there sets bit 2, giving 4.
    for (std::size_t column = 0; column < kMatrixColumns; ++column) {
        const std::uint32_t k = row.cells[column];
        if (k == MatrixRow::kEmpty) continue;
        if (up != MatrixRow::kEmpty && suspectLink(k, up)) cells |= static_cast<std::uint8_t>(1u << column);
        up = k;
    }
    return cells;
}

void TraceMatrix::markSuspectRows() const {
    // A record without stamps has no suspect link: most rows are settled without a fingerprint.
    suspectRows_.assign(rows_.size(), false);
    for (std::size_t i = 0; i < rows_.size(); ++i) suspectRows_[i] = suspectCells(rows_[i]) != 0;
}

std::vector<TraceMatrix::Record> TraceMatrix::recordsWith(SlotKey slot, MatrixGap gap) const {
    std::vector<Record> out;
    for (Record k = 0; k < records_.size(); ++k)
        if (links_.slot(k) == slot && (records_[k].gaps & gap)) out.push_back(k);
    return out;
}

bool TraceMatrix::matches(const MatrixRow& row, std::string_view text) const {
    for (std::uint32_t k : row.cells) {
        if (k == MatrixRow::kEmpty) continue;
        // This needs prepareSearch to have run and an already folded query; filtered ensures both.
        const std::string_view own(searchText_.data() + searchStart_[k], searchStart_[k + 1] - searchStart_[k]);
        if (own.find(text) != std::string_view::npos) return true;
    }
    return false;
}

std::vector<std::size_t> TraceMatrix::filtered(MatrixFilter filter, std::string_view text) const {
    std::uint8_t wanted = 0;
    switch (filter) {
    case MatrixFilter::All: break;
    case MatrixFilter::NoDownstream: wanted = kNoDownstream; break;
    case MatrixFilter::NoUpstream: wanted = kNoUpstream; break;
    case MatrixFilter::BrokenLink: wanted = kBrokenLink; break;
    // call_once runs markSuspectRows a single time, even across threads; later Suspect filters
    // reuse suspectRows_.
    case MatrixFilter::Suspect: std::call_once(suspectMarked_, [this] { markSuspectRows(); }); break;
    }
    // A line break cannot be typed into the filter; one pasted there would match across fields.
    std::string query;
    for (char c : text)
        if (c != '\n' && c != '\r') query += folded(c);
    // An empty query never builds the search text.
    if (!query.empty()) std::call_once(searchPrepared_, [this] { prepareSearch(); });
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const MatrixRow& row = rows_[i];
        // A row passes the gap test if it has any bit of wanted; all three tests must pass.
        if (wanted != 0 && (row.gaps & wanted) == 0) continue;
        if (filter == MatrixFilter::Suspect && !suspectRows_[i]) continue;
        if (!query.empty() && !matches(row, query)) continue;
        out.push_back(i);
    }
    return out;
}

std::vector<std::size_t> TraceMatrix::gapRows() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].gaps != 0) out.push_back(i);
    return out;
}

}  // namespace quild
