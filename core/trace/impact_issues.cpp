/*
 * Creates or re-flags issue entries in an issue-tracker document from impact-analysis results. An
 * issue is keyed by its pair of origin and target rids, and addImpactIssue first looks the pair up
 * with findImpactIssue. It flags a done issue once as recurred and otherwise leaves an existing
 * issue unchanged. If there is no issue, it appends a new item to the impact group, creating that
 * group when absent, and renumbers that group. Each call returns a new tracker value with the
 * action taken; the action's name and message come from one table indexed by the action.
 */
#include "core/trace/impact_issues.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/operations/operations.h"
#include "core/text/white_space.h"

namespace quild {

namespace {

// The prefix a group's own items are numbered with: its category number, or 1 without one.
std::string categoryPrefix(const Value& group) {
    const Value& stored = group["category_no"];
    // Integers are used as they are. A whole double below 9e15 in magnitude is also accepted, so
    // 3.0 gives "3", while 2.5, NaN and infinity fall back to "1".
    if (stored.isInteger()) return std::to_string(stored.int64());
    if (stored.kind() == json::Kind::Double) {
        const double d = stored.number();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return std::to_string(static_cast<std::int64_t>(d));
    }
    return "1";
}

bool isIssueFor(const Value& item, std::string_view originRid, std::string_view targetRid) {
    // An issue matches only when both its origin and its target name the given rids.
    return item["impact_origin"].hasText(originRid) && item["impact_target"].hasText(targetRid);
}

}  // namespace

std::string impactRef(std::size_t position) {
    char digits[32];
    // Positions count from 0 and refs from 1, padded to at least three digits. Position 0 gives
    // IMP-001, and position 1233 gives IMP-1234.
    std::snprintf(digits, sizeof digits, "%03zu", position + 1);
    return std::string("IMP-") + digits;
}

std::string_view impactStatusField(const Value& trackerDocument) {
    // The full tracker template keeps the state in "status"; any other template uses "result".
    return trackerDocument["template_id"].hasText("issue_tracker_full") ? "status" : "result";
}

std::string impactIssueTitle(const std::optional<RecordRef>& origin, std::string_view originRid,
                             const RecordRef& affected) {
    // Without a resolved origin, the bare rid is used. Trimming removes the space left when the
    // number or label is empty.
    const std::string originText = origin ? origin->no + " " + origin->label : std::string(originRid);
    const std::string title = "[影響] 要件「" + std::string(trimWhiteSpace(originText)) + "」変更 → " +
                              std::string(slotLabel(affected.docKey)) + " " + affected.no + " " + affected.label;
    // Only the ends are trimmed, so an empty affected number still leaves a double space inside
    // the title.
    return std::string(trimWhiteSpace(title));
}

std::optional<Address> findImpactIssue(const Value& tracker, std::string_view originRid,
                                         std::string_view targetRid) {
    const auto groups = documentGroups(tracker);
    // Each group's own items are searched before its child containers, and the first match wins.
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const auto own = groupItems(groups[gi]);
        for (std::size_t ii = 0; ii < own.size(); ++ii)
            if (isIssueFor(own[ii], originRid, targetRid)) return Address::item(gi, std::nullopt, ii);
        const auto children = groupChildren(groups[gi]);
        for (std::size_t ci = 0; ci < children.size(); ++ci) {
            const auto items = groupItems(children[ci]);
            for (std::size_t ii = 0; ii < items.size(); ++ii)
                if (isIssueFor(items[ii], originRid, targetRid)) return Address::item(gi, ci, ii);
        }
    }
    return std::nullopt;
}

namespace {

struct ActionTexts {
    std::string_view name, message;
};
// In the order of ImpactIssueAction.
constexpr ActionTexts kActionTexts[] = {
    {"created", "課題管理表（影響波及）に課題を作成しました。"},
    {"flagged", "完了済み課題に「再波及」フラグを立てました。"},
    {"exists", "この影響は既に課題化済みです（重複作成なし）。"},
};

}  // namespace

std::string_view impactIssueActionName(ImpactIssueAction action) {
    // The enum's value is used directly as the index into the table.
    return kActionTexts[static_cast<std::size_t>(action)].name;
}

std::string_view impactIssueMessage(ImpactIssueAction action) {
    return kActionTexts[static_cast<std::size_t>(action)].message;
}

ImpactIssueChange addImpactIssue(const Value& tracker, std::string_view originRid, std::string_view targetRid,
                                 std::string_view title, std::string_view statusField) {
    if (const auto place = findImpactIssue(tracker, originRid, targetRid)) {
        const Value& issue = *itemAt(tracker, *place);
        const Value& recurred = issue["impact_recurred"];
        // A done issue is flagged only once. If impact_recurred is already true, the call reports
        // Exists and returns the tracker unchanged.
        if (issue[statusField].hasText(kImpactDoneStatus) && !(recurred.isBool() && recurred.boolean()))
            return {replaceItemAt(tracker, *place, issue.set("impact_recurred", true)), ImpactIssueAction::Flagged};
        return {tracker, ImpactIssueAction::Exists};
    }

    // The number starts empty and is assigned by the renumbering below.
    const Value issue = Value::object({{"rid", newRecordId()},
                                       {"no", ""},
                                       {"title", title},
                                       {statusField, kImpactOpenStatus},
                                       {"impact_origin", originRid},
                                       {"impact_target", targetRid}});
    // A tracker whose "groups" is not an array is treated as having no groups.
    Value groups = tracker["groups"].isArray() ? tracker["groups"] : Value::emptyArray();
    std::size_t gi = 0;
    while (gi < groups.size() && !groups[gi]["major_category"].hasText(kImpactGroupName)) ++gi;
    // No impact group was found, so one is appended at the end, and gi, now equal to the old size,
    // indexes it.
    if (gi == groups.size())
        groups = groups.append(Value::object({{"major_category", kImpactGroupName},
                                              {"no_format", "numeric"},
                                              {"short_name", ""},
                                              {"group_meta", Value::emptyObject()},
                                              {"items", Value::emptyArray()}}));
    const Value& group = groups[gi];
    // Each set and append yields a new value, which leaves the caller's tracker untouched.
    const Value withIssue = group.set("items", group["items"].append(issue));
    // The separator is "-" here whatever the document uses.
    const Value numbered = renumberContainerItems(withIssue, categoryPrefix(withIssue), "-");
    return {tracker.set("groups", groups.setAt(gi, numbered)), ImpactIssueAction::Created};
}

}  // namespace quild
