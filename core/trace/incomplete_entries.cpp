/*
 * Lists or counts the items of a design document whose review value is not exactly "OK". The
 * review field's key comes from the template. Both functions walk the document with
 * walkDocumentItems and give nothing when the template names no review field.
 */
#include "core/trace/incomplete_entries.h"

#include "core/model/document_model.h"
#include "core/trace/record_index.h"

namespace quild {

// The comparison is exact, so a value with other case or extra spaces gets None.
MarkClass incompleteMark(std::string_view status) {
    if (status == "NG" || status == "却下") return MarkClass::Active;
    if (status == "保留") return MarkClass::Hold;
    return MarkClass::None;
}

std::vector<IncompleteEntry> incompleteEntries(const Value& document, const Value& templ) {
    std::vector<IncompleteEntry> entries;
    const std::optional<std::string> reviewKey = reviewFieldKey(templ);
    if (!reviewKey) return entries;
    // When the template has no title key, each entry still appears, with an empty title.
    const std::optional<std::string> titleKey = splitItemFields(templ).titleKey;
    walkDocumentItems(document, [&](const Value& item, const Address& at) {
        std::string status = fieldText(item, *reviewKey);
        // Any other value, including empty text, makes an entry.
        if (status == "OK") return;
        const MarkClass mk = incompleteMark(status);
        entries.push_back({at, fieldText(item, "no"), titleKey ? fieldText(item, *titleKey) : std::string(),
                           std::move(status), mk});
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

}  // namespace quild
