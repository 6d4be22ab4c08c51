#include "export/docx/document_body.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/model/document_model.h"
#include "export/docx/column_widths.h"
#include "export/docx/image_data.h"
#include "export/docx/xml_text.h"

namespace quild::docx {

namespace {

// Positive integers as the numbering stores them ("category_no", "sub_no"); a numeric string is
// taken as well, since a hand-edited file may hold one.
std::string positiveIntegerText(const Value& v) {
    if (v.isNumber()) {
        const double d = v.number();
        if (std::isfinite(d) && d >= 1 && d < 1e15) return std::to_string(static_cast<long long>(d));
        return {};
    }
    if (v.isString() && !v.str().empty() && !isBlank(v.str())) return std::string(v.str());
    return {};
}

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
        : s_(settings), doc_(*settings.document), templ_(*settings.templ) {}

    DocumentBody write() {
        collectHeadings();
        writeBody();
        DocumentBody body;
        chunks_.push_back(std::move(out_));
        body.pieces = std::move(chunks_);
        body.media = std::move(media_);
        return body;
    }

private:
    // ---- headings ----

    std::string groupNumber(const Value& group) const {
        return s_.numberedHeadings ? positiveIntegerText(group["category_no"]) : std::string();
    }

    // "{cat_prefix}" becomes the category number and a full-width space, the usual spacing between
    // a heading number and its words in Japanese documents ("■  1　機能要件"). The separator
    // belongs between numbers only, so it never ends the prefix.
    std::string groupHeadingText(const Value& group) const {
        const std::string number = groupNumber(group);
        std::string name(trimEnd(textCopy(group[s_.nameKey])));
        if (isBlank(name)) name = "（名称未設定）";
        std::string text = s_.headingFormat;
        text = replaceAll(std::move(text), "{cat_prefix}",
                          number.empty() ? std::string() : number + std::string(kFullWidthSpace));
        text = replaceAll(std::move(text), "{name}", name);
        return std::string(trimEnd(text));
    }

    // Child groups carry the group number, the separator and their own number ("1-2　帳票") when
    // the group headings are numbered.
    std::string childHeadingText(const Value& group, const Value& child, std::size_t index) const {
        std::string number = groupNumber(group);
        if (!number.empty()) {
            std::string sub = positiveIntegerText(child["sub_no"]);
            if (sub.empty()) sub = std::to_string(index + 1);
            number += s_.separator + sub;
        }
        const std::string name = std::string(trimEnd(textCopy(child[s_.nameKey])));
        if (number.empty()) return name.empty() ? "（名称未設定）" : name;
        return name.empty() ? number : number + std::string(kFullWidthSpace) + name;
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

    void collectHeadings() {
        for (const Value* group : records(documentGroups(doc_))) {
            addHeading(1, groupHeadingText(*group));
            const auto children = records(groupChildren(*group));
            for (std::size_t ci = 0; ci < children.size(); ++ci)
                addHeading(2, childHeadingText(*group, *children[ci], ci));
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
        writeTitleBlock();
        if (s_.toc) writeTableOfContents();
        writeGroups();
        appendSpacer(out_);
        writeSectionProperties();
        out_ += "</w:body></w:document>";
    }

    void writeTitleBlock() {
        paragraph("Title", s_.title);
        const auto fields = templ_["doc_meta_fields"].items();
        if (fields.empty()) return;
        const long width = s_.page.textWidth();
        const std::vector<long> widths = {s_.metaLabelWidth, width - s_.metaLabelWidth};
        appendTableOpen(out_, widths, "left");
        std::string scratch;
        for (const Value& f : fields) {
            const std::string_view key = f["key"].str();
            std::string label = textCopy(f["label"]);
            if (label.empty()) label = std::string(key);
            appendRowOpen(out_, RowKind::KeepTogether);
            appendCell(out_, widths[0], label, Align::Left, "TableLabel", kLabelFill, true);
            appendCell(out_, widths[1],
                       key.empty() ? std::string_view() : textOf(doc_["doc_meta"][key], scratch),
                       Align::Left, "TableText", {}, false);
            out_ += "</w:tr>";
        }
        appendTableClose(out_);
    }

    // The field result holds the entries, linked to their headings, because not every reader
    // updates fields when it opens a file. Page numbers are left to the refresh that the settings
    // ask Word for: the exporter cannot know where pages break, and a guessed number that is wrong
    // misleads more than none.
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
            run(h.text);
            out_ += "</w:hyperlink>";
            if (i + 1 == headings_.size()) out_ += end;
            out_ += "</w:p>";
        }
    }

