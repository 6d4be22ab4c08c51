#pragma once
// The two forms of a diff that `quild diff` prints: one line per change in a stable order, and
// JSON.
#include <string>

#include "core/compare/document_diff.h"
#include "core/json/value.h"

namespace quild {

// One line per change, per document in order: added ("+ 1-3 残業申請"), removed ("- 2-1 …"),
// changed, one line per field, table, figure and the links ("~ 1-2 休暇申請と承認: content",
// "~ 1-2 …: table 1-1 休暇種別: name, cells", "~ 1-2 …: links +rid -rid"), moved ("→ 1-4 → 2-1 …"),
// groups ("# 2 帳票: name"), document information ("* タイトル"). In a project each document with
// changes is headed by "== <slot key> <slot label>"; a slot that could not be read and changed
// gives "! <slot key>: …". Line breaks and tabs inside a text read as spaces. Empty when nothing
// differs.
std::string diffText(const Diff& diff);

// {"documents": {"<slot key or document>": {"added": [REF], "removed": [REF], "changed": [{"record":
// REF, "fields": [{"key", "old", "new"}], "tables": [{"index", "no", "name", "what", "cells":
// [{"row", "column", "old", "new"}]}], "figures": [{"index", "no", "caption", "what"}], "links":
// {"added": [rid], "removed": [rid]}}], "moved": [{"record": REF, "from", "to"}], "groups":
// [{"group", "what", "old", "new"}], "info": [{"key", "old", "new"}]}}, "unreadable_changed":
// [slot key]} where REF is {"rid", "no", "label"}; every document compared is listed, with empty
// lists when it did not change.
json::Value diffJson(const Diff& diff);

}  // namespace quild
