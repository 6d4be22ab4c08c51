/*
 * Reads one sheet of an xlsx workbook into a SheetTable. readXlsx checks the file's signature and
 * opens the zip package in memory. It parses the workbook and its relationships to find the chosen
 * sheet's part and the shared-strings and styles parts, then streams the sheet part through
 * SheetPart with expat. Each part is parsed by an XmlPart subclass whose callbacks receive local
 * element names, and stop() ends a parse with a message that parsePart returns. After parsing,
 * rows are sorted by number when needed, merged areas are filled in, and formulas saved without
 * results are counted in a warning.
 */
#include "core/interchange/xlsx_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <expat.h>
#include <zip.h>

#include "core/io/read_file.h"

namespace quild::interchange {

namespace {

constexpr std::string_view kOleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// The stream name an encrypted package is stored under, as the compound file's directory spells it
// (UTF-16 LE).
constexpr std::string_view kEncryptedPackageName{
    "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32};
// The small parts (workbook, relationships, styles) are read whole up to this size.
constexpr std::uint64_t kMaxSmallPartBytes = std::uint64_t{16} << 20;
// A sheet part is read as a stream; this bounds the work a package made to unpack forever costs.
constexpr std::uint64_t kMaxSheetPartBytes = std::uint64_t{2} << 30;

std::string notWorkbook(std::string_view why) {
    return "Excel ブック (.xlsx) として読めません: " + std::string(why);
}

// ---- the package ----------------------------------------------------------------------------

struct ZipClose {
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Package = std::unique_ptr<zip_t, ZipClose>;

Result<Package> openPackage(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, libzip does not take the buffer, so the package reads straight from `bytes`,
    // which must outlive it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return Error{notWorkbook("ZIP 形式として開けません。")};
    }
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!z) {
        // When zip_open_from_source fails, the source stays the caller's to free; on success the
        // archive owns it, and zip_discard frees both.
        zip_source_free(source);
        return Error{notWorkbook("ZIP 形式として開けません。")};
    }
    return Package(z);
}

// ---- XML parts ------------------------------------------------------------------------------

// The name without its namespace (expat gives "uri|local").
std::string_view localName(const XML_Char* name) {
    std::string_view full(name);
    // The parser is created with '|' as the separator, so the part after the last bar is the local
    // name; a name without a namespace is returned whole.
    const std::size_t bar = full.rfind('|');
    return bar == std::string_view::npos ? full : full.substr(bar + 1);
}

const char* attribute(const XML_Char** attrs, std::string_view local) {
    // expat passes attributes as a null-terminated list of name and value pairs, hence the step of
    // two; prefixed names such as r:id match by their local part.
    for (std::size_t i = 0; attrs[i]; i += 2)
        if (localName(attrs[i]) == local) return attrs[i + 1];
    return nullptr;
}

// One part's handler; stop() ends the parse with the reason.
class XmlPart {
public:
    virtual ~XmlPart() = default;
    virtual void start(std::string_view name, const XML_Char** attrs) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view) {}

