#include "export/docx/document_body.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "export/docx/caption_fields.h"
#include "export/docx/column_widths.h"
#include "export/docx/cover_page.h"
#include "export/docx/formal_look.h"
#include "export/docx/image_data.h"
#include "export/docx/page_header.h"
#include "export/docx/row_split.h"
#include "export/docx/table_plan.h"
#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

// A value of a record the template does not describe (device data, work information) as text:
// scalars as they are, lists one entry a line, a nested record one "key：value" a line, and
// anything deeper as JSON, so that nothing the file holds is left out.
std::string displayText(const Value& v) {
    std::string scratch;
    if (!v.isArray() && !v.isObject()) return std::string(textOf(v, scratch));
    std::string out;
    auto line = [&](std::string_view text) {
        if (!out.empty()) out += '\n';
        out += text;
    };
    auto scalarOrJson = [&](const Value& x) {
        return x.isArray() || x.isObject() ? json::compactSortedText(x) : std::string(textOf(x, scratch));
    };
    if (v.isArray())
        for (const Value& x : v.items()) line(scalarOrJson(x));
    else
        for (const json::Member& m : v.members()) line(std::string(m.key.str()) + "：" + scalarOrJson(m.value));
    return out;
}

// A grid table's column.
struct GridColumn {
    std::string caption;
    double widthCm = 3.0;
    long minimum = 0;  // twips
    Align align = Align::Left;
};

struct Grid {
    std::vector<GridColumn> columns;
    // As wide as the text area; otherwise the columns' own widths, narrowed only to fit the page.
    bool fillWidth = true;
    std::string_view jc = "left";
    std::string_view headerFill = kLabelFill;
    // The column that tells the rows apart: repeated in every stacked table, and leading the
    // continuation of a row cut between pages ("1-6（続き）").
    std::size_t keyColumn = 0;
    // What the reader calls the table; the stacked tables after the first are headed with it and
    // "（続き）". None: they follow without a heading.
    std::string name;
};

// The text of one cell; `scratch` may hold it.
using CellText = std::function<std::string_view(std::size_t row, std::size_t column, std::string& scratch)>;

struct Heading {
    int level;  // 1 group, 2 child group
    std::string text;
    std::string bookmark;
};

struct Placed {
    std::size_t media;
    long cx, cy;  // EMU
};

class BodyWriter {
public:
    explicit BodyWriter(const ExportSettings& settings)
        : s_(settings), doc_(*settings.document), templ_(*settings.templ) {
        for (const Column& c : s_.columns) itemGrid_.columns.push_back({c.caption, c.weight, c.minimum, c.align});
        for (std::size_t i = 0; i < s_.columns.size(); ++i)
            if (isNumberColumn(s_.columns[i])) itemGrid_.keyColumn = i;
    }

    DocumentBody write() {
        collectHeadings();
        if (s_.issue.figureList) collectCaptions();
        writeBody();
        DocumentBody body;
        chunks_.push_back(std::move(out_));
        if (s_.issue.formal) useFormalFonts(chunks_);
        body.pieces = std::move(chunks_);
        body.media = std::move(media_);
        body.warnings = std::move(warnings_);
        return body;
    }

private:
    // ---- headings ----

    // Group headings carry the number the editor shows (the category number, or the position
    // where none is stored; none for a group without numbering) when the heading format has a
    // place for it. "{cat_prefix}" becomes that number and a full-width space, the usual spacing
    // between a heading number and its words in Japanese documents ("■  1　機能要件").
    std::string groupHeadingText(const Value& group, std::size_t gi) const {
        const std::optional<std::string> number =
            s_.numberedHeadings ? quild::groupNumber(group, gi) : std::nullopt;
        std::string name(trimEnd(textCopy(group[s_.nameKey])));
        if (isBlank(name)) name = "（名称未設定）";
        std::string text = s_.headingFormat;
        text = replaceAll(std::move(text), "{cat_prefix}",
                          number && !number->empty() ? *number + std::string(kFullWidthSpace) : std::string());
        text = replaceAll(std::move(text), "{name}", name);
        return std::string(trimEnd(text));
    }

    // Child groups carry the editor's chip, the group number, the separator and their own
    // number ("1-2　帳票"), when the group headings are numbered.
    std::string childHeadingText(const std::optional<std::string>& chip, const Value& child) const {
        const std::string name = std::string(trimEnd(textCopy(child[s_.nameKey])));
        if (!s_.numberedHeadings || !chip || chip->empty()) return name.empty() ? "（名称未設定）" : name;
        return name.empty() ? *chip : *chip + std::string(kFullWidthSpace) + name;
    }

