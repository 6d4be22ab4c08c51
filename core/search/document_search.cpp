/*
 * Finds and replaces text in the fields a template shows in a document, or in every slot of a
 * project. TextWalk visits each shown text in document order, records where it sits in a
 * SearchHit, and rebuilds only the path where its visitor returns a replacement. The search
 * functions use a visitor that never replaces; replaceAllHits and replaceHit use one that does.
 * hitText, hitPlace, hitOwner and the caption functions read back through a hit's place fields, so
 * a hit only points at the right text while the document keeps the shape it had when searched.
 */
#include "core/search/document_search.h"

#include <algorithm>
#include <future>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/project/project.h"
#include "core/trace/record_index.h"

namespace quild {

namespace {

// The template's keys a document shows, looked up once per walk.
struct ShownKeys {
    std::vector<std::string_view> info;   // the information fields
    std::vector<std::string_view> group;  // the group's information fields
    std::vector<std::string_view> item;   // the item fields in order
    std::string_view groupName;

    // Keys are views into the template, which must outlive this object. Fields without a non-empty
    // string key are skipped, and "item_extra_fields" are visited after "item_fields".
    explicit ShownKeys(const Value& templ) : groupName(groupLabelField(templ)) {
        const auto keys = [&templ](std::string_view list, std::vector<std::string_view>& out) {
            for (const Value& field : templ[list].items())
                if (field["key"].isString() && !field["key"].str().empty()) out.push_back(field["key"].str());
        };
        keys("doc_meta_fields", info);
        keys("group_meta_fields", group);
        keys("item_fields", item);
        keys("item_extra_fields", item);
    }
};

// The report title sits on the document itself, not under "doc_meta"; hitText and hitFieldCaption
// tell the two apart by this key.
inline constexpr std::string_view kReportTitle = "report_title";

// Every text of a document, visited in document order with its place: `visit(text, place)` answers
// the text's replacement, or none to keep it. The document is rebuilt only along the places where
// a text was replaced, and answered itself when none was.
template <class Visit>
class TextWalk {
public:
    TextWalk(const Value& templ, std::optional<SlotKey> slot, Visit& visit) : keys_(templ), visit_(visit) {
        place_.slot = slot;
    }

    // next collects the title and "doc_meta" changes. The groups are mapped from the untouched
    // input and put back only if one of them changed.
    Value document(const Value& document) {
        Value next = document;
        member(next, kReportTitle, HitPart::Info, {});
        fields(next, "doc_meta", keys_.info, HitPart::Info, {});
        Value groups = json::mapItems(document["groups"], [&](const Value& group, std::size_t gi) {
            return this->group(group, Address::group(gi));
        });
        return replaced(next, "groups", groups);
    }

private:
    // A walk that replaces nothing copies no value and looks each text up once.
    static Value replaced(const Value& object, std::string_view key, const Value& now) {
        // object.set builds a new object, so it is called only when same() finds the value
        // changed.
        return same(object[key], now) ? object : object.set(key, now);
    }
    static void put(Value& object, std::string_view key, std::optional<Value> now) {
        if (now) object = object.set(key, std::move(*now));
    }

    // The text's replacement, or none to keep it.
    std::optional<Value> text(const Value& text, HitPart part, const Address& at) {
        // Only strings are visited: a number or null in a field can be neither found nor replaced.
        if (!text.isString()) return std::nullopt;
        place_.part = part;
        place_.at = at;
        // Only what names the text within its place is kept: the rest reads 0 (or empty).
        if (part == HitPart::Info || part == HitPart::Group || part == HitPart::Field) place_.index = 0;
        else place_.key = {};
        // Row matters only for cells, and column only for cells and headings. Clearing them
        // elsewhere makes two places equal exactly when they name the same text, which replaceHit
        // and narrowHits compare on.
        if (part != HitPart::TableCell) place_.row = 0;
        if (part != HitPart::TableCell && part != HitPart::TableHeading) place_.column = 0;
        return visit_(text, std::as_const(place_));
    }