    // Only the first reason is kept; stopping with XML_FALSE makes the pending XML_Parse call
    // fail, and parsePart then returns failure_ in place of expat's own error.
    void stop(std::string reason) {
        if (!failure_) failure_ = std::move(reason);
        if (parser_) XML_StopParser(parser_, XML_FALSE);
    }
    std::optional<std::string> failure_;
    XML_Parser parser_ = nullptr;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    static_cast<XmlPart*>(data)->start(localName(name), attrs);
}
void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<XmlPart*>(data)->end(localName(name)); }
void XMLCALL onText(void* data, const XML_Char* s, int len) {
    static_cast<XmlPart*>(data)->text(std::string_view(s, static_cast<std::size_t>(len)));
}
// The parts of a workbook never declare a document type; one that does is refused before any
// entity could be expanded.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<XmlPart*>(data)->stop("文書型宣言を含む XML です。");
}

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// Streams the part through `handler`, refusing it once more than `limit` bytes came out.
Result<bool> parsePart(zip_t* z, const std::string& name, XmlPart& handler, std::uint64_t limit,
                       std::string_view tooLarge) {
    zip_int64_t index = zip_name_locate(z, name.c_str(), 0);
    if (index < 0) return Error{notWorkbook(name + " がありません。")};
    zip_stat_t st;
    zip_stat_init(&st);
    // The size that the zip directory declares is checked first, so a large part is refused before
    // any inflation; the running total below still bounds a part whose inflated bytes exceed that
    // size.
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > limit)
        return Error{std::string(tooLarge) + "（" + io::sizeText(st.size) + "。読み込めるのは " +
                     io::sizeText(limit) + " までです）"};
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0));
    if (!file) return Error{notWorkbook(name + " を開けません（暗号化または未対応の圧縮形式）。")};
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, '|'));
    if (!parser) throw std::bad_alloc();
    // The handler needs the parser so that stop() can halt it from inside a callback.
    handler.parser_ = parser.get();
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    // Bytes are fed in 64 KiB chunks, so a sheet part is never held whole in memory.
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) return Error{notWorkbook(name + " が壊れています。")};
        total += static_cast<std::uint64_t>(got);
        if (total > limit)
            return Error{std::string(tooLarge) + "（読み込めるのは " + io::sizeText(limit) + " までです）"};
        // zip_fread returns 0 at the end, and that empty read is passed to XML_Parse as the final
        // call, which lets expat report an unclosed document.
        const bool last = got == 0;
        if (XML_Parse(parser.get(), buffer.data(), static_cast<int>(got), last) == XML_STATUS_ERROR) {
            // When a handler stopped the parse, its own reason is reported instead of the abort
            // code expat returns.
            if (handler.failure_) return Error{*handler.failure_};
            return Error{notWorkbook(name + " の " + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                                     " 行目: " + XML_ErrorString(XML_GetErrorCode(parser.get())))};
        }
        if (last) break;
    }
    handler.parser_ = nullptr;
    if (handler.failure_) return Error{*handler.failure_};
    return true;
}

// ---- text of cells --------------------------------------------------------------------------

// Cell text as the documents keep it: the "_xHHHH_" escapes of OOXML strings undone, line breaks
// as "\n".
std::string cellText(std::string_view raw) {
    // Text with neither an underscore nor a carriage return is copied as it is, skipping the scan.
    if (raw.find_first_of("_\r") == std::string_view::npos) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // An escape is exactly "_x", four hex digits and "_": "_x000D_" is a carriage return and
        // "_x0041_" gives "A"; any other underscore stays literal.
        if (c == '_' && i + 6 < raw.size() && raw[i + 1] == 'x' && raw[i + 6] == '_') {
            unsigned code = 0;
            auto [p, ec] = std::from_chars(raw.data() + i + 2, raw.data() + i + 6, code, 16);
            if (ec == std::errc() && p == raw.data() + i + 6) {
                i += 6;
                // A carriage return becomes "\n" unless a line feed follows, so both CRLF and a
                // lone CR give one line break.
                if (code == '\r') {
                    if (!(i + 1 < raw.size() && raw[i + 1] == '\n')) out += '\n';
                } else if (code == '\t' || code == '\n' || code >= 0x20) {
                    if (code < 0x80) out += static_cast<char>(code);
                    else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else if (code < 0xD800 || code > 0xDFFF) {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                }
                continue;
            }
        }
        if (c == '\r') {
            if (!(i + 1 < raw.size() && raw[i + 1] == '\n')) out += '\n';
            continue;
        }
        out += c;
    }
    return out;
}