    // The chips of a group's child groups by child index, as the document column shows them.
    std::vector<std::optional<std::string>> childChips(std::size_t gi) const {
        std::vector<std::optional<std::string>> chips(groupChildren(documentGroups(doc_)[gi]).size());
        for (const ItemSegment& segment : itemSegments(doc_, templ_, gi))
            if (segment.ci) chips[*segment.ci] = segment.chip;
        return chips;
    }

    // Entries of the tree that are not records (a hand-edited file may hold anything) are left out,
    // the same way in every pass.
    static std::vector<const Value*> records(std::span<const Value> values) {
        std::vector<const Value*> out;
        out.reserve(values.size());
        for (const Value& v : values)
            if (v.isObject()) out.push_back(&v);
        return out;
    }

    // Numbers count every entry of the lists, as the editor counts them; entries that are not
    // records are left out of the output.
    void collectHeadings() {
        const auto groups = documentGroups(doc_);
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            if (!groups[gi].isObject()) continue;
            addHeading(1, groupHeadingText(groups[gi], gi));
            const auto children = groupChildren(groups[gi]);
            const auto chips = childChips(gi);
            for (std::size_t ci = 0; ci < children.size(); ++ci)
                if (children[ci].isObject()) addHeading(2, childHeadingText(chips[ci], children[ci]));
        }
    }

    void addHeading(int level, std::string text) {
        char name[24];
        std::snprintf(name, sizeof name, "_Toc%08zu", headings_.size() + 1);
        headings_.push_back({level, std::move(text), name});
    }

    // ---- document.xml ----

    static constexpr std::size_t kChunk = 4u << 20;

    void flushIfLarge() {
        if (out_.size() < kChunk) return;
        chunks_.push_back(std::move(out_));
        out_ = std::string();
        out_.reserve(kChunk + kChunk / 4);
    }

    void run(std::string_view text, bool bold = false) { appendRun(out_, text, bold); }

    void paragraph(std::string_view style, std::string_view text, bool keepNext = false) {
        appendParagraph(out_, style, text, keepNext);
        flushIfLarge();
    }

    void writeBody() {
        out_.reserve(kChunk + kChunk / 4);
        out_ += kXmlDecl;
        out_ +=
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
        writeFrontMatter();
        writeGroups();
        appendSpacer(out_);
        writeSectionProperties();
        out_ += "</w:body></w:document>";
    }

    // Cover (its own section), revision history, the title block, the table of contents and the
    // list of figures. With a cover the title stands there and in the page header, so the page
    // after it opens with the revision history.
    void writeFrontMatter() {
        if (s_.issue.cover) {
            appendCoverPage(out_, s_);
            writeRevisionHistory();
            writeTitleBlock();
        } else {
            writeTitleBlock();
            writeRevisionHistory();
        }
        if (s_.toc) writeTableOfContents();
        if (s_.issue.figureList) appendFigureLists(out_, captions_);
    }

    // 改訂履歴: one row per entry, as the document keeps them; nothing without entries.
    void writeRevisionHistory() {
        const std::vector<RevisionEntry>& entries = s_.issue.revisions;
        if (entries.empty()) return;
        paragraph("ContentsTitle", "改訂履歴", true);
        Grid grid;
        for (const auto& [caption, width, align] : {std::tuple{"版数", 2.0, Align::Center},
                                                    std::tuple{"日付", 3.0, Align::Center},
                                                    std::tuple{"改訂内容", 16.0, Align::Left},
                                                    std::tuple{"作成者", 4.0, Align::Left}}) {
            GridColumn column{caption, width, 0, align};
            column.minimum = lineMinimum(widestLineEm(caption, true), s_.sizes.table);
            grid.columns.push_back(std::move(column));
        }
        grid.columns[1].minimum = std::max(grid.columns[1].minimum, columnWidthFor(textWidthEm(kSampleDate), s_.sizes.table));
        writeGrid(grid, entries.size(), [&](std::size_t r, std::size_t c, std::string& scratch) -> std::string_view {
            const RevisionEntry& e = entries[r];
            const std::string& text = c == 0 ? e.version : c == 1 ? e.date : c == 2 ? e.description : e.author;
            return shown(text, scratch);
        });
        appendSpacer(out_);
    }

    // A value as the look writes it: in the formal look a date "2026-12-01" reads "2026/12/01".
    std::string_view shown(std::string_view text, std::string& scratch) const {
        if (!s_.issue.formal || text.size() != 10) return text;
        scratch = slashedDate(text);
        return scratch;
    }

    // The captions in the order they are written, each with the bookmark the list of figures
    // links to.
    void collectCaptions() {
        std::string scratch;
        auto visit = [&](const Value& container) {
            for (const Value* item : records(groupItems(container))) {
                for (const Value* table : records((*item)["tables"].items()))
                    addCaption("表", (*table)["table_no"], (*table)["table_name"]);
                for (const Value* figure : records((*item)["figures"].items()))
                    addCaption("図", (*figure)["figure_no"], (*figure)["caption"]);
            }
        };
        for (const Value* group : records(documentGroups(doc_))) {
            visit(*group);
            for (const Value* child : records(groupChildren(*group))) visit(*child);
        }
    }

    void addCaption(std::string_view label, const Value& number, const Value& name) {
        char bookmark[24];
        std::snprintf(bookmark, sizeof bookmark, "_TocC%07zu", captions_.size() + 1);
        captions_.push_back({std::string(label), captionText(label, textCopy(number), textCopy(name)), bookmark});
    }

    // The next caption paragraph, bookmarked for the list of figures when there is one.
    void captionParagraph(std::string_view label, const Value& number, const Value& name, bool keepNext) {
        std::string_view bookmark;
        long id = 0;
        if (s_.issue.figureList && nextCaption_ < captions_.size()) {
            bookmark = captions_[nextCaption_].bookmark;
            id = kCaptionBookmarkBase + static_cast<long>(nextCaption_);
            ++nextCaption_;
        }
        appendCaption(out_, label, textCopy(number), textCopy(name), keepNext, bookmark, id);
        flushIfLarge();
    }

    void writeTitleBlock() {
        if (s_.issue.cover) paragraph("BlockTitle", "文書情報", true);
        else paragraph("Title", s_.title);
        std::vector<std::pair<std::string, std::string>> rows;
        std::string scratch;
        for (const Value& f : templ_["doc_meta_fields"].items()) {
            const std::string_view key = f["key"].str();
            std::string label = textCopy(f["label"]);
            if (label.empty()) label = std::string(key);
            std::string value = key.empty() ? std::string() : std::string(textOf(doc_["doc_meta"][key], scratch));
            rows.emplace_back(std::move(label), std::string(shown(value, scratch)));
        }
        // The issue fields the document gives, after the template's own.
        for (const auto& [label, value] : {std::pair<std::string_view, const std::string&>{"文書番号", s_.issue.number},
                                           {"版数", s_.issue.edition},
                                           {"作成者", s_.issue.author},
                                           {"組織名", s_.issue.organisation}})
            if (!isBlank(value) && !templateDeclares(label)) rows.emplace_back(std::string(label), value);
        if (!rows.empty()) labelValueTable(rows);
        writeDevices();
        writeWorkInformation();
    }

    bool templateDeclares(std::string_view key) const {
        for (const Value& f : templ_["doc_meta_fields"].items())
            if (f["key"].str() == key) return true;
        return false;
    }

    // The devices a work procedure is about (対象機器, 対向機器), one row each, with whatever
    // further keys an older file gave them as columns of their own.
    void writeDevices() {
        const auto devices = records(doc_["devices"].items());
        if (devices.empty()) return;
        static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
            {"section_title", "区分"}, {"name", "機器名"}, {"model", "型式"},
            {"serial", "シリアル番号"}, {"software", "ソフトウェア"}};
        std::vector<std::string> keys;
        Grid grid;
        for (const auto& [key, caption] : kKnown) {
            keys.emplace_back(key);
            grid.columns.push_back({std::string(caption), key == "section_title" ? 2.5 : 4.5, 0, Align::Left});
        }
        for (const Value* device : devices)
            for (const json::Member& m : device->members()) {
                const std::string_view key = m.key.str();
                if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
                keys.emplace_back(key);
                grid.columns.push_back({std::string(key), 3.0, 0, Align::Left});
            }
        std::vector<std::vector<std::string>> cells(devices.size());
        for (std::size_t r = 0; r < devices.size(); ++r)
            for (const std::string& key : keys) cells[r].push_back(displayText((*devices[r])[key]));
        for (std::size_t c = 0; c < keys.size(); ++c) {
            double widest = widestLineEm(grid.columns[c].caption, true);
            for (const auto& row : cells) widest = std::max(widest, widestLineEm(row[c]));
            grid.columns[c].minimum = lineMinimum(widest, s_.sizes.table);
        }
        paragraph("BlockTitle", "機器情報", true);
        writeGrid(grid, devices.size(), [&](std::size_t r, std::size_t c, std::string&) -> std::string_view {
            return cells[r][c];
        });
    }

    // Work information a file carries (an older editor's record), as label | value rows.
    void writeWorkInformation() {
        const Value& info = doc_["work_info"];
        std::vector<std::pair<std::string, std::string>> rows;
        if (info.isObject()) {
            for (const json::Member& m : info.members()) rows.emplace_back(std::string(m.key.str()), displayText(m.value));
        } else if (!info.isNull()) {
            rows.emplace_back("作業情報", displayText(info));
        }
        if (rows.empty()) return;
        paragraph("BlockTitle", "作業情報", true);
        labelValueTable(rows);
    }

    // Label | value rows in the width of the text area: the document information, the work
    // information and the short fields of a prose item.
    void labelValueTable(const std::vector<std::pair<std::string, std::string>>& rows) {
        const std::vector<long> widths = {s_.metaLabelWidth, s_.page.textWidth() - s_.metaLabelWidth};
        appendTableOpen(out_, widths, "left");
        for (const auto& [label, value] : rows) {
            const std::string_view texts[] = {label, value};
            const std::vector<RowPiece> pieces = splitRow(texts, widths, s_.sizes.table, s_.page.textHeight());
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                appendRowOpen(out_, pieces[i].keepTogether ? RowKind::KeepTogether : RowKind::Body);
                appendCell(out_, widths[0], i > 0 ? continuedKey(label) : label, Align::Left, "TableLabel", kLabelFill, true);
                appendCell(out_, widths[1], pieces[i].texts[1], Align::Left, "TableText", {}, false);
                out_ += "</w:tr>";
            }
            flushIfLarge();
        }
        appendTableClose(out_);
    }

    // Each column's own width and what its content needs at the document's table size.
    std::vector<TableColumnNeeds> columnNeeds(const Grid& grid) const {
        std::vector<TableColumnNeeds> needs;
        for (const GridColumn& c : grid.columns)
            needs.push_back({static_cast<long>(std::lround(c.widthCm * kTwipsPerCm)), c.minimum});
        return needs;
    }

    std::vector<long> partWidths(const Grid& grid, const std::vector<std::size_t>& part, int halfPoints) const {
        std::vector<double> weights;
        std::vector<long> minimums;
        double natural = 0;
        const std::vector<TableColumnNeeds> needs = columnNeeds(grid);
        for (std::size_t c : part) {
            weights.push_back(grid.columns[c].widthCm);
            minimums.push_back(columnFloor(needs[c], s_.sizes.table, halfPoints));
            natural += grid.columns[c].widthCm * kTwipsPerCm;
        }
        const long page = s_.page.textWidth();
        if (grid.fillWidth) return fitColumnWidths(weights, minimums, page);
        // Tables keep the widths the user gave; only a table wider than the page is narrowed.
        const long width = static_cast<long>(std::lround(natural));
        if (width <= page) return fitWidths(weights, width, std::min(kNarrowestColumn, width / static_cast<long>(part.size())));
        return fitColumnWidths(weights, minimums, page);
    }

    // A table with a header row repeated on every page and `rows` rows, planned to the page (see
    // planTable): at its size or one point smaller, or as several tables one under the other, the
    // later ones headed "（続き）" and each repeating the key column so that every row can still
    // be told apart.
    void writeGrid(const Grid& grid, std::size_t rows, const CellText& cell) {
        const TablePlan plan = planTable(columnNeeds(grid), s_.page.textWidth(), s_.sizes.table, grid.keyColumn);
        const bool smaller = plan.halfPoints != s_.sizes.table;
        for (std::size_t p = 0; p < plan.parts.size(); ++p) {
            const std::vector<std::size_t>& part = plan.parts[p];
            if (p > 0 && grid.name.empty()) appendSpacer(out_);
            if (p > 0 && !grid.name.empty()) paragraph("Caption", continuedKey(grid.name), true);
            const std::vector<long> widths = partWidths(grid, part, plan.halfPoints);
            appendTableOpen(out_, widths, grid.jc);
            appendRowOpen(out_, RowKind::Header);
            std::vector<std::string_view> captions;
            for (std::size_t k = 0; k < part.size(); ++k) {
                captions.push_back(grid.columns[part[k]].caption);
                appendCell(out_, widths[k], captions.back(), Align::Center, smaller ? "TableHeaderSmall" : "TableHeader",
                           grid.headerFill, true);
            }
            out_ += "</w:tr>";
            // A row may be as tall as the page less its repeated header.
            const long body = s_.page.textHeight() - estimatedRowHeight(captions, widths, plan.halfPoints);
            const std::size_t key = static_cast<std::size_t>(
                std::find(part.begin(), part.end(), grid.keyColumn) - part.begin());
            std::vector<std::string> prefixes;
            for (std::size_t k = 0; k < part.size(); ++k)
                prefixes.push_back(cellPrefix(widths[k], grid.columns[part[k]].align,
                                              smaller ? "TableTextSmall" : "TableText", {}, false));
            std::vector<std::string> scratch(part.size());
            std::vector<std::string_view> texts(part.size());
            const double keyEm = key < part.size() ? static_cast<double>(widths[key] - 2 * kCellMarginSide) /
                                                         (plan.halfPoints * 10.0)
                                                   : 0;
            for (std::size_t r = 0; r < rows; ++r) {
                for (std::size_t k = 0; k < part.size(); ++k) texts[k] = cell(r, part[k], scratch[k]);
                const std::vector<RowPiece> pieces = splitRow(texts, widths, plan.halfPoints, body);
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    appendRowOpen(out_, pieces[i].keepTogether ? RowKind::KeepTogether : RowKind::Body);
                    for (std::size_t k = 0; k < part.size(); ++k) {
                        out_ += prefixes[k];
                        appendRun(out_, i > 0 && k == key ? std::string_view(continuedKey(texts[k], keyEm))
                                                          : pieces[i].texts[k]);
                        out_ += kCellClose;
                    }
                    out_ += "</w:tr>";
                }
                flushIfLarge();
            }
            appendTableClose(out_);
        }
    }

    // A contents entry is the heading's number and words: the heading mark "■" is the heading's
    // decoration and, with the spaces after it, stays out of the list.
    static std::string tocEntryText(std::string_view heading) {
        constexpr std::string_view mark = "■";
        if (!heading.starts_with(mark)) return std::string(heading);
        heading.remove_prefix(mark.size());
        while (true) {
            if (heading.starts_with(' ')) heading.remove_prefix(1);
            else if (heading.starts_with(kFullWidthSpace)) heading.remove_prefix(kFullWidthSpace.size());
            else break;
        }
        return std::string(heading);
    }

    // The field result holds the entries, linked to their headings, because not every reader
    // updates fields when it opens a file. Page numbers are left to the refresh that the settings
    // ask Word for (or to LibreOffice's update after the export, where it is installed): the
    // exporter cannot know where pages break, and a guessed number that is wrong misleads more than
    // none.
    void writeTableOfContents() {
        paragraph("ContentsTitle", "目次");
        const std::string rPr = "<w:rPr>" + std::string(kRunFonts) + "</w:rPr>";
        const std::string begin =
            "<w:r>" + rPr + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + rPr +
            "<w:instrText xml:space=\"preserve\"> TOC \\o \"1-2\" \\h \\z \\u </w:instrText></w:r><w:r>" +
            rPr + "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
        const std::string end = "<w:r>" + rPr + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
        if (headings_.empty()) {
            out_ += "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr>";
            out_ += begin;
            out_ += end;
            out_ += "</w:p>";
            return;
        }
        for (std::size_t i = 0; i < headings_.size(); ++i) {
            const Heading& h = headings_[i];
            out_ += "<w:p><w:pPr><w:pStyle w:val=\"TOC";
            appendNumber(out_, h.level);
            out_ += "\"/></w:pPr>";
            if (i == 0) out_ += begin;
            out_ += "<w:hyperlink w:anchor=\"";
            out_ += h.bookmark;
            out_ += "\" w:history=\"1\">";
            run(tocEntryText(h.text));
            out_ += "</w:hyperlink>";
            if (i + 1 == headings_.size()) out_ += end;
            out_ += "</w:p>";
        }
    }

    void writeGroups() {
        std::size_t written = 0;
        for (const Value* group : records(documentGroups(doc_))) {
            const GroupColour& colour = s_.palette[written % s_.palette.size()];
            // With a table of contents the body starts on a page of its own.
            headingParagraph(1, colour, written == 0 && s_.toc);
            ++written;
            writeGroupInfo(*group);
            writeItems(*group, nullptr, colour);
            for (const Value* child : records(groupChildren(*group))) {
                headingParagraph(2, colour, false);
                writeGroupInfo(*child);
                writeItems(*group, child, colour);
            }
        }
    }

    void headingParagraph(int level, const GroupColour& colour, bool newPage) {
        const Heading& h = headings_[nextHeading_];
        const int id = static_cast<int>(++nextHeading_);
        out_ += "<w:p><w:pPr><w:pStyle w:val=\"";
        out_ += level == 1 ? (s_.outline ? "Heading1" : "GroupHeading")
                           : (s_.outline ? "Heading2" : "SubgroupHeading");
        out_ += "\"/>";
        if (newPage) out_ += "<w:pageBreakBefore/>";
        if (s_.issue.formal) {
            // No colour: a plain rule under a group heading, nothing under a child group's.
            if (level == 1) out_ += "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"2\" w:color=\"404040\"/></w:pBdr>";
        } else if (level == 1) {
            // A bar in the accent tone at the left, the palette colour behind the words.
            out_ += "<w:pBdr><w:left w:val=\"single\" w:sz=\"36\" w:space=\"6\" w:color=\"";
            out_ += colour.accent;
            out_ += "\"/></w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
            out_ += colour.fill;
            // Indented by the bar and its gap, so the bar lines up with the tables' left edge.
            out_ += "\"/><w:ind w:left=\"250\"/>";
        } else {
            out_ += "<w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"6\" w:color=\"";
            out_ += colour.accent;
            out_ += "\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"2\" w:color=\"";
            out_ += colour.accent;
            out_ += "\"/></w:pBdr><w:ind w:left=\"200\"/>";
        }
        out_ += "</w:pPr>";
        if (s_.toc) {
            out_ += "<w:bookmarkStart w:id=\"";
            appendNumber(out_, id);
            out_ += "\" w:name=\"";
            out_ += h.bookmark;
            out_ += "\"/>";
        }
        run(h.text);
        if (s_.toc) {
            out_ += "<w:bookmarkEnd w:id=\"";
            appendNumber(out_, id);
            out_ += "\"/>";
        }
        out_ += "</w:p>";
    }

    // The group's information fields ("概要") as short paragraphs under its heading. With a single
    // field its label adds nothing; with several each value is led by its label.
    void writeGroupInfo(const Value& group) {
        const auto fields = templ_["group_meta_fields"].items();
        std::string scratch;
        for (const Value& f : fields) {
            const std::string_view key = f["key"].str();
            if (key.empty()) continue;
            const std::string_view value = textOf(group["group_meta"][key], scratch);
            if (isBlank(value)) continue;
            out_ += "<w:p><w:pPr><w:pStyle w:val=\"GroupInfo\"/></w:pPr>";
            if (fields.size() > 1) {
                std::string label = textCopy(f["label"]);
                if (label.empty()) label = std::string(key);
                run(label + "：", true);
            }
            run(value);
            out_ += "</w:p>";
        }
    }

    static bool hasAttachments(const Value& item) {
        for (std::string_view key : {"tables", "figures"})
            for (const Value& v : item[key].items())
                if (v.isObject()) return true;
        return false;
    }

    // The item number as the editor shows it: "—" in a container without numbering, whatever
    // number an item kept from before.
    static bool isNumberColumn(const Column& c) { return c.key == "no" && !c.extra; }

    // One table per group (and child group), a header row repeated on every page and one row per
    // item. An item with tables or figures closes the table; they follow right under its row and
    // the table then resumes with its header.
    void writeItems(const Value& group, const Value* child, const GroupColour& colour) {
        const auto items = records(groupItems(child ? *child : group));
        if (items.empty()) return;
        if (s_.prose) {
            for (const Value* item : items) writeProseItem(group, child, *item);
            return;
        }
        // The formal look shades every header row in one light grey.
        itemGrid_.headerFill = s_.issue.formal ? kLabelFill : std::string_view(colour.fill);
        itemGrid_.name = nextHeading_ > 0 ? headings_[nextHeading_ - 1].text : std::string();
        std::size_t start = 0;
        auto rows = [&](std::size_t end) {
            if (itemGrid_.columns.empty() || end == start) return;
            const std::span<const Value* const> run(items.data() + start, end - start);
            writeGrid(itemGrid_, run.size(), [&](std::size_t r, std::size_t c, std::string& scratch) -> std::string_view {
                const Column& column = s_.columns[c];
                if (isNumberColumn(column)) return scratch = itemNoDisplay(group, child, *run[r]);
                return shown(textOf(cellValue(*run[r], column), scratch), scratch);
            });
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!hasAttachments(*items[i])) continue;
            rows(i + 1);
            start = i + 1;
            writeAttachments(*items[i]);
        }
        if (start < items.size() && !itemGrid_.columns.empty()) {
            rows(items.size());
            appendSpacer(out_);
        }
    }

    // Prose layout: a heading of number and name, the remaining short fields as a label | value
    // table, then the running-text fields as paragraphs. The first of those is the item's body
    // and stands without a label, as the layout choice promises; any further one (a rationale, a
    // note) is led by its label so the reader can tell them apart.
    void writeProseItem(const Value& group, const Value* child, const Value& item) {
        const std::vector<Column>& columns = s_.columns;
        std::string scratch;
        // A heading leaves the number out where the editor shows none.
        std::string heading = itemNoDisplay(group, child, item);
        if (heading == "—") heading.clear();
        heading = std::string(trimEnd(heading));
        if (s_.nameColumn < columns.size()) {
            const std::string name(trimEnd(textOf(cellValue(item, columns[s_.nameColumn]), scratch)));
            if (!name.empty()) heading += (heading.empty() ? "" : std::string(kFullWidthSpace)) + name;
        }
        if (isBlank(heading)) heading = "（名称未設定）";
        paragraph(s_.outline ? "Heading3" : "ItemHeading", heading);

        std::vector<std::pair<std::string, std::string>> rows;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!columns[i].prose && i != s_.nameColumn && !isNumberColumn(columns[i]))
                rows.emplace_back(columns[i].caption, std::string(shown(textOf(cellValue(item, columns[i]), scratch), scratch)));
        if (!rows.empty()) {
            labelValueTable(rows);
            appendSpacer(out_);
        }

        bool firstProse = true;
        for (const Column& c : columns) {
            if (!c.prose) continue;
            const bool lead = !firstProse;
            firstProse = false;
            const std::string_view text = textOf(cellValue(item, c), scratch);
            if (isBlank(text)) continue;
            if (lead) paragraph("ProseLead", c.caption);
            proseParagraphs(text);
        }
        if (hasAttachments(item)) writeAttachments(item);
    }

    // One paragraph per line, so that Japanese justification works line by line; blank lines at
    // either end are dropped, blank lines inside are kept.
    void proseParagraphs(std::string_view text) {
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
            lines.push_back(text.substr(start, i - start));
            if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        std::size_t first = 0, last = lines.size();
        while (first < last && isBlank(lines[first])) ++first;
        while (last > first && isBlank(lines[last - 1])) --last;
        for (std::size_t i = first; i < last; ++i) paragraph("ItemBody", lines[i]);
    }

    void writeAttachments(const Value& item) {
        for (const Value* table : records(item["tables"].items())) writeItemTable(*table);
        for (const Value* figure : records(item["figures"].items())) writeFigure(*figure);
    }

    // Captions above tables and below figures, centred, as Japanese reports set them.
    void writeItemTable(const Value& table) {
        const auto columns = table["columns"].items();
        const auto rows = table["rows"].items();
        std::size_t count = columns.size();
        for (const Value& row : rows) count = std::max(count, row.size());
        captionParagraph("表", table["table_no"], table["table_name"], true);
        if (count == 0) {
            paragraph("Notice", "（表の内容がありません）");
            return;
        }
        // Cells beyond the declared columns are kept in columns of their own rather than lost.
        Grid grid;
        grid.fillWidth = false;
        grid.jc = "center";
        grid.name = captionText("表", textCopy(table["table_no"]), textCopy(table["table_name"]));
        std::string scratch;
        for (std::size_t i = 0; i < count; ++i) {
            const Value& c = i < columns.size() ? columns[i] : Value();
            GridColumn column{std::string(textOf(c["label"], scratch)),
                              std::min(positiveNumber(c["width_cm"], 3.0), 100.0), 0, alignOf(c["align"])};
            // Used only where the table has to be narrowed to the page: the caption, and a column
            // of dates or of short names, stay whole.
            KeptValues kept;
            for (const Value& row : rows)
                if (i < row.size()) kept.add(textOf(row.items()[i], scratch));
            column.minimum = std::max(lineMinimum(widestLineEm(column.caption, true), s_.sizes.table),
                                      kept.minimum(s_.sizes.table));
            grid.columns.push_back(std::move(column));
        }
        writeGrid(grid, rows.size(), [&](std::size_t r, std::size_t c, std::string& cellScratch) -> std::string_view {
            const auto cells = rows[r].items();
            return c < cells.size() ? shown(textOf(cells[c], cellScratch), cellScratch) : std::string_view();
        });
        appendSpacer(out_);
    }

    void writeFigure(const Value& figure) {
        const std::optional<Placed> placed = placeImage(figure);
        if (!placed) {
            paragraph("Notice", "［図を表示できません（画像データが読み取れません）］", true);
            captionParagraph("図", figure["figure_no"], figure["caption"], false);
            warnings_.push_back(unreadableFigureWarning(figure));
            return;
        }
        std::string alt = textCopy(figure["alt"]);
        if (isBlank(alt)) alt = textCopy(figure["caption"]);
        const int id = nextDrawingId_++;
        const Media& m = media_[placed->media];
        out_ += "<w:p><w:pPr><w:pStyle w:val=\"Figure\"/></w:pPr><w:r><w:rPr>";
        out_ += kRunFonts;
        out_ += "<w:noProof/></w:rPr><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" "
                "distR=\"0\"><wp:extent cx=\"";
        appendNumber(out_, placed->cx);
        out_ += "\" cy=\"";
        appendNumber(out_, placed->cy);
        out_ += "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"";
        appendNumber(out_, id);
        out_ += "\" name=\"図 ";
        appendNumber(out_, id);
        out_ += "\" descr=\"";
        appendXmlAttribute(out_, alt);
        out_ += "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/>"
                "</wp:cNvGraphicFramePr><a:graphic><a:graphicData "
                "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
                "<pic:nvPicPr><pic:cNvPr id=\"";
        appendNumber(out_, id);
        out_ += "\" name=\"";
        out_ += m.part.substr(m.part.rfind('/') + 1);
        out_ += "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"";
        out_ += m.relId;
        out_ += "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
                "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"";
        appendNumber(out_, placed->cx);
        out_ += "\" cy=\"";
        appendNumber(out_, placed->cy);
        out_ += "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
                "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
        captionParagraph("図", figure["figure_no"], figure["caption"], false);
    }

    static std::string unreadableFigureWarning(const Value& figure) {
        std::string scratch;
        std::string text = "図";
        const std::string_view no = trimEnd(textOf(figure["figure_no"], scratch));
        if (!isBlank(no)) text += " " + std::string(no);
        const std::string caption(trimEnd(textOf(figure["caption"], scratch)));
        if (!isBlank(caption)) text += "「" + caption + "」";
        return text + "の画像データを読み取れないため、Word ファイルに含めませんでした。";
    }

    // Decodes the figure once per distinct image (documents often repeat a picture) and sizes it:
    // the stored pixel size at 96 dpi, or the size in the image header when the stored one is
    // missing, shrunk to fit the text area with room left for the caption.
    std::optional<Placed> placeImage(const Value& figure) {
        const std::string_view data = figureImageText(figure);
        if (data.empty()) return std::nullopt;
        std::size_t index;
        std::uint32_t probedW = 0, probedH = 0;
        if (auto found = mediaByData_.find(data); found != mediaByData_.end()) {
            index = found->second.index;
            probedW = found->second.width;
            probedH = found->second.height;
        } else {
            std::optional<DecodedImage> image = decodeImage(data);
            if (!image) return std::nullopt;
            index = media_.size();
            const std::string n = std::to_string(index + 1);
            const char* ext = image->info.format == ImageFormat::Png ? ".png" : ".jpeg";
            probedW = image->info.width;
            probedH = image->info.height;
            media_.push_back({"word/media/image" + n + ext, "rIdImg" + n, std::move(image->bytes)});
            mediaByData_.emplace(data, Known{index, probedW, probedH});
        }
        double w = positiveNumber(figure["intrinsic_w"], 0), h = positiveNumber(figure["intrinsic_h"], 0);
        if (w <= 0 || h <= 0) {
            w = probedW, h = probedH;
        }
        if (w <= 0 || h <= 0) w = 400, h = 300;
        double cx = std::round(w) * kEmuPerPixel, cy = std::round(h) * kEmuPerPixel;
        const double maxW = static_cast<double>(s_.page.textWidth()) * kEmuPerTwip;
        const double maxH = static_cast<double>(s_.page.textHeight() - 1134) * kEmuPerTwip;
        const double scale = std::min({1.0, maxW / cx, maxH / cy});
        return Placed{index, std::max(1L, std::lround(cx * scale)), std::max(1L, std::lround(cy * scale))};
    }

    // The header and footer parts are fixed: rId4 to rId7 (see the package parts).
    void writeSectionProperties() {
        out_ += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId4\"/>"
                "<w:headerReference w:type=\"first\" r:id=\"rId5\"/>"
                "<w:footerReference w:type=\"default\" r:id=\"rId6\"/>"
                "<w:footerReference w:type=\"first\" r:id=\"rId7\"/>";
        appendPageGeometry(out_, s_.page);
        // The first page keeps its header empty where it opens with the title; after a cover the
        // body's first page is the document's second and carries the header.
        out_ += s_.issue.cover ? "</w:sectPr>" : "<w:titlePg/></w:sectPr>";
    }

    const ExportSettings& s_;
    const Value& doc_;
    const Value& templ_;

    std::string out_;
    std::vector<std::string> chunks_;  // finished pieces of document.xml
    std::vector<Heading> headings_;
    std::size_t nextHeading_ = 0;
    // Bookmark ids of captions follow those of the headings, far enough apart never to meet.
    static constexpr long kCaptionBookmarkBase = 1L << 30;
    std::vector<CaptionEntry> captions_;  // with a list of figures only
    std::size_t nextCaption_ = 0;
    std::vector<Media> media_;
    std::vector<std::string> warnings_;
    Grid itemGrid_;  // the item columns; the header colour changes per group
    struct Known {
        std::size_t index;
        std::uint32_t width, height;
    };
    // Keys view the Base64 text inside the document, which outlives the writer.
    std::unordered_map<std::string_view, Known> mediaByData_;
    int nextDrawingId_ = 1;
};

}  // namespace

DocumentBody writeDocumentBody(const ExportSettings& settings) { return BodyWriter(settings).write(); }

}  // namespace quild::docx
