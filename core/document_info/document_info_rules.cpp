/*
 * Holds the rules of the document information and label settings dialogs. Template reading decides
 * what each dialog offers, and the stored document fills a working copy. Applying turns the edited
 * copy back into a patch for the store. Font-size texts pass through narrowFullWidth, trimming,
 * decimalNumber and clamping before they are written. The revision history is written only when
 * the draft differs from the copy taken at opening.
 */
#include "core/document_info/document_info_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/json/write.h"
#include "core/review/review_rules.h"
#include "core/text/white_space.h"

namespace quild {

namespace {

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The text with full-width ASCII forms (U+FF01 .. U+FF5E: "１０．５") turned into ASCII.
std::string narrowFullWidth(std::string_view text) {
    // Bytes outside the two full-width ranges are copied as they are, so other multi-byte
    // characters pass through.
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The check needs all three bytes of the sequence present before reading them.
        if (b0 == 0xEF && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if (b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) {
                // Covers U+FF01..U+FF3F, whose last byte 0x81..0xBF maps to ASCII 0x21..0x5F. For
                // example, "１" (EF BC 91) becomes 0x31, '1'.
                narrow += static_cast<char>(b2 - 0x60);
                i += 2;
                continue;
            }
            if (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) {
                // Covers U+FF40..U+FF5E, whose last byte 0x80..0x9E maps to ASCII 0x60..0x7E.
                narrow += static_cast<char>(b2 - 0x20);
                i += 2;
                continue;
            }
        }
        narrow += text[i];
    }
    return narrow;
}

// A decimal number: sign, digits with an optional fraction, an optional exponent. Infinity, hex
// and other spellings are no font size.
std::optional<double> decimalNumber(std::string_view text) {
    // from_chars takes no leading '+', so one is stripped here. A second sign after it ("++5",
    // "+-5") is refused.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
    // Only digits, points, exponent letters and signs may appear. This rules out "inf", "nan" and
    // hex before parsing.
    if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "10pt" never gets this far, and "1.2.3" stops early and is
    // refused.
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small to hold reads as 0, too large as no finite number.
        const bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        return tiny ? std::optional<double>(0.0) : std::nullopt;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

// A stored font size as the field shows it: numbers as written, texts as they are.
std::string storedSizeText(const Value& size) {
    if (size.isNumber()) return json::numberText(size);
    return std::string(size.str());
}

// The non-empty text a template attribute holds, else none.
std::optional<std::string_view> nonEmptyText(const Value& value) {
    if (!value.isString() || value.str().empty()) return std::nullopt;
    return value.str();
}

}  // namespace

// ---- document information -----------------------------------------------------------------------

PaperDefaults paperFromTemplate(const Value& templ) {
    // The paper is matched in lower case. "A3_Portrait" gives a3 portrait, and any text not
    // starting with "a3" gives a4. Any text without "portrait" gives landscape.
    const std::string paper = lowerAscii(nonEmptyText(json::at(templ, {"word_export", "paper"})).value_or("a4_landscape"));
    return {paper.starts_with("a3") ? "a3" : "a4",
            paper.find("portrait") != std::string::npos ? "portrait" : "landscape"};
}

std::string fontSizePlaceholder(const FontSizeRow& row) { return "既定 " + std::to_string(row.defaultPoints); }

std::string fontSizeHint() {
    std::string hint = "空欄は既定値（";
    // Joins the rows' default points in row order with '/', which gives "14/12/10/9".
    for (std::size_t r = 0; r < kFontSizeRows.size(); ++r) {
        if (r) hint += '/';
        hint += std::to_string(kFontSizeRows[r].defaultPoints);
    }
    return hint + "pt）。文書冒頭の表題はタイトル1指定時はそれ、未指定時は本文+4pt。";
}

std::optional<int> fontSizeFromText(std::string_view text) {
    // Full-width digits are narrowed before trimming and parsing, so "１０．５" is read as "10.5".
    const std::string narrow = narrowFullWidth(text);
    const std::string_view trimmed = trimWhiteSpace(narrow);
    if (trimmed.empty()) return std::nullopt;
    const auto number = decimalNumber(trimmed);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Clamped first, so the rounding works on a small number; halves go up.
    const double clamped = std::clamp(*number, double(kMinFontPoints), double(kMaxFontPoints));
    // For example, "10.5" is clamped to 10.5 and floored from 11.0, giving 11. "100" gives 72 and
    // "-3" gives 6.
    return static_cast<int>(std::floor(clamped + 0.5));
}

DocumentInfoSettings documentInfoSettings(const Value& templ) {
    DocumentInfoSettings settings;
    // Read before the tables check, so the separator choice does not depend on tables being
    // enabled.
    settings.separatorOffered = json::at(templ, {"auto_numbering", "category_numbering"}).boolean();
    // Without tables, the body style is never offered and its hint stays empty.
    if (!templ["tables_enabled"].boolean()) return settings;
    std::string captions;
    for (const Value& field : templ["item_fields"].items()) {
        if (!field["word_prose"].truthy()) continue;
        if (!captions.empty()) captions += "・";
        // Each word_prose field is named by its label, else its word_label, else its key, and the
        // names are joined with "・".
        if (const auto label = nonEmptyText(field["label"])) captions += *label;
        else if (const auto wordLabel = nonEmptyText(field["word_label"])) captions += *wordLabel;
        else captions += fieldText(field, "key");
        settings.bodyStyleOffered = true;
    }
    if (settings.bodyStyleOffered)
        settings.bodyStyleHint = "「文章段落」は本文欄（" + captions +
                                 "）をラベルなしの段落で出力します。レビュー結果などは表のまま。既定は表形式。";
    return settings;
}

DocumentInfoDraft initialDocumentInfoDraft(const Value& document, const Value& templ) {
    DocumentInfoDraft draft;
    draft.reportTitle = fieldText(document, "report_title");
    // A doc_meta that is not an object starts as an empty object, so the dialog always edits an
    // object.
    draft.docMeta = document["doc_meta"].isObject() ? document["doc_meta"] : Value::emptyObject();

    const PaperDefaults paper = paperFromTemplate(templ);
    const Value& layout = document["export_layout"];
    const Value& size = layout["paper_size"];
    // Only a stored "a4" or "a3" is kept; anything else takes the template's default paper.
    // Orientation below works the same way.
    draft.paperSize = size.hasText("a4") || size.hasText("a3") ? std::string(size.str()) : paper.size;
    const Value& orientation = layout["orientation"];
    draft.orientation = orientation.hasText("landscape") || orientation.hasText("portrait")
                            ? std::string(orientation.str())
                            : paper.orientation;
    for (std::size_t r = 0; r < kFontSizeRows.size(); ++r)
        draft.fontSizes[r] = storedSizeText(layout["font_sizes"][kFontSizeRows[r].key]);
    draft.bodyStyle = layout["item_body_style"].hasText("prose") ? "prose" : "table";

    // The document's own separator comes first, then the template's auto_numbering separator, then
    // "-". Any value other than "." is shown as "-".
    const std::string_view separator = nonEmptyText(document["numbering_separator"])
                                           .value_or(nonEmptyText(json::at(templ, {"auto_numbering", "separator"})).value_or("-"));
    draft.separator = separator == "." ? "." : "-";
    draft.revisions = readRevisionHistory(document).entries;
    // Kept unchanged so that documentInfoApply can tell whether the table was edited.
    draft.openedRevisions = draft.revisions;
    return draft;
}

std::string docMetaText(const DocumentInfoDraft& draft, std::string_view key) { return fieldText(draft.docMeta, key); }

Value exportLayoutFromDraft(const DocumentInfoSettings& settings, const DocumentInfoDraft& draft) {
    std::vector<json::Member> sizes;
    for (std::size_t r = 0; r < kFontSizeRows.size(); ++r)
        if (const auto points = fontSizeFromText(draft.fontSizes[r]))
            sizes.push_back({Value(kFontSizeRows[r].key), Value(*points)});

    std::vector<json::Member> layout;
    layout.push_back({Value("paper_size"), Value(draft.paperSize)});
    layout.push_back({Value("orientation"), Value(draft.orientation)});
    if (!sizes.empty()) layout.push_back({Value("font_sizes"), Value::object(std::move(sizes))});
    if (settings.bodyStyleOffered) layout.push_back({Value("item_body_style"), Value(draft.bodyStyle)});
    return Value::object(std::move(layout));
}

DocumentInfoApply documentInfoApply(const DocumentInfoSettings& settings, const DocumentInfoDraft& draft,
                                    std::string_view openedSeparator) {
    DocumentInfoApply apply;
    apply.patch = {
        {"report_title", Value(draft.reportTitle)},
        {"doc_meta", draft.docMeta},
        {"export_layout", exportLayoutFromDraft(settings, draft)},
    };
    // An untouched table leaves revision_history as stored, including values readRevisionHistory
    // skipped.
    if (draft.revisions != draft.openedRevisions)
        apply.patch.push_back({std::string(kRevisionHistoryKey), revisionHistoryValue(draft.revisions)});
    // The separator goes out only when the choice is offered and differs from the value at
    // opening. This keeps an unchanged dialog from renumbering the document.
    if (settings.separatorOffered && draft.separator != openedSeparator) apply.separator = draft.separator;
    return apply;
}

void applyDocumentInfo(DocumentStore& store, const DocumentInfoApply& apply, const Gesture& gesture) {
    store.patchDocument(apply.patch, apply.separator, gesture);
}

// ---- label settings -----------------------------------------------------------------------------

std::vector<LabelRow> initialLabelRows(const Value& document, const Value& templ) {
    const Value& stored = json::at(document, {"label_overrides", "item_fields"});
    std::vector<LabelRow> rows;
    for (const Value& field : templ["item_fields"].items()) {
        // Item fields without a text key get no row.
        if (!field["key"].isString()) continue;
        const std::string_view key = field["key"].str();
        // The stored override is read by the field's key, so overrides stored for keys the
        // template lacks never reach a row.
        rows.push_back({std::string(key), std::string(field["label"].str()), std::string(stored[key].str())});
    }
    return rows;
}

std::optional<Value> labelOverridesFromRows(const std::vector<LabelRow>& rows) {
    Value fields = Value::emptyObject();
    for (const LabelRow& row : rows) {
        const std::string_view text = trimWhiteSpace(row.text);
        // Trimmed texts equal to the template label are dropped. For example, " 名称 " against the
        // label "名称" writes nothing.
        if (!text.empty() && text != row.templateLabel) fields = fields.set(row.key, Value(text));
    }
    // With no override left, it returns none rather than an empty item_fields object.
    if (fields.size() == 0) return std::nullopt;
    return Value::object({{Value("item_fields"), fields}});
}

DocumentPatch labelSettingsPatch(const std::vector<LabelRow>& rows) {
    return {{"label_overrides", labelOverridesFromRows(rows)}};
}

}  // namespace quild