    void writeGroups() {
        const auto groups = records(documentGroups(doc_));
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            const Value& group = *groups[gi];
            const GroupColour& colour = s_.palette[gi % s_.palette.size()];
            // With a table of contents the body starts on a page of its own.
            headingParagraph(1, colour, gi == 0 && s_.toc);
            writeGroupInfo(group);
            writeItems(group, colour);
            for (const Value* child : records(groupChildren(group))) {
                headingParagraph(2, colour, false);
                writeGroupInfo(*child);
                writeItems(*child, colour);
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
        if (level == 1) {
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

    void writeItems(const Value& container, const GroupColour& colour) {
        const auto items = records(groupItems(container));
        if (items.empty()) return;
        if (s_.prose) {
            for (const Value* item : items) writeProseItem(*item);
            return;
        }
        // One table per group, a header row repeated on every page and one row per item. An item
        // with tables or figures closes the table; they follow right under its row and the table
        // then resumes with its header.
        const std::vector<Column>& columns = s_.columns;
        std::vector<long> widths;
        std::vector<std::string> prefixes;
        if (!columns.empty()) {
            std::vector<double> weights;
            for (const Column& c : columns) weights.push_back(c.weight);
            widths = fitWidths(weights, s_.page.textWidth(), 340);
            for (std::size_t i = 0; i < columns.size(); ++i)
                prefixes.push_back(cellPrefix(widths[i], columns[i].align, "TableText", {}, false));
        }
        bool open = false;
        std::string scratch;
        for (const Value* record : items) {
            const Value& item = *record;
            if (!columns.empty()) {
                if (!open) {
                    appendTableOpen(out_, widths, "left");
                    headerRow(widths, colour.fill);
                    open = true;
                }
                appendRowOpen(out_, RowKind::Body);
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    out_ += prefixes[i];
                    run(textOf(cellValue(item, columns[i]), scratch));
                    out_ += kCellClose;
                }
                out_ += "</w:tr>";
                flushIfLarge();
            }
            if (hasAttachments(item)) {
                if (open) appendTableClose(out_);
                open = false;
                writeAttachments(item);
            }
        }
        if (open) {
            appendTableClose(out_);
            appendSpacer(out_);
        }
    }

    void headerRow(const std::vector<long>& widths, std::string_view fill) {
        appendRowOpen(out_, RowKind::Header);
        for (std::size_t i = 0; i < s_.columns.size(); ++i)
            appendCell(out_, widths[i], s_.columns[i].caption, Align::Center, "TableHeader", fill, true);
        out_ += "</w:tr>";
    }

    // Prose layout: a heading of number and name, the remaining short fields as a label | value
    // table, then the running-text fields as paragraphs. The first of those is the item's body
    // and stands without a label, as the layout choice promises; any further one (a rationale, a
    // note) is led by its label so the reader can tell them apart.
    void writeProseItem(const Value& item) {
        const std::vector<Column>& columns = s_.columns;
        std::string scratch;
        std::string heading(trimEnd(textOf(item["no"], scratch)));
        if (s_.nameColumn < columns.size()) {
            const std::string name(trimEnd(textOf(cellValue(item, columns[s_.nameColumn]), scratch)));
            if (!name.empty()) heading += (heading.empty() ? "" : std::string(kFullWidthSpace)) + name;
        }
        if (isBlank(heading)) heading = "（名称未設定）";
        paragraph(s_.outline ? "Heading3" : "ItemHeading", heading);

        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!columns[i].prose && i != s_.nameColumn && columns[i].key != "no") rows.push_back(i);
        if (!rows.empty()) {
            const std::vector<long> widths = {s_.metaLabelWidth, s_.page.textWidth() - s_.metaLabelWidth};
            appendTableOpen(out_, widths, "left");
            for (std::size_t i : rows) {
                appendRowOpen(out_, RowKind::KeepTogether);
                appendCell(out_, widths[0], columns[i].caption, Align::Left, "TableLabel", kLabelFill, true);
                appendCell(out_, widths[1], textOf(cellValue(item, columns[i]), scratch), Align::Left,
                           "TableText", {}, false);
                out_ += "</w:tr>";
            }
            appendTableClose(out_);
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

    static std::string captionText(std::string_view kind, const Value& number, const Value& name) {
        std::string scratch;
        std::string text(kind);
        const std::string_view no = trimEnd(textOf(number, scratch));
        if (!isBlank(no)) text += " " + std::string(no);
        const std::string nm(trimEnd(textOf(name, scratch)));
        if (!isBlank(nm)) text += " " + nm;
        return text;
    }

    // Captions above tables and below figures, centred, as Japanese reports set them.
    void writeItemTable(const Value& table) {
        const auto columns = table["columns"].items();
        const auto rows = table["rows"].items();
        std::size_t count = columns.size();
        for (const Value& row : rows) count = std::max(count, row.size());
        paragraph("Caption", captionText("表", table["table_no"], table["table_name"]), true);
        if (count == 0) {
            paragraph("Notice", "（表の内容がありません）");
            return;
        }
        // Cells beyond the declared columns are kept in columns of their own rather than lost.
        std::vector<double> weights;
        std::vector<Align> aligns;
        double total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Value& c = i < columns.size() ? columns[i] : Value();
            weights.push_back(std::min(positiveNumber(c["width_cm"], 3.0), 100.0));
            aligns.push_back(alignOf(c["align"]));
            total += weights.back() * kTwipsPerCm;
        }
        // Tables keep the widths the user gave; only a table wider than the page is narrowed.
        const long width = std::min(s_.page.textWidth(), static_cast<long>(std::lround(total)));
        const std::vector<long> widths =
            fitWidths(weights, width, std::min(340L, width / static_cast<long>(count)));
        appendTableOpen(out_, widths, "center");
        appendRowOpen(out_, RowKind::Header);
        std::string scratch;
        for (std::size_t i = 0; i < count; ++i)
            appendCell(out_, widths[i], i < columns.size() ? textOf(columns[i]["label"], scratch) : "",
                       Align::Center, "TableHeader", kLabelFill, true);
        out_ += "</w:tr>";
        std::vector<std::string> prefixes;
        for (std::size_t i = 0; i < count; ++i)
            prefixes.push_back(cellPrefix(widths[i], aligns[i], "TableText", {}, false));
        for (const Value& row : rows) {
            appendRowOpen(out_, RowKind::Body);
            const auto cells = row.items();
            for (std::size_t i = 0; i < count; ++i) {
                out_ += prefixes[i];
                if (i < cells.size()) run(textOf(cells[i], scratch));
                out_ += kCellClose;
            }
            out_ += "</w:tr>";
            flushIfLarge();
        }
        appendTableClose(out_);
        appendSpacer(out_);
    }

    void writeFigure(const Value& figure) {
        const std::string caption = captionText("図", figure["figure_no"], figure["caption"]);
        const std::optional<Placed> placed = placeImage(figure);
        if (!placed) {
            paragraph("Notice", "［図を表示できません（画像データが読み取れません）］", true);
            paragraph("Caption", caption);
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
        paragraph("Caption", caption);
    }

    // Decodes the figure once per distinct image (documents often repeat a picture) and sizes it:
    // the stored pixel size at 96 dpi, or the size in the image header when the stored one is
    // missing, shrunk to fit the text area with room left for the caption.
    std::optional<Placed> placeImage(const Value& figure) {
        const std::string mime = lower(figure["mime"].str());
        if (mime != "image/png" && mime != "image/jpeg" && mime != "image/jpg" &&
            mime != "image/pjpeg")
            return std::nullopt;
        std::string_view data = figure["data"].str();
        if (data.rfind("data:", 0) == 0) {
            const std::size_t comma = data.find(',');
            data = comma == std::string_view::npos ? std::string_view() : data.substr(comma + 1);
        }
        if (data.empty()) return std::nullopt;
        std::size_t index;
        std::uint32_t probedW = 0, probedH = 0;
        if (auto found = mediaByData_.find(data); found != mediaByData_.end()) {
            index = found->second.index;
            probedW = found->second.width;
            probedH = found->second.height;
        } else {
            std::optional<std::string> bytes = decodeBase64(data);
            if (!bytes) return std::nullopt;
            const std::optional<ImageInfo> info = probeImage(*bytes);
            if (!info) return std::nullopt;
            index = media_.size();
            const std::string n = std::to_string(index + 1);
            const char* ext = info->format == ImageFormat::Png ? ".png" : ".jpeg";
            media_.push_back({"word/media/image" + n + ext, "rIdImg" + n, std::move(*bytes)});
            probedW = info->width;
            probedH = info->height;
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
        const PageSetup& page = s_.page;
        out_ += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId4\"/>"
                "<w:headerReference w:type=\"first\" r:id=\"rId5\"/>"
                "<w:footerReference w:type=\"default\" r:id=\"rId6\"/>"
                "<w:footerReference w:type=\"first\" r:id=\"rId7\"/><w:pgSz w:w=\"";
        appendNumber(out_, page.width);
        out_ += "\" w:h=\"";
        appendNumber(out_, page.height);
        out_ += page.landscape ? "\" w:orient=\"landscape\"/>" : "\"/>";
        out_ += "<w:pgMar w:top=\"";
        appendNumber(out_, page.top);
        out_ += "\" w:right=\"";
        appendNumber(out_, page.right);
        out_ += "\" w:bottom=\"";
        appendNumber(out_, page.bottom);
        out_ += "\" w:left=\"";
        appendNumber(out_, page.left);
        out_ += "\" w:header=\"";
        appendNumber(out_, page.header);
        out_ += "\" w:footer=\"";
        appendNumber(out_, page.footer);
        out_ += "\" w:gutter=\"0\"/><w:cols w:space=\"425\"/><w:titlePg/></w:sectPr>";
    }

    const ExportSettings& s_;
    const Value& doc_;
    const Value& templ_;

    std::string out_;
    std::vector<std::string> chunks_;  // finished pieces of document.xml
    std::vector<Heading> headings_;
    std::size_t nextHeading_ = 0;
    std::vector<Media> media_;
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
