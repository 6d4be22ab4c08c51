#include "core/trace/incomplete_entries.h"

#include "core/model/document_model.h"
#include "core/operations/operations.h"
#include "core/trace/record_index.h"

namespace quild {

MarkClass incompleteMark(std::string_view status) {
    if (status == "NG" || status == "却下") return MarkClass::Active;
    if (status == "保留") return MarkClass::Hold;
    return MarkClass::None;
}

std::vector<IncompleteEntry> incompleteEntries(const Value& document, const Value& templ) {
    std::vector<IncompleteEntry> entries;
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return entries;
    const std::optional<std::string> titleKey = splitItemFields(templ).titleKey;
    walkDocumentItems(document, [&](const Value& item, std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) {
        std::string status = fieldText(item, *reviewKey);
        if (status == "OK") return;
        const MarkClass mk = incompleteMark(status);
        entries.push_back({gi, ci, ii, fieldText(item, "no"), titleKey ? fieldText(item, *titleKey) : std::string(),
                           std::move(status), mk});
    });
    return entries;
}

std::size_t incompleteCount(const Value& document, const Value& templ) {
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return 0;
    std::size_t count = 0;
    walkDocumentItems(document, [&](const Value& item, std::size_t, std::optional<std::size_t>, std::size_t) {
        // The value itself when it is text; any other kind is never "OK".
        if (!item[*reviewKey].hasText("OK")) ++count;
    });
    return count;
}

std::vector<IncompletePlace> incompletePlaces(const Value& document, const Value& templ) {
    std::vector<IncompletePlace> places;
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return places;
    walkDocumentItems(document, [&](const Value& item, std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) {
        if (!item[*reviewKey].hasText("OK")) places.push_back({gi, ci, ii});
    });
    return places;
}

IncompleteEntry incompleteEntryAt(const Value& document, const Value& templ, const IncompletePlace& place) {
    IncompleteEntry entry{place.gi, place.ci, place.ii, {}, {}, {}, MarkClass::None};
    const Value* item = itemAt(document, place.gi, place.ci, place.ii);
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!item) return entry;
    entry.no = fieldText(*item, "no");
    if (const std::optional<std::string> titleKey = splitItemFields(templ).titleKey) entry.title = fieldText(*item, *titleKey);
    if (reviewKey) entry.status = fieldText(*item, *reviewKey);
    entry.mk = incompleteMark(entry.status);
    return entry;
}

}  // namespace quild
