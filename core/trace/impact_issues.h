#pragma once
// Impact issues: an affected record turned into an issue of the project's issue tracker. An issue
// carries the rids of its origin and target, is never created twice for the same pair, and is
// flagged when the same impact comes again after the issue was completed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/trace/record_index.h"

namespace quild {

using json::Value;

inline constexpr std::string_view kImpactGroupName = "影響波及";
inline constexpr std::string_view kImpactOpenStatus = "影響あり";
inline constexpr std::string_view kImpactDoneStatus = "完了";

// "IMP-001" for position 0; at least three digits.
std::string impactRef(std::size_t position);

// The status field of an issue tracker: `status` in the full tracker, `result` otherwise.
std::string_view impactStatusField(const Value& trackerDocument);

// "[影響] 要件「1-1 ログイン機能」変更 → 基本設計 2-3 認証方式": the origin's number and label
// (its rid when the origin is not in the project), the affected record's slot, number and label.
std::string impactIssueTitle(const std::optional<RecordRef>& origin, std::string_view originRid,
                             const RecordRef& affected);

// The first issue (groups in order, each group's own items before its child groups') whose
// `impact_origin` and `impact_target` are exactly these rids.
std::optional<Address> findImpactIssue(const Value& tracker, std::string_view originRid,
                                         std::string_view targetRid);

enum class ImpactIssueAction { Created, Flagged, Exists };
std::string_view impactIssueActionName(ImpactIssueAction action);  // "created", "flagged", "exists"
// What the impact view tells the user after the action.
std::string_view impactIssueMessage(ImpactIssueAction action);

struct ImpactIssueChange {
    Value document;  // the tracker itself (same()) when the action is Exists
    ImpactIssueAction action = ImpactIssueAction::Exists;
};

// Creates the issue in the first "影響波及" group (appended with numeric numbering when there is
// none) and renumbers that group's own items alone; or flags a completed issue for the same pair
// once; or leaves the tracker as it is.
ImpactIssueChange addImpactIssue(const Value& tracker, std::string_view originRid, std::string_view targetRid,
                                 std::string_view title, std::string_view statusField);

}  // namespace quild