std::string numberText(double value) {
    char buffer[64];
    // std::to_chars without a format gives the shortest text that reads back to the same double,
    // so 3.0 becomes "3" and 0.1 becomes "0.1".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// ---- workbook, relationships, styles --------------------------------------------------------

struct SheetEntry {
    std::string name;
    std::string relation;
    bool hidden = false;
};

struct WorkbookPart : XmlPart {
    std::vector<SheetEntry> sheets;
    bool from1904 = false;
    void start(std::string_view name, const XML_Char** attrs) override {
        if (name == "sheet") {
            const char* n = attribute(attrs, "name");
            const char* id = attribute(attrs, "id");
            const char* state = attribute(attrs, "state");
            // A sheet with no state, or with "visible", is shown, and any other state counts as
            // hidden; the id is the r:id attribute, matched by its local name.
            sheets.push_back({n ? n : "", id ? id : "", state && std::string_view(state) != "visible"});
        } else if (name == "workbookPr") {
            const char* d = attribute(attrs, "date1904");
            // Both "1" and "true" turn on the 1904 date system; any other value leaves it off.
            from1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        }
    }
    void end(std::string_view) override {}
};

struct Relation {
    std::string id, target, type;
};

struct RelationsPart : XmlPart {
    std::vector<Relation> relations;
    void start(std::string_view name, const XML_Char** attrs) override {
        if (name != "Relationship") return;
        const char* id = attribute(attrs, "Id");
        const char* target = attribute(attrs, "Target");
        const char* type = attribute(attrs, "Type");
        relations.push_back({id ? id : "", target ? target : "", type ? type : ""});
    }
    void end(std::string_view) override {}
};

// A target of the workbook's relationships as a name in the package ("worksheets/sheet1.xml" is
// beside the workbook, "/xl/..." from the package root, "../" a step up).
std::string partName(std::string_view target) {
    std::vector<std::string_view> steps;
    if (!target.starts_with("/")) steps.push_back("xl");
    while (!target.empty()) {
        const std::size_t slash = target.find('/');
        std::string_view step = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        // Worked: "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "/xl/styles.xml" gives
        // "xl/styles.xml", and "../docProps/x.xml" gives "docProps/x.xml"; a ".." at the root is
        // ignored, so a name never climbs above the package.
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
    }
    std::string name;
    for (std::string_view step : steps) name += (name.empty() ? "" : "/") + std::string(step);
    return name;
}

bool isBuiltInDateFormat(long id) {
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

struct StylesPart : XmlPart {
    std::vector<std::pair<long, std::string>> customFormats;
    std::vector<long> cellFormats;  // the number format of each cell style, by index
    // This is a counter rather than a flag, so only xf elements inside cellXfs are recorded, not
    // those under cellStyleXfs; each xf's position is the index that a cell's s attribute names.
    int inCellXfs = 0;
    void start(std::string_view name, const XML_Char** attrs) override {
        if (name == "numFmt") {
            const char* id = attribute(attrs, "numFmtId");
            const char* code = attribute(attrs, "formatCode");
            if (id) customFormats.push_back({std::strtol(id, nullptr, 10), code ? code : ""});
        } else if (name == "cellXfs") {
            ++inCellXfs;
        } else if (name == "xf" && inCellXfs) {
            const char* id = attribute(attrs, "numFmtId");
            // An xf without numFmtId gets format 0, which isBuiltInDateFormat does not count as a
            // date.
            cellFormats.push_back(id ? std::strtol(id, nullptr, 10) : 0);
        }
    }
    void end(std::string_view name) override {
        if (name == "cellXfs") --inCellXfs;
    }
    std::vector<bool> dateStyles() const {
        std::vector<bool> out;
        out.reserve(cellFormats.size());
        for (long id : cellFormats) {
            // A custom format with the same id overrides the built-in ranges and decides by its
            // own code; when several share an id, the last one wins.
            bool date = isBuiltInDateFormat(id);
            for (const auto& [customId, code] : customFormats)
                if (customId == id) date = isDateFormatCode(code);
            out.push_back(date);
        }
        return out;
    }
};

// ---- shared strings -------------------------------------------------------------------------

// The strings one after another in one buffer: a part of many short strings costs its text and
// four bytes each.
struct SharedStringsPart : XmlPart {
    std::string pool;
    // ends[i] is the end offset of string i in pool, so string i spans ends[i-1] to ends[i]; for
    // "ab" and "c", pool is "abc", ends is {2, 3}, and at(1) is "c".
    std::vector<std::uint32_t> ends;
    std::string current;
    int inItem = 0, inPhonetic = 0, inText = 0;
    void start(std::string_view name, const XML_Char**) override {
        if (name == "si") {
            ++inItem;
            current.clear();
        } else if (name == "rPh") ++inPhonetic;
        else if (name == "t" && inItem && !inPhonetic) ++inText;
    }
    void end(std::string_view name) override {
        if (name == "si" && inItem) {
            --inItem;
            // Escapes and line breaks are normalized once here, so sheet cells copy the string
            // without further work.
            pool += cellText(current);
            ends.push_back(static_cast<std::uint32_t>(pool.size()));
        } else if (name == "rPh" && inPhonetic) --inPhonetic;
        else if (name == "t" && inText) --inText;
    }
    void text(std::string_view s) override {
        if (inText) current.append(s);
    }
    // An index past the table gives nothing, and cellValue then treats the cell as empty.
    std::optional<std::string_view> at(std::size_t index) const {
        if (index >= ends.size()) return std::nullopt;
        const std::size_t begin = index == 0 ? 0 : ends[index - 1];
        return std::string_view(pool).substr(begin, ends[index] - begin);
    }
};

// ---- the sheet ------------------------------------------------------------------------------

struct CellRef {
    std::uint32_t row = 0, column = 0;
};

// "B3" → column 1, row 3; nothing for a reference outside the sheet.
std::optional<CellRef> parseCellRef(std::string_view ref) {
    std::size_t i = 0;
    std::uint32_t column = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        // Four or more letters are refused before the column can overflow; of the three-letter
        // names, "XFD" (16384 counted from 1) is the largest that passes the check below.
        if (i == 3) return std::nullopt;
        column = column * 26 + static_cast<std::uint32_t>(ref[i] - 'A' + 1);
    }
    std::uint32_t row = 0;
    auto [p, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
    // Lower-case letters, a missing row or row 0 give nothing; "AA10" gives column 26, row 10.
    if (i == 0 || ec != std::errc() || p != ref.data() + ref.size() || row == 0) return std::nullopt;
    if (column > kMaxSheetColumns) return std::nullopt;
    return CellRef{row, column - 1};
}

struct MergedArea {
    CellRef first, last;
};

std::string tooManyRows() {
    return "行が多すぎます: 取り込めるのは内容のある行 " + std::to_string(kMaxSheetRows) +
           " 行までです。ファイルを分けて取り込んでください。";
}

std::string tooMuchText() {
    return "セルの文字が多すぎます: 1 回に取り込めるのは " + io::sizeText(kMaxCellTextBytes) + " までです。";
}

struct SheetPart : XmlPart {
    SheetTable& table;
    const SharedStringsPart& strings;
    const std::vector<bool>& dateStyles;
    bool from1904;
    std::vector<MergedArea> merged;
    std::uint64_t textBytes = 0;
    std::size_t uncachedFormulas = 0;
    std::string firstUncached;

    ReadRow row;
    // Rows and cells may omit their r attribute; these hold the position that follows the previous
    // row or cell.
    std::uint32_t nextRow = 1, nextColumn = 0;
    bool inRow = false, inCell = false, hasFormula = false, hasValue = false;
    // collecting counts an open v element, or an open t element of an inline string outside
    // phonetic runs; text is kept only while it is positive.
    int inInline = 0, inPhonetic = 0, collecting = 0;
    std::string type, value, cellName;
    std::size_t style = 0;
    std::optional<std::uint32_t> column;

    SheetPart(SheetTable& t, const SharedStringsPart& s, const std::vector<bool>& d, bool f1904)
        : table(t), strings(s), dateStyles(d), from1904(f1904) {}

    void start(std::string_view name, const XML_Char** attrs) override {
        if (name == "row") startRow(attrs);
        else if (name == "c" && inRow) startCell(attrs);
        else if (!inCell) {
            if (name == "mergeCell") addMerged(attribute(attrs, "ref"));
        } else if (name == "v") {
            ++collecting;
            hasValue = true;
        } else if (name == "f") hasFormula = true;
        else if (name == "is") ++inInline;
        else if (name == "rPh") ++inPhonetic;
        else if (name == "t" && inInline && !inPhonetic) ++collecting;
    }
    void end(std::string_view name) override {
        if (name == "row" && inRow) endRow();
        else if (name == "c" && inCell) endCell();
        else if ((name == "v" || name == "t") && collecting) --collecting;
        else if (name == "is" && inInline) --inInline;
        else if (name == "rPh" && inPhonetic) --inPhonetic;
    }
    void text(std::string_view s) override {
        if (collecting && !inPhonetic) value.append(s);
    }

    void startRow(const XML_Char** attrs) {
        inRow = true;
        row = ReadRow{};
        std::uint32_t number = nextRow;
        if (const char* r = attribute(attrs, "r")) {
            std::uint64_t parsed = 0;
            auto [p, ec] = std::from_chars(r, r + std::strlen(r), parsed);
            // An r that is missing, zero or not a number keeps the running number, so such a row
            // follows the previous one.
            if (ec == std::errc() && parsed > 0 && parsed <= 0xFFFFFFFFu) number = static_cast<std::uint32_t>(parsed);
        }
        row.number = number;
        nextRow = number + 1;
        nextColumn = 0;
    }
    void startCell(const XML_Char** attrs) {
        inCell = true;
        hasFormula = hasValue = false;
        value.clear();
        const char* t = attribute(attrs, "t");
        type = t ? t : "n";
        const char* s = attribute(attrs, "s");
        style = s ? std::strtoul(s, nullptr, 10) : 0;
        column = nextColumn;
        const char* r = attribute(attrs, "r");
        cellName = r ? r : "";
        if (r) {
            // A cell with an unreadable r has no column, so it is dropped and nextColumn stays
            // where it was.
            auto ref = parseCellRef(r);
            column = ref ? std::optional<std::uint32_t>(ref->column) : std::nullopt;
        }
        if (column) nextColumn = *column + 1;
    }
    void endCell() {
        inCell = false;
        // A formula saved without its result (as some programs write them) has nothing to take.
        if (hasFormula && (!hasValue || (value.empty() && type != "str"))) {
            if (uncachedFormulas++ == 0) firstUncached = cellName.empty() ? columnName(column.value_or(0)) + std::to_string(row.number) : cellName;
            return;
        }
        std::string text = cellValue();
        // Empty values, cells without a column and columns past XFD are dropped.
        if (text.empty() || !column || *column >= kMaxSheetColumns) return;
        // A column already filled in this row (a repeated reference) keeps its first value.
        if (!row.cells.empty() && row.cells.back().column >= *column) return;
        // textBytes sums the text of every kept cell, plus what fillMergedAreas adds, against
        // kMaxCellTextBytes.
        textBytes += text.size();
        if (textBytes > kMaxCellTextBytes) return stop(tooMuchText());
        row.cells.push_back({*column, std::move(text)});
    }
    std::string cellValue() const {
        if (type == "s") {
            std::size_t index = 0;
            // A shared-string index that does not parse or is out of range yields an empty string,
            // so the cell is dropped.
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
            auto shared = ec == std::errc() ? strings.at(index) : std::nullopt;
            return shared ? std::string(*shared) : std::string();
        }
        if (type == "inlineStr" || type == "str" || type == "e") return cellText(value);
        // Booleans become TRUE or FALSE; any other boolean text is kept as written.
        if (type == "b") return value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
        // A date cell keeps only its first ten characters, so "2024-04-01T09:00:00" gives
        // "2024-04-01".
        if (type == "d") return value.size() >= 10 ? value.substr(0, 10) : value;
        double number = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc()) return cellText(value);
        // Only numbers whose style index carries a date flag become dates, e.g. 45383.75 gives
        // "2024-04-01"; a serial that serialDate refuses falls back to the number text.
        if (style < dateStyles.size() && dateStyles[style])
            if (auto date = serialDate(number, from1904)) return *date;
        return numberText(number);
    }
    void endRow() {
        inRow = false;
        if (row.cells.empty()) return;
        table.rows.push_back(std::move(row));
        // The row is added before the check, so stop fires on the row that goes past
        // kMaxSheetRows.
        if (table.rows.size() > kMaxSheetRows) stop(tooManyRows());
    }
    void addMerged(const char* ref) {
        if (!ref) return;
        std::string_view text(ref);
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return;
        auto first = parseCellRef(text.substr(0, colon));
        auto last = parseCellRef(text.substr(colon + 1));
        // A reference without a colon, with an unreadable end, or whose end lies above or left of
        // its start is ignored; a single-cell area such as "A1:A1" is kept.
        if (!first || !last || last->row < first->row || last->column < first->column) return;
        merged.push_back({*first, *last});
    }
};

// Every cell of a merged area holds the value of its first cell, in the rows that hold anything:
// a category written once beside several items belongs to each of them. An area never reaches
// past the last column in use, so a merge over whole rows costs no more than the cells there are.
Result<bool> fillMergedAreas(SheetTable& table, const std::vector<MergedArea>& areas, std::uint64_t& textBytes) {
    // lastColumn is the rightmost column any row uses; it is 0 for a table with no cells, which
    // then limits every area to column A.
    std::uint32_t lastColumn = 0;
    for (const ReadRow& row : table.rows)
        if (!row.cells.empty()) lastColumn = std::max(lastColumn, row.cells.back().column);
    auto byNumber = [](const ReadRow& row, std::uint32_t number) { return row.number < number; };
    for (const MergedArea& area : areas) {
        // This lower_bound needs rows sorted by number, which readXlsx ensures before the call.
        auto top = std::lower_bound(table.rows.begin(), table.rows.end(), area.first.row, byNumber);
        // An area whose top-left row or cell holds nothing fills nothing.
        if (top == table.rows.end() || top->number != area.first.row) continue;
        auto firstCell = std::find_if(top->cells.begin(), top->cells.end(),
                                      [&](const ReadCell& c) { return c.column == area.first.column; });
        if (firstCell == top->cells.end()) continue;
        const std::string value = firstCell->text;
        const std::uint32_t right = std::min(area.last.column, lastColumn);
        // Only rows that already exist are filled, so empty rows inside an area stay absent.
        for (auto row = top; row != table.rows.end() && row->number <= area.last.row; ++row) {
            for (std::uint32_t column = area.first.column; column <= right; ++column) {
                auto at = std::lower_bound(row->cells.begin(), row->cells.end(), column,
                                           [](const ReadCell& c, std::uint32_t col) { return c.column < col; });
                if (at != row->cells.end() && at->column == column) continue;
                // Each inserted cell also counts its own size, so a merge across many cells is
                // bounded even when the value is short.
                textBytes += value.size() + sizeof(ReadCell);
                if (textBytes > kMaxCellTextBytes) return Error{tooMuchText()};
                row->cells.insert(at, ReadCell{column, value});
            }
        }
    }
    return true;
}

template <class Part>
Result<Part> readSmallPart(zip_t* z, const std::string& name, Part part) {
    auto parsed = parsePart(z, name, part, kMaxSmallPartBytes, notWorkbook(name + " が大きすぎます"));
    if (!parsed) return parsed.error();
    return part;
}

std::string sheetList(const std::vector<SheetEntry>& sheets) {
    std::string list;
    for (const SheetEntry& s : sheets) list += (list.empty() ? "" : "、") + s.name;
    return list;
}

}  // namespace