    void member(Value& object, std::string_view key, HitPart part, const Address& at) {
        // The key is recorded before text() runs; for table and figure parts text() clears it
        // again.
        place_.key = key;
        put(object, key, text(object[key], part, at));
    }

    void fields(Value& holder, std::string_view container, const std::vector<std::string_view>& keys, HitPart part,
                const Address& at) {
        const Value& held = holder[container];
        // A container that is not an object is skipped, and the holder is rebuilt only when a
        // member changed.
        if (!held.isObject()) return;
        Value next = held;
        for (std::string_view key : keys) member(next, key, part, at);
        if (!same(next, held)) holder = holder.set(container, next);
    }

    Value group(const Value& group, const Address& at) {
        if (!group.isObject()) return group;
        Value next = group;
        member(next, keys_.groupName, HitPart::Group, at);
        fields(next, "group_meta", keys_.group, HitPart::Group, at);
        next = replaced(next, "items", json::mapItems(group["items"], [&](const Value& item, std::size_t ii) {
                            return this->item(item, at.withItem(ii));
                        }));
        // A child group (ci set) does not walk children of its own, so only one level of nesting
        // is searched.
        if (at.ci) return next;
        return replaced(next, "children", json::mapItems(group["children"], [&](const Value& child, std::size_t ci) {
                            return this->group(child, Address::child(at.gi, ci));
                        }));
    }

    Value item(const Value& item, const Address& at) {
        if (!item.isObject()) return item;
        Value next = item;
        for (std::string_view key : keys_.item) member(next, key, HitPart::Field, at);
        // Items without tables or figures skip those mappings. The index is set before each table
        // or figure and stays for all of its texts, because text() keeps index for these parts.
        if (const Value& tables = item["tables"]; tables.size() > 0)
            next = replaced(next, "tables", json::mapItems(tables, [&](const Value& table, std::size_t ti) {
                                place_.index = static_cast<std::uint32_t>(ti);
                                return this->table(table, at);
                            }));
        if (const Value& figures = item["figures"]; figures.size() > 0)
            next = replaced(next, "figures", json::mapItems(figures, [&](const Value& figure, std::size_t fi) {
                                place_.index = static_cast<std::uint32_t>(fi);
                                Value shown = figure;
                                put(shown, "caption", text(figure["caption"], HitPart::FigureCaption, at));
                                return shown;
                            }));
        return next;
    }

    // The table name comes first, then the column headings, then the rows cell by cell. The column
    // index is set for each heading and cell, and the row index for each row.
    Value table(const Value& table, const Address& at) {
        if (!table.isObject()) return table;
        Value next = table;
        put(next, "table_name", text(table["table_name"], HitPart::TableName, at));
        next = replaced(next, "columns", json::mapItems(table["columns"], [&](const Value& column, std::size_t c) {
                            place_.column = static_cast<std::uint32_t>(c);
                            Value shown = column;
                            put(shown, "label", text(column["label"], HitPart::TableHeading, at));
                            return shown;
                        }));
        return replaced(next, "rows", json::mapItems(table["rows"], [&](const Value& row, std::size_t r) {
                            place_.row = static_cast<std::uint32_t>(r);
                            return json::mapItems(row, [&](const Value& cell, std::size_t c) {
                                place_.column = static_cast<std::uint32_t>(c);
                                std::optional<Value> now = text(cell, HitPart::TableCell, at);
                                // A cell that is not text, or that is kept, stays as it was.
                                return now ? std::move(*now) : cell;
                            });
                        }));
    }

