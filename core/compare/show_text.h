#pragma once
// A document or project as stable text, one block per record, for reading versions side by side
// (git's text converter, `quild show`): what a reader sees, in the order the editor shows it, and
// nothing that changes on its own (record ids, link stamps).
#include <string>

#include "core/json/value.h"

namespace quild {

// Of a document: its information ("title: …", then each doc_meta entry "タイトル: …"), then per
// group "# 1 機能要件" and per child group "## 1-3 帳票", and per item its number and label on one
// line ("1-2 休暇申請"; "—" for a missing number) followed by each field as "  key: value"
// (fields in the item's order; a text of several lines continues on lines indented by four
// spaces), "  links: rid, rid", each table as "  table 1-1 休暇種別" with "    | 種別 | 単位"
// lines (headings first) and each figure as "  figure 1-1 画面: image/png 16 hex digits of its
// data". Empty fields are left out.
std::string documentShowText(const json::Value& document);

// Of a project: each slot's document headed by "== requirements 要件定義", in slot order.
std::string projectShowText(const json::Value& project);

}  // namespace quild
