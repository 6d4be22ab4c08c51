/*
 * Turns the pure table edits into store commits. Each function reads the table afresh from the
 * store, computes the edited table, and hands it to updateTable or addTable; the merge keys name
 * the cell or the caption so that successive keystrokes there share one key.
 */
#include "core/table/table_edits.h"

#include "core/model/document_model.h"
#include "core/table/table_ops.h"

namespace quild {

namespace {

// The table as the store holds it now; null when the item or the table is gone.
Value currentTable(const DocumentStore& store, const Address& item, std::size_t ti) {
    const Value* found = itemAt(store.state().document(), item);
    // An index past the item's tables yields a null value here, like a missing item.
    return found ? (*found)["tables"][ti] : Value();
}

}  // namespace

void editTableCell(DocumentStore& store, const Address& item, std::size_t ti, std::size_t row, std::size_t column,
                   std::string_view text) {
    const Value table = currentTable(store, item, ti);
    // A vanished item or table makes the edit do nothing rather than commit.
    if (table.isNull()) return;
    // setCell returns its input unchanged for equal text or a refused cell, and that unchanged
    // table is still handed to updateTable.
    store.updateTable(item, ti, setCell(table, row, column, text),
                      {.mergeKey = cellMergeKey(item, ti, row, column)});
}

void renameTable(DocumentStore& store, const Address& item, std::size_t ti, std::string_view name) {
    const Value table = currentTable(store, item, ti);
    if (table.isNull()) return;
    store.updateTable(item, ti, table.set("table_name", Value(std::string(name))),
                      {.mergeKey = captionMergeKey(Attachment::Table, item, ti)});
}

void addPastedTable(DocumentStore& store, const Address& item, const PastedTable& pasted) {
    store.addTable(item, pastedItemTable(pasted));
}

}  // namespace quild