WorkbookKind workbookKind(std::string_view bytes) {
    // Either zip start counts as a package. A compound file counts as encrypted when the stream
    // name appears anywhere in its bytes, and as a legacy workbook otherwise.
    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) return WorkbookKind::Package;
    if (bytes.starts_with(kOleSignature))
        return bytes.find(kEncryptedPackageName) != std::string_view::npos ? WorkbookKind::Encrypted
                                                                           : WorkbookKind::Legacy;
    return WorkbookKind::Other;
}

std::optional<std::string> serialDate(double serial, bool from1904) {
    // Non-finite values, serials below 1 and large serials are refused; floor drops the fraction,
    // so the time of day is lost.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466) return std::nullopt;
    long long days = static_cast<long long>(std::floor(serial));
    // Days from 1970-01-01. The 1900 system counts a 29 February 1900 that never was (serial 60);
    // the serials before it start one day later.
    if (from1904) days += 1462 - 25569;
    else if (days >= 61) days -= 25569;
    else if (days == 60) return std::string("1900-02-29");
    else days -= 25568;
    // Days to the civil date (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2);
    // Years past 9999 give nothing, matching the four digits the format writes.
    if (y > 9999) return std::nullopt;
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", y, m, d);
    return std::string(text);
}

bool isDateFormatCode(std::string_view code) {
    // Only the first section (positive numbers) decides; quoted text, escaped characters and
    // bracketed parts ([Red], [$-411], [h]) are not date parts.
    bool inQuote = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            // Inside quotes every character is literal until the closing quote.
            inQuote = c != '"';
            continue;
        }
        if (c == '"') inQuote = true;
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (c == '[') {
            const std::size_t close = code.find(']', i);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == ';') return false;
        else if (c == 'G' || c == 'g') {
            // The word General is skipped whole so that its 'e' is not read as a date part.
            if (code.substr(i).starts_with("General") || code.substr(i).starts_with("general")) i += 6;
            else return true;  // the Japanese era
        } else if (c == 'y' || c == 'Y' || c == 'd' || c == 'D' || c == 'e' || c == 'E') return true;
    }
    return false;
}

