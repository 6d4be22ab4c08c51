/*
 * Holds the dialog rules that need no widgets, for the group and child-group dialog, the item
 * dialog and the move dialog. groupDialogSettings reads the template once, and initialGroupDraft
 * fills the form from a record or from defaults. groupPatch validates the form and builds the
 * record patch. The item helpers prepare a working copy and check date fields and impact links.
 * The move helpers list target containers with their item counts. planMove turns a chosen target
 * and position into an insertion index.
 */
#include "core/editing/dialog_rules.h"

#include <algorithm>

#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "core/review/review_rules.h"
#include "core/text/white_space.h"

namespace quild {

namespace {

std::string textOr(const Value& value, std::string_view fallback) {
    return value.isString() ? std::string(value.str()) : std::string(fallback);
}

const std::vector<std::string>& defaultFormats() {
    static const std::vector<std::string> formats = {"numeric", "category-seq", "short-seq"};
    return formats;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- group and child-group dialog ---------------------------------------------------------------

GroupDialogSettings groupDialogSettings(const Value& templ, bool childGroup) {
    GroupDialogSettings settings;
    settings.nameKey = std::string(groupLabelField(templ));
    settings.nameCaption = childGroup ? textOr(templ["child_label_caption"], "子グループ名")
                                      : textOr(templ["group_label_caption"], "カテゴリ名");
    const Value& numbering = templ["auto_numbering"];
    settings.numberingOffered = numbering["enabled"].boolean();
    // A template array replaces the default formats, with non-text entries dropped. An empty array
    // offers no formats.
    if (const Value& offered = numbering["available_formats"]; offered.isArray()) {
        for (const Value& format : offered.items())
            if (format.isString()) settings.formats.emplace_back(format.str());
    } else {
        settings.formats = defaultFormats();
    }
    settings.newGroupFormat = textOr(numbering["default_no_format"], "numeric");
    const auto meta = templ["group_meta_fields"].items();
    settings.metaFields.assign(meta.begin(), meta.end());
    return settings;
}

GroupDraft initialGroupDraft(const GroupDialogSettings& settings, const Value* record) {
    GroupDraft draft;
    if (record) {
        draft.name = fieldText(*record, settings.nameKey);
        draft.shortName = fieldText(*record, "short_name");
        draft.format = fieldText(*record, "no_format");
    } else if (settings.numberingOffered) {
        draft.format = settings.newGroupFormat;
    }
    // Without a record this is a null value, so each meta field starts with an empty text.
    const Value& stored = record ? record->get("group_meta") : Value();
    // One meta value per template meta field, in template order, whatever the record stores.
    for (const Value& field : settings.metaFields) {
        std::string key(field["key"].str());
        std::string text = fieldText(stored, key);
        draft.meta.push_back({std::move(key), std::move(text)});
    }
    return draft;
}

Result<Value> groupPatch(const GroupDialogSettings& settings, const GroupDraft& draft, const Value* record) {
    const std::string_view name = trimWhiteSpace(draft.name);
    if (name.empty()) return Error::invalid(settings.nameCaption + "を入力してください");
    const std::string_view shortName = trimWhiteSpace(draft.shortName);
    // The short-seq format needs a short name to number with. Both checks use the trimmed texts,
    // and the patch stores them trimmed.
    if (draft.format == "short-seq" && shortName.empty()) return Error::invalid("略式名（short-seq 用）を入力してください");

    std::vector<json::Member> patch;
    patch.push_back({Value(settings.nameKey), Value(name)});
    patch.push_back({Value("short_name"), Value(shortName)});
    if (settings.numberingOffered) patch.push_back({Value("no_format"), Value(draft.format)});
    if (!settings.metaFields.empty()) {
        const Value& stored = record ? record->get("group_meta") : Value();
        // Starts from the stored meta, so keys the template does not list are kept.
        Value meta = stored.isObject() ? stored : Value::emptyObject();
        for (const GroupMetaValue& value : draft.meta) {
            const Value* kept = stored.find(value.key);
            // A stored value that is not text, such as the number 3 shown as "3", is kept as it is
            // unless its field was edited.
            if (value.edited || !kept || kept->isString()) meta = meta.set(value.key, Value(value.text));
        }
        patch.push_back({Value("group_meta"), meta});
    }
    return Value::object(std::move(patch));
}

// ---- item dialog --------------------------------------------------------------------------------

Value itemWorkingCopy(const Value& item) {
    const Value& extra = item["extra"];
    // A missing or non-object extra becomes an empty object, so the item dialog can always set
    // fields in it.
    return item.set("extra", extra.isObject() ? extra : Value::emptyObject());
}

bool isIsoDateText(std::string_view text) {
    // Only the shape is checked, so "2026-13-45" passes. The calendar is not consulted.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!isAsciiDigit(text[i])) return false;
    return true;
}

std::vector<std::string> badDateFields(const Value& templ, const Value& item) {
    std::vector<std::string> bad;
    for (const Value& field : templ["item_fields"].items()) {
        if (!field["widget"].hasText("date")) continue;
        const std::string key(field["key"].str());
        const std::string text = fieldText(item, key);
        // An empty date is allowed. Only non-empty texts of the wrong shape are reported.
        if (!text.empty() && !isIsoDateText(text)) bad.push_back(key);
    }
    return bad;
}

std::optional<ImpactSection> impactSection(const Value& project, const Value& item) {
    const Value& target = item["impact_target"];
    // Without a project, or without a text impact_target, there is no section at all.
    if (project.isNull() || !target.isString()) return std::nullopt;
    const RecordIndex index = indexProjectRecords(project);
    ImpactSection section;
    // Only a stored boolean true counts as recurred.
    section.recurred = item["impact_recurred"].isBool() && item["impact_recurred"].boolean();
    if (const Value& origin = item["impact_origin"]; origin.isString())
        if (const RecordRef* found = index.find(origin.str())) section.origin = *found;
    if (const RecordRef* found = index.find(target.str())) section.target = *found;
    return section;
}

// ---- move dialog --------------------------------------------------------------------------------

std::vector<MoveTarget> moveTargets(const Value& document, const Value& templ) {
    std::vector<MoveTarget> targets;
    // With three levels, each group entry is for items placed directly under it, and its child
    // groups follow it.
    const bool threeLevels = maxGroupDepth(templ) == 3;
    const auto groups = documentGroups(document);
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        std::string name = groupLabel(groups[gi], templ);
        // Unnamed groups get a one-based fallback name. For example, the third group is "グループ3".
        if (name.empty()) name = "グループ" + std::to_string(gi + 1);
        targets.push_back({Address::group(gi), threeLevels ? name + "（グループ直下）" : name,
                           groupItems(groups[gi]).size()});
        if (!threeLevels) continue;
        const auto children = groupChildren(groups[gi]);
        for (std::size_t ci = 0; ci < children.size(); ++ci) {
            std::string child = groupLabel(children[ci], templ);
            if (child.empty()) child = "子" + std::to_string(ci + 1);
            targets.push_back({Address::child(gi, ci), name + " / " + child, groupItems(children[ci]).size()});
        }
    }
    return targets;
}

std::vector<MoveTarget> moveTargetsFor(const Value& document, const Value& templ, const Address& container) {
    std::vector<MoveTarget> targets = moveTargets(document, templ);
    const Address own = container.container();
    const auto offered = [&](const MoveTarget& t) { return t.at == own; };
    // Nothing is added when the item sits directly in a group or its own child group is already
    // offered. With fewer than three levels, child groups are not listed, so this adds the item's
    // current child group.
    if (!own.ci || std::any_of(targets.begin(), targets.end(), offered)) return targets;
    const std::size_t gi = own.gi;
    const auto ci = own.ci;
    const auto groups = documentGroups(document);
    // An address that no longer matches the document leaves the list as it is.
    if (gi >= groups.size()) return targets;
    const auto children = groupChildren(groups[gi]);
    if (*ci >= children.size()) return targets;
    const auto groupEntry = std::find_if(targets.begin(), targets.end(),
                                         [&](const MoveTarget& t) { return t.at == Address::group(gi); });
    std::string child = groupLabel(children[*ci], templ);
    if (child.empty()) child = "子" + std::to_string(*ci + 1);
    const std::string group = groupEntry == targets.end() ? std::string() : groupEntry->label;
    // The current child group goes right after its group's entry, or at the end if that entry is
    // missing.
    targets.insert(groupEntry == targets.end() ? targets.end() : groupEntry + 1,
                   {own, group + " / " + child + "（現在の位置）", groupItems(children[*ci]).size()});
    return targets;
}

std::string moveSourceLabel(const Value& item, std::size_t ii) {
    // The first of these keys the item has names it, even when its text is empty.
    for (std::string_view key : {"item_name", "title", "no"})
        if (item.has(key)) return fieldText(item, key);
    return "項目 " + std::to_string(ii + 1);
}

Result<MovePlan> planMove(const MoveTarget& chosen, const Address& item, InsertAt at) {
    const bool inPlace = chosen.at == item.container();
    // Only moving the last item of its own container to the end is refused. For example, item
    // index 4 of 5 with End is refused, while Start is allowed.
    if (inPlace && at == InsertAt::End && item.ii && *item.ii + 1 == chosen.count)
        return Error::invalid("移動先が現在位置と同じです");
    // Start inserts at index 0 and End at the target's item count.
    return MovePlan{chosen.at, at == InsertAt::Start ? 0 : chosen.count};
}

}  // namespace quild
