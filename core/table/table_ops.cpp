#include "core/table/table_ops.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/json/write.h"

namespace quild {

namespace {

// Every row changed by `edit`, which answers the row itself to leave it alone. Rows that are not
// lists are kept as they are: they hold no cells the grid could show.
template <class Edit>
Value withEachRow(const Value& table, Edit edit) {
    const auto rows = tableRows(table);
    std::vector<Value> next;
    next.reserve(rows.size());
    bool changed = false;
    for (const Value& row : rows) {
        next.push_back(row.isArray() ? edit(row) : row);
        changed = changed || !same(next.back(), row);
    }
    return changed ? Value::array(std::move(next)) : table["rows"];
}

// The table with new columns and rows; members keep their places, and a table without a row list
// does not gain one.
Value withColumnsAndRows(const Value& table, Value columns, Value rows) {
    Value next = table.set("columns", std::move(columns));
    return same(rows, table["rows"]) ? next : next.set("rows", std::move(rows));
}

// The element at `from` taken out and put back at `to`.
Value moved(const Value& list, std::size_t from, std::size_t to) {
    std::vector<Value> items(list.items().begin(), list.items().end());
    if (from < to) std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
    else std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
    return Value::array(std::move(items));
}

// The row with empty cells appended up to `count` cells.
Value paddedRow(const Value& row, std::size_t count) {
    std::vector<Value> cells(row.items().begin(), row.items().end());
    if (cells.size() < count) cells.resize(count, Value(""));
    return Value::array(std::move(cells));
}

}  // namespace

Value tableColumn(std::string_view label, std::string_view align) {
    return Value::object({{Value("label"), Value(label)}, {Value("width_cm"), Value(3)}, {Value("align"), Value(align)}});
}

ColumnAlign columnAlign(const Value& column) {
    const Value& align = column["align"];
    if (align.hasText("center")) return ColumnAlign::Center;
    if (align.hasText("e")) return ColumnAlign::Right;
    return ColumnAlign::Left;
}

std::span<const Value> tableColumns(const Value& table) { return table["columns"].items(); }
std::span<const Value> tableRows(const Value& table) { return table["rows"].items(); }

std::string cellText(const Value& table, std::size_t row, std::size_t column) {
    const auto rows = tableRows(table);
    if (row >= rows.size() || column >= rows[row].items().size()) return {};
    const Value& cell = rows[row].items()[column];
    if (cell.isString()) return std::string(cell.str());
    if (cell.isNumber()) return json::numberText(cell);
    if (cell.isBool()) return cell.boolean() ? "true" : "false";
    return {};
}

bool isWellFormedTable(const Value& table) {
    const std::size_t columns = tableColumns(table).size();
    const auto rows = tableRows(table);
    return std::all_of(rows.begin(), rows.end(),
                       [&](const Value& row) { return row.isArray() && row.size() == columns; });
}

Value setCell(const Value& table, std::size_t row, std::size_t column, std::string_view text) {
    const auto rows = tableRows(table);
    if (row >= rows.size() || !rows[row].isArray()) return table;
    const bool lacking = column >= rows[row].size();
    if (lacking && (column >= tableColumns(table).size() || text.empty())) return table;
    if (!lacking && rows[row].items()[column].hasText(text)) return table;
    // A short row is filled up to the columns first: the cell the grid shows empty becomes a cell.
    const Value cells = lacking ? paddedRow(rows[row], tableColumns(table).size()) : rows[row];
    return table.set("rows", table["rows"].setAt(row, cells.setAt(column, Value(text))));
}

Value renameColumn(const Value& table, std::size_t column, std::string_view text) {
    const auto columns = tableColumns(table);
    if (column >= columns.size() || columns[column]["label"].hasText(text)) return table;
    return table.set("columns", table["columns"].setAt(column, columns[column].set("label", Value(text))));
}

Value addColumn(const Value& table) {
    const std::size_t count = tableColumns(table).size();
    Value columns = table["columns"].append(tableColumn("列" + std::to_string(count + 1), "w"));
    // The new column is empty in every row: a short row is filled up to it, and cells a long row
    // holds beyond the old columns stay beyond the new one.
    Value rows = withEachRow(table, [&](const Value& row) {
        return row.size() < count ? paddedRow(row, count + 1) : row.insertAt(count, Value(""));
    });
    return withColumnsAndRows(table, std::move(columns), std::move(rows));
}

Value removeColumn(const Value& table, std::size_t column) {
    const std::size_t count = tableColumns(table).size();
    if (count <= 1 || column >= count) return table;
    Value rows = withEachRow(table, [&](const Value& row) { return column < row.size() ? row.removeAt(column) : row; });
    return withColumnsAndRows(table, table["columns"].removeAt(column), std::move(rows));
}

Value moveColumn(const Value& table, std::size_t from, std::size_t to) {
    const std::size_t count = tableColumns(table).size();
    if (from == to || from >= count || to >= count) return table;
    const std::size_t low = std::min(from, to);
    const std::size_t high = std::max(from, to);
    // A short row moves the cells it shows: its missing cells are empty ones.
    Value rows = withEachRow(table, [&](const Value& row) {
        if (row.size() <= low) return row;
        return moved(row.size() <= high ? paddedRow(row, high + 1) : row, from, to);
    });
    return withColumnsAndRows(table, moved(table["columns"], from, to), std::move(rows));
}

Value cycleColumnAlign(const Value& table, std::size_t column) {
    const auto columns = tableColumns(table);
    if (column >= columns.size()) return table;
    const Value& align = columns[column]["align"];
    std::string_view next = "w";
    if (align.isNull() || align.hasText("w")) next = "center";
    else if (align.hasText("center")) next = "e";
    return table.set("columns", table["columns"].setAt(column, columns[column].set("align", Value(next))));
}

Value addRow(const Value& table) {
    std::vector<Value> cells(tableColumns(table).size(), Value(""));
    return table.set("rows", table["rows"].append(Value::array(std::move(cells))));
}

Value removeRow(const Value& table, std::size_t row) {
    if (row >= tableRows(table).size()) return table;
    return table.set("rows", table["rows"].removeAt(row));
}

}  // namespace quild
