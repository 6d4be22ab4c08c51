#pragma once
// How a document is issued to its readers, for every template alike: its number (文書番号), edition
// (版数), author (作成者) and organisation (組織名), whether the Word file opens on a cover page
// (表紙) and lists its figures and tables (図表目次), its look (体裁: 標準 / 書式重視), the
// captions of the cover's approval boxes (承認欄), and the revision history (改訂履歴).
//
// The fields live in doc_meta beside the template's own, as texts, so that a reader that does not
// know them keeps them; an empty or missing value takes the default. The revision history is one
// optional key of the document, `revision_history`: a list of {version, date, description,
// author}. Both are read tolerantly: a value of another type is ignored, never refused.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild {

using json::Value;

// ---- doc_meta keys and values -------------------------------------------------------------------

inline constexpr std::string_view kDocNumberKey = "文書番号";
inline constexpr std::string_view kEditionKey = "版数";
inline constexpr std::string_view kAuthorKey = "作成者";
inline constexpr std::string_view kOrganisationKey = "組織名";
inline constexpr std::string_view kCoverKey = "表紙";
inline constexpr std::string_view kFigureListKey = "図表目次";
inline constexpr std::string_view kLookKey = "体裁";
// Three captions separated by "/" ("承認/審査/作成"); empty for the usual three.
inline constexpr std::string_view kApprovalCaptionsKey = "承認欄";

inline constexpr std::string_view kWith = "付ける";
inline constexpr std::string_view kWithout = "付けない";
inline constexpr std::string_view kLookStandard = "標準";
inline constexpr std::string_view kLookFormal = "書式重視";

inline constexpr std::string_view kRevisionHistoryKey = "revision_history";

// The text fields every template gets after its own document-information fields, as field
// definitions of the template schema (key, label, widget). A template that declares one of the
// keys itself keeps its own.
std::vector<Value> issueTextFields(const Value& templ);

// A cover unless the document says otherwise: on for the three design documents.
bool coverByDefault(std::string_view templateId);

// "1/2/3" split at "/" (full-width "／" too), each trimmed; the usual 承認 / 審査 / 作成 where the
// text does not give three captions, and for each caption left empty.
std::array<std::string, 3> approvalCaptions(std::string_view text);

// ---- revision history ---------------------------------------------------------------------------

struct RevisionEntry {
    std::string version;      // 版数
    std::string date;         // 日付
    std::string description;  // 改訂内容
    std::string author;       // 作成者
    bool operator==(const RevisionEntry&) const = default;
};

struct RevisionHistory {
    std::vector<RevisionEntry> entries;
    // Entries that are not records and fields that are not texts or numbers, left out; a stored
    // value that is no list counts as one.
    std::size_t ignored = 0;
};

RevisionHistory readRevisionHistory(const Value& document);
// What loading tells the user about a history with values it leaves out; none when all is read.
std::optional<std::string> revisionHistoryWarning(const Value& document);
// The stored form of `entries`; none (the key is removed) for an empty history.
std::optional<Value> revisionHistoryValue(const std::vector<RevisionEntry>& entries);

// ---- everything the export needs ----------------------------------------------------------------

struct DocumentIssue {
    std::string number, edition, author, organisation;
    bool cover = false;
    bool figureList = false;
    bool formal = false;
    std::array<std::string, 3> approvalCaptions;
    std::vector<RevisionEntry> revisions;
};

DocumentIssue readDocumentIssue(const Value& document, const Value& templ);

// "2026-12-01" as "2026/12/01", the way formal Japanese documents write dates; any other text
// as it is.
std::string slashedDate(std::string_view text);

}  // namespace quild
