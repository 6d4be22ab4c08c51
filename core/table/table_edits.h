#pragma once
// The table edits that are typed, as the store takes them: each is one commit, so one undo step,
// and typing on in the same cell or name joins the step it started. (The grid's other edits are
// one step each through updateTable.)
#include <cstddef>
#include <string_view>

#include "core/model/address.h"
#include "core/store/document_store.h"
#include "core/table/tsv_paste.h"

namespace quild {

// Cell (row, column) of table `ti` of the item set to `text`.
void editTableCell(DocumentStore& store, const Address& item, std::size_t ti, std::size_t row, std::size_t column,
                   std::string_view text);
// The table's name set to `name`.
void renameTable(DocumentStore& store, const Address& item, std::size_t ti, std::string_view name);
// A pasted block appended to the item as a new table.
void addPastedTable(DocumentStore& store, const Address& item, const PastedTable& pasted);

}  // namespace quild
