/*
 * Builds the spreadsheet view of a document. sheetRows first fills the title and the information
 * rows from the template's doc_meta fields, then adds the issue fields and the revision history,
 * then has RowWriter write the column captions and one row per item. Items are walked group by
 * group, each group's own items before those of its children, so a child's rows carry both the
 * group label and the child label. RowWriter decides its header and every row from the same field
 * list and template flags, which keeps each row as long as the header.
 */
#include "core/interchange/sheet_rows.h"

#include "core/document_info/document_issue.h"
#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "core/text/white_space.h"

namespace quild::interchange {

namespace {

std::string textOr(const Value& v, std::string_view fallback) {
    // An empty string counts as absent, so a blank caption in the template still yields the
    // fallback.
    return v.isString() && !v.str().empty() ? std::string(v.str()) : std::string(fallback);
}

bool isBlankText(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A date field's text becomes a date only when it names a real day; anything else the user typed
// is written as it stands.
SheetCell dateOrText(std::string text) {
    // The cell starts as text and becomes a date only when calendarDate accepts the whole string,
    // so "2024-4-1" or "2024-02-30" stays Text in its typed form.
    SheetCell cell{CellKind::Text, std::move(text), std::nullopt, MarkClass::None};
    if (auto date = calendarDate(cell.text)) {
        cell.kind = CellKind::Date;
        cell.date = date;
    }
    return cell;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}


std::string captionOf(std::string_view kind, const Value& number, const Value& name) {
    std::string text(kind);
    text += valueAsText(number);
    const std::string nm = name.isString() ? std::string(name.str()) : std::string();
    // A blank name leaves the bare caption: kind "表", number 2 and name "売上" give "表2 売上", while
    // an empty or spaces-only name gives "表2".
    if (!isBlankText(nm)) text += " " + nm;
    return text;
}

std::string tablesText(const Value& item) {
    std::vector<std::string> blocks;
    for (const Value& table : item["tables"].items()) {
        if (!table.isObject()) continue;
        // Each table is one block: its caption line, a line of column labels when it has columns,
        // then one line per row with cells joined by " | "; the blocks are then joined by single
        // line breaks.
        std::vector<std::string> lines{captionOf("表", table["table_no"], table["table_name"])};
        std::vector<std::string> labels;
        for (const Value& column : table["columns"].items()) labels.push_back(fieldText(column, "label"));
        if (!labels.empty()) lines.push_back(joined(labels, " | "));
        for (const Value& row : table["rows"].items()) {
            std::vector<std::string> cells;
            for (const Value& cell : row.items()) cells.push_back(valueAsText(cell));
            lines.push_back(joined(cells, " | "));
        }
        blocks.push_back(joined(lines, "\n"));
    }
    return joined(blocks, "\n");
}

std::string figuresText(const Value& item) {
    std::vector<std::string> lines;
    for (const Value& figure : item["figures"].items())
        if (figure.isObject()) lines.push_back(captionOf("図", figure["figure_no"], figure["caption"]));
    return joined(lines, "\n");
}

// The colour class of the one column the editor marks: the issue trackers' status column, else
// the review field of the design documents.
struct MarkedColumn {
    std::string key;
    bool isIssueStatus = false;
};

// The first status column flagged isStatus wins; the template's review field is marked only when
// there is none.
std::optional<MarkedColumn> markedColumn(const Value& templ) {
    for (const StatusColumn& column : statusColumns(templ))
        if (column.isStatus) return MarkedColumn{column.key, true};
    if (auto review = reviewFieldKey(templ)) return MarkedColumn{*review, false};
    return std::nullopt;
}

struct FieldColumn {
    std::string key;
    bool isDate = false;
};

std::vector<FieldColumn> itemColumns(const Value& templ) {
    std::vector<FieldColumn> columns;
    for (const Value& field : templ["item_fields"].items()) {
        // "no" is skipped because the number is always written as the first column from its own
        // field.
        if (!field["key"].isString() || field["key"].str() == "no") continue;
        columns.push_back({std::string(field["key"].str()), field["widget"].isString() && field["widget"].str() == "date"});
    }
    return columns;
}

class RowWriter {
public:
    RowWriter(const Value& templ, SheetRows& sheet)
        : templ_(templ), sheet_(sheet), fields_(itemColumns(templ)), marked_(markedColumn(templ)),
          threeLevels_(maxGroupDepth(templ) == 3), tables_(templ["tables_enabled"].boolean()) {}

    void header(const Value& document) {
        auto& h = sheet_.header;
        // The order here must match row(): number, group, child group when there are three levels,
        // the fields, then 表 and 図.
        h.push_back(itemFieldLabel(document, templ_, "no"));
        h.push_back(textOr(templ_["group_label_caption"], "カテゴリ名"));
        if (threeLevels_) h.push_back(textOr(templ_["child_label_caption"], "子グループ名"));
        for (const FieldColumn& field : fields_) h.push_back(itemFieldLabel(document, templ_, field.key));
        if (tables_) {
            h.push_back("表");
            h.push_back("図");
        }
    }

    void items(const Value& container, const std::string& group, const std::string& child) {
        for (const Value& item : groupItems(container))
            if (item.isObject()) row(item, group, child);
    }

private:
    void row(const Value& item, const std::string& group, const std::string& child) {
        std::vector<SheetCell> cells;
        // Reserving header.size() assumes header() has already run; without it the row is still
        // built, only without the reservation.
        cells.reserve(sheet_.header.size());
        cells.push_back(text(fieldText(item, "no")));
        cells.push_back(text(group));
        if (threeLevels_) cells.push_back(text(child));
        for (const FieldColumn& field : fields_) cells.push_back(fieldCell(item, field));
        if (tables_) {
            cells.push_back(text(tablesText(item)));
            cells.push_back(text(figuresText(item)));
        }
        sheet_.rows.push_back(std::move(cells));
    }

    SheetCell fieldCell(const Value& item, const FieldColumn& field) const {
        std::string value = fieldText(item, field.key);
        // A date field is checked before the marked column, so a date field is never coloured as a
        // status.
        if (field.isDate) return dateOrText(std::move(value));
        if (marked_ && marked_->key == field.key) {
            const MarkClass mark = marked_->isIssueStatus
                                       ? issueStatusMark(value)
                                       : itemStateMark(Value::object({{Value("review"), Value(value)}}));
            return {CellKind::Status, std::move(value), std::nullopt, mark};
        }
        return text(std::move(value));
    }

    static SheetCell text(std::string value) { return {CellKind::Text, std::move(value), std::nullopt, MarkClass::None}; }

    const Value& templ_;
    SheetRows& sheet_;
    std::vector<FieldColumn> fields_;
    std::optional<MarkedColumn> marked_;
    bool threeLevels_;
    bool tables_;
};

}  // namespace

std::optional<CalendarDate> calendarDate(std::string_view text) {
    // Only the exact "yyyy-mm-dd" shape passes; the digit reader returns -1 on any non-digit,
    // which then fails the year, month or day bound below.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count) -> int {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const CalendarDate d{number(0, 4), number(5, 2), number(8, 2)};
    if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gets a 29th only in leap years: "2024-02-29" is a date, but "2023-02-29" and
    // "1900-02-29" are not, since 1900 is divisible by 100 but not by 400.
    const int last = kDays[d.month - 1] + (d.month == 2 && isLeapYear(d.year) ? 1 : 0);
    if (d.day > last) return std::nullopt;
    return d;
}

namespace {

// The issue fields a document gives beyond its template's own (文書番号, 版数, 作成者, 組織名), then
// its revision history, one revision a row: "改訂 1.1" | "2026-03-20　非機能要件を追加　佐藤".
void issueRows(const Value& document, const Value& templ, SheetRows& sheet) {
    auto text = [](std::string value) { return SheetCell{CellKind::Text, std::move(value), std::nullopt, MarkClass::None}; };
    for (const Value& field : issueTextFields(templ)) {
        const std::string_view key = field["key"].str();
        // The approval captions field is left out of the information block.
        if (key == kApprovalCaptionsKey) continue;
        std::string value(trimWhiteSpace(fieldText(document["doc_meta"], key)));
        // Unlike the doc_meta rows, an issue field that is empty after trimming adds no row.
        if (!value.empty()) sheet.info.push_back({std::string(field["label"].str()), text(std::move(value))});
    }
    for (const RevisionEntry& r : readRevisionHistory(document).entries) {
        std::string value;
        // Date, description and author are trimmed and joined by an ideographic space, skipping
        // empty parts, so a revision with only a date gives just the date.
        for (const std::string* part : {&r.date, &r.description, &r.author}) {
            const std::string_view trimmed = trimWhiteSpace(*part);
            if (trimmed.empty()) continue;
            if (!value.empty()) value += "\u3000";
            value += trimmed;
        }
        const std::string_view version = trimWhiteSpace(r.version);
        // Every revision adds a row even when all three parts are empty; the label drops the
        // version when it is blank.
        sheet.info.push_back({version.empty() ? std::string("改訂") : "改訂 " + std::string(version), text(std::move(value))});
    }
}

}  // namespace

SheetRows sheetRows(const Value& document, const Value& templ) {
    SheetRows sheet;
    sheet.title = documentTitle(document, templ);
    const Value& meta = document["doc_meta"];
    // Every doc_meta field with a string key adds a row, even when its value is empty, and the
    // label falls back to the key.
    for (const Value& field : templ["doc_meta_fields"].items()) {
        if (!field["key"].isString()) continue;
        std::string value = fieldText(meta, field["key"].str());
        const bool isDate = field["widget"].isString() && field["widget"].str() == "date";
        sheet.info.push_back({textOr(field["label"], field["key"].str()),
                              isDate ? dateOrText(std::move(value))
                                     : SheetCell{CellKind::Text, std::move(value), std::nullopt, MarkClass::None}});
    }
    issueRows(document, templ, sheet);
    RowWriter writer(templ, sheet);
    writer.header(document);
    for (const Value& group : documentGroups(document)) {
        if (!group.isObject()) continue;
        const std::string name = groupLabel(group, templ);
        // A group's direct items get an empty child label; its children's items get the child's
        // label beside the same group name.
        writer.items(group, name, "");
        for (const Value& child : groupChildren(group))
            if (child.isObject()) writer.items(child, name, groupLabel(child, templ));
    }
    return sheet;
}

}  // namespace quild::interchange
