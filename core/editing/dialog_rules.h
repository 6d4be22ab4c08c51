#pragma once
// The rules of the editing dialogs that need no widgets: the group dialog's settings, working copy
// and patch; the item dialog's working copy, date check and impact section; the move dialog's
// target list and plan.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"
#include "core/trace/record_index.h"

namespace quild {

using json::Value;

// ---- group and child-group dialog ---------------------------------------------------------------

struct GroupDialogSettings {
    std::string nameKey;      // "major_category" by default
    std::string nameCaption;  // "カテゴリ名" / "子グループ名" by default
    bool numberingOffered = false;
    std::vector<std::string> formats;  // numeric, category-seq, short-seq by default
    std::string newGroupFormat;        // "numeric" by default
    std::vector<Value> metaFields;     // the template's group_meta_fields
};
GroupDialogSettings groupDialogSettings(const Value& templ, bool childGroup);

struct GroupMetaValue {
    std::string key;
    std::string text;
    bool edited = false;  // an unedited stored value that is not text goes back as it was
};

struct GroupDraft {
    std::string name;
    std::string shortName;
    std::string format;               // "" is "項番を割り当てない"
    std::vector<GroupMetaValue> meta;  // per meta field, template order
};
// `record` is the stored group or child group in edit mode, null in add mode.
GroupDraft initialGroupDraft(const GroupDialogSettings& settings, const Value* record);
// The patch to merge into the record, or the error line to show (ErrorKind::Invalid).
Result<Value> groupPatch(const GroupDialogSettings& settings, const GroupDraft& draft, const Value* record);

// ---- item dialog --------------------------------------------------------------------------------

// The stored item with `extra` replaced by a copy of its object (an empty object when absent).
Value itemWorkingCopy(const Value& item);
// Exactly four ASCII digits, "-", two digits, "-", two digits.
bool isIsoDateText(std::string_view text);
// Keys of the "date" item fields whose text is non-empty and not in that form.
std::vector<std::string> badDateFields(const Value& templ, const Value& item);

struct ImpactSection {
    bool recurred = false;
    std::optional<RecordRef> origin;  // none: absent or not found (nothing shown)
    std::optional<RecordRef> target;  // none: not found (the not-found hint)
};
// Only with a project and a text `impact_target`.
std::optional<ImpactSection> impactSection(const Value& project, const Value& item);

// ---- move dialog --------------------------------------------------------------------------------

struct MoveTarget {
    Address at;  // a group (its own items) or a child group
    std::string label;
    std::size_t count = 0;  // items it holds now
};
// Per group its own items; with three levels also its child groups.
std::vector<MoveTarget> moveTargets(const Value& document, const Value& templ);
// The targets offered for an item of `container`: moveTargets, and when the item's own container is
// not among them (a child group under a two-level template), one entry for where it is, right after
// its group's entry, so that an unchanged move stays where it is.
std::vector<MoveTarget> moveTargetsFor(const Value& document, const Value& templ, const Address& container);
// The first present of item_name, title, no (a present empty text shows nothing), else "項目 n".
std::string moveSourceLabel(const Value& item, std::size_t ii);

enum class InsertAt { Start, End };
struct MovePlan {
    Address target;  // the container the item goes to
    std::size_t insertIndex = 0;
};
// The relocation of the item at `item` to the chosen target, or "移動先が現在位置と同じです"
// (ErrorKind::Invalid).
Result<MovePlan> planMove(const MoveTarget& chosen, const Address& item, InsertAt at);

}  // namespace quild
