#pragma once
// The rules of the document information dialog ("文書情報") and the label settings dialog
// ("ラベル設定（列見出しの上書き）") that need no widgets: what each offers for a template, the
// working copy taken from the document, and what "適用" writes back.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document_info/document_issue.h"
#include "core/json/value.h"
#include "core/store/document_store.h"

namespace quild {

using json::Value;

// ---- document information -----------------------------------------------------------------------

struct PaperDefaults {
    std::string size;         // "a4" or "a3"
    std::string orientation;  // "landscape" or "portrait"
    bool operator==(const PaperDefaults&) const = default;
};
// From the template's word_export.paper ("a4_landscape" when absent).
PaperDefaults paperFromTemplate(const Value& templ);

struct FontSizeRow {
    std::string_view key;      // under export_layout.font_sizes
    std::string_view caption;
    int defaultPoints;         // the placeholder "既定 N" and the hint
};
inline constexpr std::array<FontSizeRow, 4> kFontSizeRows = {{
    {"title1", "タイトル1（グループ見出し）", 14},
    {"title2", "タイトル2（項目見出し）", 12},
    {"body", "本文", 10},
    {"table", "表内", 9},
}};
inline constexpr int kMinFontPoints = 6;
inline constexpr int kMaxFontPoints = 72;

// "既定 14".
std::string fontSizePlaceholder(const FontSizeRow& row);
// "空欄は既定値（14/12/10/9pt）。文書冒頭の表題は…".
std::string fontSizeHint();

// The points a font-size text stands for: trimmed, read as a finite decimal number (full-width
// digits as typed through a Japanese input method included), rounded half up and clamped to
// 6 .. 72; none for an empty text or one that is no number.
std::optional<int> fontSizeFromText(std::string_view text);

struct DocumentInfoSettings {
    // "本文の出力方式": only with tables and at least one word_prose item field.
    bool bodyStyleOffered = false;
    std::string bodyStyleHint;  // names the word_prose fields; empty when not offered
    // "採番区切り文字": only with category numbering.
    bool separatorOffered = false;
};
DocumentInfoSettings documentInfoSettings(const Value& templ);

// The dialog's working copy. Choices that the controls cannot show fall back to the default.
struct DocumentInfoDraft {
    std::string reportTitle;
    Value docMeta;  // the document's doc_meta (an object); edited fields are set as text
    std::string paperSize;
    std::string orientation;
    std::array<std::string, kFontSizeRows.size()> fontSizes;  // texts, in row order
    std::string bodyStyle;                                   // "table" or "prose"
    std::string separator;                                   // "-" or "."
    // The revision history as the dialog's table edits it, and as it was read on opening: the
    // stored key is written only when the table changed, so values it could not read stay.
    std::vector<RevisionEntry> revisions;
    std::vector<RevisionEntry> openedRevisions;
};
DocumentInfoDraft initialDocumentInfoDraft(const Value& document, const Value& templ);
// A doc_meta value as the field control shows it.
std::string docMetaText(const DocumentInfoDraft& draft, std::string_view key);

// export_layout as "適用" writes it, whole: paper_size, orientation, font_sizes (only with at least
// one size), item_body_style (only where the choice is offered).
Value exportLayoutFromDraft(const DocumentInfoSettings& settings, const DocumentInfoDraft& draft);

struct DocumentInfoApply {
    DocumentPatch patch;                   // report_title, doc_meta, export_layout, revision_history
    std::optional<std::string> separator;  // only when offered and changed since opening
};
// `openedSeparator` is the draft's separator when the dialog opened.
DocumentInfoApply documentInfoApply(const DocumentInfoSettings& settings, const DocumentInfoDraft& draft,
                                    std::string_view openedSeparator);
// Writes the apply to the store in one step: the patch, then the separator, which renumbers the
// document once.
void applyDocumentInfo(DocumentStore& store, const DocumentInfoApply& apply, const Gesture& gesture = {});

// ---- label settings -----------------------------------------------------------------------------

struct LabelRow {
    std::string key;            // the item field's key, "no" included
    std::string templateLabel;  // the template's label, "" when it has none
    std::string text;           // the override being edited; "" for none
};
// One row per item field of the template, in template order, with the stored override text.
std::vector<LabelRow> initialLabelRows(const Value& document, const Value& templ);
// label_overrides as "適用" writes it: a text becomes an override only when, trimmed, it is not
// empty and differs from the template's label; none when no row overrides (the key is removed).
// Overrides of keys the template does not have are dropped.
std::optional<Value> labelOverridesFromRows(const std::vector<LabelRow>& rows);
DocumentPatch labelSettingsPatch(const std::vector<LabelRow>& rows);

}  // namespace quild