Result<SheetTable> readXlsx(std::string_view bytes, const std::optional<std::string>& sheetName) {
    switch (workbookKind(bytes)) {
    case WorkbookKind::Package: break;
    case WorkbookKind::Encrypted:
        return Error{"パスワードで保護された Excel ブックは読み込めません。Excel でパスワードを解除して保存し直してから取り込んでください。"};
    case WorkbookKind::Legacy:
        return Error{"Excel 97-2003 形式 (.xls) のブックは読み込めません。Excel で「Excel ブック (*.xlsx)」として保存し直してから取り込んでください。"};
    case WorkbookKind::Other: return Error{notWorkbook("ZIP 形式のファイルではありません。")};
    }
    auto package = openPackage(bytes);
    if (!package) return package.error();
    zip_t* z = package->get();

    auto workbook = readSmallPart(z, "xl/workbook.xml", WorkbookPart{});
    if (!workbook) return workbook.error();
    if (workbook->sheets.empty()) return Error{notWorkbook("シートがありません。")};
    auto relations = readSmallPart(z, "xl/_rels/workbook.xml.rels", RelationsPart{});
    if (!relations) return relations.error();

    const SheetEntry* sheet = nullptr;
    for (const SheetEntry& s : workbook->sheets) {
        // With a name, this is the first sheet of exactly that name; without one, the first sheet
        // that is not hidden.
        if (sheetName ? s.name == *sheetName : !s.hidden) {
            sheet = &s;
            break;
        }
    }
    if (!sheet && sheetName)
        return Error{"シート「" + *sheetName + "」がありません（ブックのシート: " + sheetList(workbook->sheets) + "）。"};
    // When every sheet is hidden and no name was given, the first sheet is read anyway.
    if (!sheet) sheet = &workbook->sheets.front();

    std::string sheetPart, stringsPart, stylesPart;
    for (const Relation& r : relations->relations) {
        // The sheet's relation matches by id, while the shared-strings and styles parts are found
        // by the end of their relation type; a later match replaces an earlier one.
        if (r.id == sheet->relation) sheetPart = partName(r.target);
        if (r.type.ends_with("/sharedStrings")) stringsPart = partName(r.target);
        if (r.type.ends_with("/styles")) stylesPart = partName(r.target);
    }
    if (sheetPart.empty()) return Error{notWorkbook("シート「" + sheet->name + "」の部品が見つかりません。")};

    std::vector<bool> dateStyles;
    if (!stylesPart.empty()) {
        auto styles = readSmallPart(z, stylesPart, StylesPart{});
        if (!styles) return styles.error();
        dateStyles = styles->dateStyles();
    }
    SharedStringsPart strings;
    // Without a shared-strings part, every "s" cell has no string and is dropped.
    if (!stringsPart.empty()) {
        auto parsed = parsePart(z, stringsPart, strings, kMaxSharedStringsBytes,
                                "共有文字列の部品 (" + stringsPart + ") が大きすぎます");
        if (!parsed) return parsed.error();
        // current held only the last string's raw text; assigning a fresh string releases its
        // buffer.
        strings.current = std::string();
    }

    SheetTable table;
    table.name = sheet->name;
    // part keeps references to table, strings and dateStyles, all of which live until the parse
    // below ends.
    SheetPart part(table, strings, dateStyles, workbook->from1904);
    auto parsed = parsePart(z, sheetPart, part, kMaxSheetPartBytes,
                            "シート「" + sheet->name + "」が大きすぎます");
    if (!parsed) return parsed.error();
    // Rows may arrive in any order of their r numbers; sorting is skipped when they are already
    // ordered, and stable_sort keeps rows with the same number in file order.
    if (!std::is_sorted(table.rows.begin(), table.rows.end(),
                        [](const ReadRow& a, const ReadRow& b) { return a.number < b.number; }))
        std::stable_sort(table.rows.begin(), table.rows.end(),
                         [](const ReadRow& a, const ReadRow& b) { return a.number < b.number; });
    // Merged areas are filled only after sorting, because fillMergedAreas searches rows by number.
    auto filled = fillMergedAreas(table, part.merged, part.textBytes);
    if (!filled) return filled.error();
    // Uncached formulas do not fail the import; they are reported once, with their count and the
    // first cell.
    if (part.uncachedFormulas > 0)
        table.warnings.push_back("計算結果が保存されていない数式のセルが " + std::to_string(part.uncachedFormulas) +
                                 " 個あります（最初は " + part.firstUncached +
                                 "）。空欄として取り込みました。Excel で開いて保存し直すと結果を取り込めます。");
    return table;
}

}  // namespace quild::interchange
