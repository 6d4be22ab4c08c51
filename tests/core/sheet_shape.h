#pragma once
// A sheet's cells on one line for comparing in tables of cases: "1: A=x B=y | 3: A=z", line
// breaks inside a cell as "⏎".
#include <string>

#include "core/interchange/sheet_table.h"

inline std::string sheetShape(const quild::interchange::SheetTable& table) {
    std::string text;
    for (const auto& row : table.rows) {
        if (!text.empty()) text += " | ";
        text += std::to_string(row.number) + ":";
        for (const auto& cell : row.cells) {
            text += " " + quild::interchange::columnName(cell.column) + "=";
            for (char c : cell.text) text += c == '\n' ? std::string("⏎") : std::string(1, c);
        }
    }
    return text;
}
