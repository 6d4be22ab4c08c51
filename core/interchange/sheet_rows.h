#pragma once
// A document as a spreadsheet sees it: the document-information block, the list's column captions
// and one row per item, every cell typed. The workbook writer lays these out; nothing here knows
// a file format.
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/review/review_rules.h"

namespace quild::interchange {

using json::Value;

enum class CellKind {
    Text,    // wrapped when it holds a line break
    Date,    // a real calendar date; `text` keeps its "yyyy-mm-dd" form
    Status,  // a status or review value, coloured by `mark` as the editor colours it
};

struct CalendarDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const CalendarDate&) const = default;
};

struct SheetCell {
    CellKind kind = CellKind::Text;
    std::string text;
    std::optional<CalendarDate> date;  // with CellKind::Date only
    MarkClass mark = MarkClass::None;  // with CellKind::Status only
};

struct InfoRow {
    std::string label;
    SheetCell value;
};

struct SheetRows {
    std::string title;
    std::vector<InfoRow> info;        // the doc_meta rows, in the template's order
    std::vector<std::string> header;  // the list's column captions, label overrides applied
    std::vector<std::vector<SheetCell>> rows;  // one per item, as many cells as `header`
};

// "yyyy-mm-dd" naming a day of the Gregorian calendar (years 1900 to 9999, the ones a workbook
// can hold as a date); none for any other text, which then stays text.
std::optional<CalendarDate> calendarDate(std::string_view text);

// The columns are the number, the group (and child group for templates of three levels), every
// item field after the number in the template's order, then 表 and 図 where the template has
// tables. Tables become "表n name" followed by their rows, cells joined by " | "; figures
// "図n caption", one a line.
SheetRows sheetRows(const Value& document, const Value& templ);

}  // namespace quild::interchange
