#pragma once
// Work information in the order its author wrote it. The request file is written with every
// object's keys sorted, so the editor sends the order of the work information's keys beside the
// document ("work_info_order").
#include "core/json/value.h"

namespace quild::docx {

// The document with its work information's entries in the order `order` (an array of keys) gives;
// keys the list does not name follow in the order they have, names without an entry are passed
// over. The document itself when there is nothing to reorder.
json::Value withWorkInfoOrder(const json::Value& document, const json::Value& order);

}  // namespace quild::docx