    ShownKeys keys_;
    Visit& visit_;
    SearchHit place_;
};

template <class Visit>
Value walkTexts(const Value& document, const Value& templ, std::optional<SlotKey> slot, Visit visit) {
    return TextWalk<Visit>(templ, slot, visit).document(document);
}

const Value* tableOf(const Value* item, const SearchHit& hit) {
    // A missing item, or a table entry that is not an object, gives null, and the callers read
    // that as an empty text.
    if (!item) return nullptr;
    const Value& table = (*item)["tables"][hit.index];
    return table.isObject() ? &table : nullptr;
}

}  // namespace

void searchDocument(const Value& document, const Value& templ, const TextMatcher& matcher,
                    std::vector<SearchHit>& hits, std::optional<SlotKey> slot) {
    // An empty matcher yields no hits. Each match adds its own copy of the place, so the hits of
    // one text follow one another, which narrowHits relies on.
    if (matcher.empty()) return;
    walkTexts(document, templ, slot, [&](const Value& text, const SearchHit& place) -> std::optional<Value> {
        matcher.forEach(text.str(), [&](const TextMatch& match) {
            hits.push_back(place);
            hits.back().match = match;
        });
        return std::nullopt;
    });
}

std::vector<SearchHit> searchDocument(const Value& document, const Value& templ, const TextMatcher& matcher) {
    std::vector<SearchHit> hits;
    searchDocument(document, templ, matcher, hits);
    return hits;
}

std::vector<SearchHit> searchProject(const Value& project, const TextMatcher& matcher) {
    // The documents share nothing that a search writes: each is walked on a thread of its own.
    std::vector<std::future<std::vector<SearchHit>>> slots;
    for (SlotKey slot : kSlotOrder) {
        const Value& document = projectSlotDocument(project, slotKeyName(slot));
        const Value* templ = findTemplate(document["template_id"].str());
        if (!templ) continue;
        slots.push_back(std::async(std::launch::async, [&document, templ, &matcher, slot] {
            std::vector<SearchHit> hits;
            searchDocument(document, *templ, matcher, hits, slot);
            return hits;
        }));
    }
    std::vector<std::vector<SearchHit>> found;
    std::size_t total = 0;
    // Futures are read in push order, so hits come out in kSlotOrder and then in document order,
    // whichever thread ends first. The total lets the merge reserve once.
    for (auto& slot : slots) total += found.emplace_back(slot.get()).size();
    std::vector<SearchHit> hits;
    hits.reserve(total);
    for (const auto& part : found) hits.insert(hits.end(), part.begin(), part.end());
    return hits;
}

std::vector<SearchHit> narrowHits(const Value& document, const std::vector<SearchHit>& previous,
                                  const TextMatcher& matcher) {
    std::vector<SearchHit> hits;
    // This refines a search without walking the whole document again: each distinct text among the
    // previous hits is matched once with the new matcher. Example: three hits in one cell, then
    // one in a caption, match the cell once and the caption once. The previous hits must keep the
    // order the search gave them.
    for (std::size_t i = 0; i < previous.size();) {
        // The hits of one text stand together.
        std::size_t next = i + 1;
        const auto sameText = [&](const SearchHit& a, const SearchHit& b) {
            return a.slot == b.slot && a.part == b.part && a.at == b.at && a.key == b.key && a.index == b.index &&
                   a.row == b.row && a.column == b.column;
        };
        while (next < previous.size() && sameText(previous[next], previous[i])) ++next;
        matcher.forEach(hitText(document, previous[i]), [&](const TextMatch& match) {
            hits.push_back(previous[i]);
            hits.back().match = match;
        });
        i = next;
    }
    return hits;
}

const Value* hitPlace(const Value& document, const SearchHit& hit) {
    // Info hits have no place. Otherwise at gi 1, ci 0, ii 2 resolves to
    // groups[1].children[0].items[2]. A result that is not an object gives null.
    if (hit.part == HitPart::Info) return nullptr;
    const Value* place = &document["groups"][hit.at.gi];
    if (hit.at.ci) place = &(*place)["children"][*hit.at.ci];
    if (hit.at.ii) place = &(*place)["items"][*hit.at.ii];
    return place->isObject() ? place : nullptr;
}

std::string_view hitText(const Value& document, const SearchHit& hit) {
    // Any missing step gives an empty view. For a group hit the key is looked up on the group
    // first (its name field), then under "group_meta".
    const Value* place = hitPlace(document, hit);
    switch (hit.part) {
    case HitPart::Info:
        return hit.key == kReportTitle ? document[kReportTitle].str() : document["doc_meta"][hit.key].str();
    case HitPart::Group:
        if (!place) return {};
        return (*place)[hit.key].isString() ? (*place)[hit.key].str() : (*place)["group_meta"][hit.key].str();
    case HitPart::Field:
        return place ? (*place)[hit.key].str() : std::string_view();
    case HitPart::TableName: {
        const Value* table = tableOf(place, hit);
        return table ? (*table)["table_name"].str() : std::string_view();
    }
    case HitPart::TableHeading: {
        const Value* table = tableOf(place, hit);
        return table ? (*table)["columns"][hit.column]["label"].str() : std::string_view();
    }
    case HitPart::TableCell: {
        const Value* table = tableOf(place, hit);
        return table ? (*table)["rows"][hit.row][hit.column].str() : std::string_view();
    }
    case HitPart::FigureCaption:
        return place ? (*place)["figures"][hit.index]["caption"].str() : std::string_view();
    }
    return {};
}

HitLine hitLine(std::string_view text, const TextMatch& match) {
    // The offset is clamped to the text, and the search for the line's start begins at offset-1 so
    // that a newline at the offset itself is not taken; offset 0 always starts at 0. Example:
    // "ab\ncdef\ngh" with a match at offset 5 of length 2 gives line "cdef" with match {2, 2}. At
    // length 4 the match runs over the break: end becomes 9, giving "cdef\ng" with {2, 4}.
    const std::size_t offset = std::min(match.offset, text.size());
    const std::size_t before = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t start = offset == 0 || before == std::string_view::npos ? 0 : before + 1;
    std::size_t end = text.find('\n', offset);
    if (end == std::string_view::npos) end = text.size();
    // A match running over a line break shows from its own line to the end of the text.
    if (offset + match.length > end) end = std::min(text.size(), offset + match.length);
    return {text.substr(start, end - start), {offset - start, std::min(match.length, end - offset)}};
}

// An item's "no" field can be found but is never replaced.
bool replaceable(const SearchHit& hit) { return !(hit.part == HitPart::Field && hit.key == "no"); }

HitOwner hitOwner(const Value& document, const Value& templ, const SearchHit& hit) {
    const Value* place = hitPlace(document, hit);
    // Info hits are owned by the document information. Group hits show the group's label field,
    // and item hits (tables and figures included) give the item's record id, "no" and record
    // label.
    if (!place) return {{}, {}, "文書情報"};
    if (!hit.at.isItem()) return {{}, {}, std::string((*place)[groupLabelField(templ)].str())};
    return {std::string(itemRid(*place)), std::string((*place)["no"].str()), recordLabel(*place)};
}

// Hits without a slot are keyed "document".
std::string_view hitDocKey(const SearchHit& hit) { return hit.slot ? slotKeyName(*hit.slot) : "document"; }

std::string_view hitFieldName(const SearchHit& hit) {
    switch (hit.part) {
    case HitPart::Info: return "info";
    case HitPart::Group: return "group";
    // A field hit is named by its own key; all three table parts share "table".
    case HitPart::Field: return hit.key;
    case HitPart::TableName:
    case HitPart::TableHeading:
    case HitPart::TableCell: return "table";
    case HitPart::FigureCaption: return "figure";
    }
    return {};
}

namespace {

// When no field has this key, or it has no string label, the key itself is shown.
std::string fieldLabelIn(const Value& templ, std::string_view list, std::string_view key) {
    for (const Value& field : templ[list].items())
        if (field["key"].str() == key && field["label"].isString()) return std::string(field["label"].str());
    return std::string(key);
}

std::string attachmentCaption(std::string_view prefix, const Value& attachment, std::string_view numberKey,
                              std::size_t index) {
    const std::string_view no = attachment[numberKey].str();
    // Example: prefix "表", no "table_no", index 1 gives "表2"; rows in the callers are likewise
    // shown 1-based.
    return std::string(prefix) + (no.empty() ? std::to_string(index + 1) : std::string(no));
}

}  // namespace

std::string hitFieldCaption(const Value& document, const Value& templ, const SearchHit& hit) {
    // none gives the table and figure lookups a value to read from when the hit has no place, so
    // their captions fall back to the position number.
    static const Value none;
    const Value* place = hitPlace(document, hit);
    const Value& table = place ? (*place)["tables"][hit.index] : none;
    const auto heading = [&] { return std::string(table["columns"][hit.column]["label"].str()); };
    switch (hit.part) {
    case HitPart::Info:
        return hit.key == kReportTitle ? "レポートタイトル" : fieldLabelIn(templ, "doc_meta_fields", hit.key);
    case HitPart::Group:
        // The group's label field shows "group_label_caption", or "グループ名" when the template has
        // none; other group keys show their "group_meta_fields" label.
        if (hit.key != groupLabelField(templ)) return fieldLabelIn(templ, "group_meta_fields", hit.key);
        return templ["group_label_caption"].isString() ? std::string(templ["group_label_caption"].str()) : "グループ名";
    case HitPart::Field: return itemFieldLabel(document, templ, hit.key);
    case HitPart::TableName: return attachmentCaption("表", table, "table_no", hit.index) + " 表名";
    case HitPart::TableHeading: return attachmentCaption("表", table, "table_no", hit.index) + " 見出し「" + heading() + "」";
    case HitPart::TableCell:
        return attachmentCaption("表", table, "table_no", hit.index) + " " + std::to_string(hit.row + 1) + "行目「" +
               heading() + "」";
    case HitPart::FigureCaption:
        return attachmentCaption("図", place ? (*place)["figures"][hit.index] : none, "figure_no", hit.index) +
               " キャプション";
    }
    return {};
}

Replaced replaceAllHits(const Value& document, const Value& templ, const TextMatcher& matcher,
                        std::string_view replacement) {
    Replaced out;
    // An empty matcher returns the document unchanged with count 0. A text with no match returns
    // none, so it is not rebuilt and the unchanged parts stay the original values. The walk runs
    // without a slot, and replaceAll adds each replacement to out.count.
    if (matcher.empty()) return {document, 0};
    out.document = walkTexts(document, templ, std::nullopt, [&](const Value& text, const SearchHit& place) -> std::optional<Value> {
        if (!replaceable(place) || !matcher.find(text.str())) return std::nullopt;
        return Value(matcher.replaceAll(text.str(), replacement, out.count));
    });
    return out;
}

Replaced replaceHit(const Value& document, const SearchHit& hit, const TextMatcher& matcher,
                    std::string_view replacement) {
    // The text at the hit must still match at the recorded offset with the recorded length;
    // otherwise, such as after an edit, nothing is replaced. A missing template also leaves the
    // document as it is.
    if (!replaceable(hit) || matcher.matchAt(hitText(document, hit), hit.match.offset) != hit.match.length)
        return {document, 0};
    const Value* templ = findTemplate(document["template_id"].str());
    if (!templ) return {document, 0};
    Replaced out{document, 0};
    out.document = walkTexts(document, *templ, hit.slot, [&](const Value& text, const SearchHit& place) -> std::optional<Value> {
        SearchHit here = place;
        here.match = hit.match;
        here.slot = hit.slot;
        // The hit's match and slot are copied in, so only the place fields decide equality, and
        // once one text is replaced the rest of the walk keeps every text.
        if (out.count > 0 || here != hit) return std::nullopt;
        std::string next(text.str());
        next.replace(hit.match.offset, hit.match.length, replacement);
        out.count = 1;
        return Value(std::move(next));
    });
    return out;
}

}  // namespace quild
