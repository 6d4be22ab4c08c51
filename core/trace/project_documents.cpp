#include "core/trace/project_documents.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/load/load_document.h"
#include "core/review/review_rules.h"
#include "core/trace/link_stamps.h"

namespace quild {

namespace {

// The key an item's heading lives under for the skeleton copy: the first item field other than
// `no`. None without a template.
std::optional<std::string> headingKey(const Value* templ) {
    if (!templ) return std::nullopt;
    for (const Value& field : (*templ)["item_fields"].items())
        if (!field["key"].hasText("no")) return std::string(field["key"].str());
    return std::nullopt;
}

// The names and headings of the source, in the target's keys.
struct SkeletonMapper {
    std::optional<std::string> sourceTitleKey, targetTitleKey;
    std::string_view sourceNameKey, targetNameKey;
    bool linked = false;
    const Value* sourceTemplate = nullptr;

    Value item(const Value& source) const {
        std::vector<json::Member> members{{"rid", newRecordId()}, {"no", ""}};
        if (targetTitleKey)
            members.push_back({*targetTitleKey, sourceTitleKey ? fieldText(source, *sourceTitleKey) : ""});
        const std::string_view rid = itemRid(source);
        if (linked && !rid.empty()) {
            members.push_back({"links", Value::array({Value(rid)})});
            // The copy is made against the source record as it reads now.
            const std::string stamp = fingerprintText(recordFingerprint(source, sourceTemplate));
            members.push_back({kLinkStampsKey, Value::object({{Value(rid), Value(stamp)}})});
        }
        return Value::object(std::move(members));
    }

    Value items(const Value& container) const {
        std::vector<Value> out;
        for (const Value& entry : groupItems(container))
            if (entry.isObject()) out.push_back(item(entry));  // loading drops anything else too
        return Value::array(std::move(out));
    }

    // A group or a child group: its name and its items. Child groups nest one level only, so a
    // child's own `children` are not carried over.
    Value container(const Value& source, bool withChildren) const {
        Value out = Value::object({{"major_category", ""}})
                        .set(targetNameKey, fieldText(source, sourceNameKey))
                        .set("items", items(source));
        if (withChildren && source["children"].isArray()) {
            std::vector<Value> children;
            for (const Value& child : groupChildren(source))
                if (child.isObject()) children.push_back(container(child, false));
            out = out.set("children", Value::array(std::move(children)));
        }
        return out;
    }
};

}  // namespace

int designLevel(SlotKey slot) {
    const auto at = std::find(kDesignSlots.begin(), kDesignSlots.end(), slot);
    return at == kDesignSlots.end() ? -1 : static_cast<int>(at - kDesignSlots.begin());
}

bool isDesignSlot(SlotKey slot) { return designLevel(slot) >= 0; }

bool isDownstreamSlot(SlotKey source, SlotKey target) { return designLevel(target) > designLevel(source); }

Result<SkeletonCopy> buildSkeletonCopy(const Value& source, SlotKey sourceSlot, const Value& targetTemplate,
                                       SlotKey targetSlot) {
    const Value* sourceTemplate = findTemplate(source["template_id"].str());
    SkeletonMapper map;
    map.sourceTitleKey = headingKey(sourceTemplate);
    map.targetTitleKey = headingKey(&targetTemplate);
    map.sourceNameKey = sourceTemplate ? groupLabelField(*sourceTemplate) : std::string_view("major_category");
    map.targetNameKey = groupLabelField(targetTemplate);
    map.linked = isDownstreamSlot(sourceSlot, targetSlot);
    map.sourceTemplate = sourceTemplate;

    std::vector<Value> groups;
    for (const Value& group : documentGroups(source))
        if (group.isObject()) groups.push_back(map.container(group, true));
    const Value skeleton = Value::object({{"template_id", targetTemplate["template_id"]},
                                          {"groups", Value::array(std::move(groups))}});
    auto loaded = loadDocument(skeleton);
    if (!loaded) return loaded.error();
    return SkeletonCopy{std::move(loaded).value().document, map.linked};
}

}  // namespace quild
