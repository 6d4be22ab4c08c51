#include "core/trace/incomplete_entries.h"

#include "core/model/document_model.h"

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

    auto collect = [&](const Value& container, std::size_t gi, std::optional<std::size_t> ci) {
        const auto items = groupItems(container);
        for (std::size_t ii = 0; ii < items.size(); ++ii) {
            std::string status = fieldText(items[ii], *reviewKey);
            if (status == "OK") continue;
            const MarkClass mk = incompleteMark(status);
            entries.push_back({gi, ci, ii, fieldText(items[ii], "no"),
                               titleKey ? fieldText(items[ii], *titleKey) : std::string(), std::move(status), mk});
        }
    };
    const auto groups = documentGroups(document);
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        collect(groups[gi], gi, std::nullopt);
        const auto children = groupChildren(groups[gi]);
        for (std::size_t ci = 0; ci < children.size(); ++ci) collect(children[ci], gi, ci);
    }
    return entries;
}

}  // namespace quild
