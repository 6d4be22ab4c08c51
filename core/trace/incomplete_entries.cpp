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

namespace {

IncompleteEntry entryOf(const Value& item, const Address& at, const std::optional<std::string>& titleKey,
                        const std::string& reviewKey) {
    std::string status = fieldText(item, reviewKey);
    const MarkClass mk = incompleteMark(status);
    return {at, fieldText(item, "no"), titleKey ? fieldText(item, *titleKey) : std::string(), std::move(status), mk};
}

}  // namespace

std::vector<IncompleteEntry> incompleteEntries(const Value& document, const Value& templ) {
    std::vector<IncompleteEntry> entries;
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return entries;
    const std::optional<std::string> titleKey = splitItemFields(templ).titleKey;
    walkDocumentItems(document, [&](const Value& item, const Address& at) {
        if (!item[*reviewKey].hasText("OK")) entries.push_back(entryOf(item, at, titleKey, *reviewKey));
    });
    return entries;
}

std::size_t incompleteCount(const Value& document, const Value& templ) {
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return 0;
    std::size_t count = 0;
    walkDocumentItems(document, [&](const Value& item, const Address&) {
        // The value itself when it is text; any other kind is never "OK".
        if (!item[*reviewKey].hasText("OK")) ++count;
    });
    return count;
}

std::vector<Address> incompletePlaces(const Value& document, const Value& templ) {
    std::vector<Address> places;
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return places;
    walkDocumentItems(document, [&](const Value& item, const Address& at) {
        if (!item[*reviewKey].hasText("OK")) places.push_back(at);
    });
    return places;
}

IncompleteEntry incompleteEntryAt(const Value& document, const Value& templ, const Address& at) {
    const Value* item = itemAt(document, at);
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!item || !reviewKey) return {at, {}, {}, {}, MarkClass::None};
    return entryOf(*item, at, splitItemFields(templ).titleKey, *reviewKey);
}

}  // namespace quild
