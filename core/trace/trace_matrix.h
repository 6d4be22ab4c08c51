#pragma once
// The traceability matrix of a project: one row per chain requirement → basic design → detail
// design, the gaps of each row, and how far each design document is covered by the next one.
//
// A basic-design record links to the requirements it answers, a detail record to the basic-design
// records it details (the links resolved as `quild check` and the impact view resolve them). Rows
// go in the requirements' walk order: a requirement with two basic-design records gives two rows, a
// basic-design record with two detail records a row for each; a detail record that links to the
// requirement directly, past any basic design, sits beside it with the basic cell empty. Then come
// the basic-design records that no requirement reaches, then the detail records that nothing
// reaches, each with their upstream cells empty. Every record of the three documents appears at
// least once; a record that repeats an earlier record's rid is left out of the links (as in the
// link check) and gets a row of its own.
//
// Built once per project (a few tens of milliseconds for 60,000 records); a row is three record
// positions and its gaps, and a cell's texts are made when it is shown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/review/review_rules.h"
#include "core/trace/impact_analysis.h"
#include "core/trace/record_index.h"

namespace quild {

using json::Value;

// The gaps of a record, and of a row as those of its records together.
enum MatrixGap : std::uint8_t {
    kNoDownstream = 1,  // 下流なし: a requirement with no basic design, a basic-design record with no detail
    kNoUpstream = 2,    // 上流なし: a basic-design record with no requirement, a detail record with no basic design
    kBrokenLink = 4,    // リンク切れ: the record has a link that names no record
};

// The gaps in words, joined by "・": "下流なし・リンク切れ"; empty for none.
std::string gapText(std::uint8_t gaps);

// The matrix's filters, as the view offers them. Suspect keeps the rows with a 要確認 link.
enum class MatrixFilter { All, NoDownstream, NoUpstream, BrokenLink, Suspect };

// The columns: requirement, basic design, detail design (designLevel of the slot).
inline constexpr std::size_t kMatrixColumns = 3;

struct MatrixRow {
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
    // Per column, the record shown (a TraceMatrix record position) or kEmpty for "—".
    std::array<std::uint32_t, kMatrixColumns> cells{kEmpty, kEmpty, kEmpty};
    std::uint8_t gaps = 0;  // MatrixGap bits of the row's records
    bool operator==(const MatrixRow&) const = default;
};

struct Coverage {
    std::size_t covered = 0;  // records with at least one resolved link in that direction
    std::size_t total = 0;    // records of the document
    // Whole percent, rounded down: 100 only when every record is covered; 0 for no records.
    int percent() const { return total == 0 ? 0 : static_cast<int>(covered * 100 / total); }
    bool operator==(const Coverage&) const = default;
};

struct MatrixCoverage {
    Coverage requirements;  // 要件定義: 基本設計あり
    Coverage basicUp;       // 基本設計: 要件あり
    Coverage basicDown;     // 基本設計: 詳細設計あり
    Coverage detail;        // 詳細設計: 基本設計あり
    bool operator==(const MatrixCoverage&) const = default;
};

// One coverage figure as the matrix heads it: "要件定義", "基本設計あり" and the numbers.
struct CoverageLine {
    std::string document;  // the slot label
    std::string measure;   // "基本設計あり", "要件あり", "詳細設計あり"
    Coverage figure;
    // "要件定義: 基本設計あり 3 / 4（75%）"
    std::string text() const;
};
std::vector<CoverageLine> coverageLines(const MatrixCoverage& coverage);

// A link of a design record that names no record.
struct UnresolvedTarget {
    std::uint32_t record = 0;  // the record holding the link
    std::string target;        // the rid it names
};

class TraceMatrix {
public:
    using Record = std::uint32_t;  // a record of the three documents, in walk order from 0

    // Keeps a handle on the project (O(1)); texts are read from it when a cell is shown.
    explicit TraceMatrix(const Value& project);

    const std::vector<MatrixRow>& rows() const { return rows_; }
    const MatrixCoverage& coverage() const { return coverage_; }
    // Missing documents and the problems of the links (repeated rids, links that name no record),
    // in words.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // ---- the records of the cells
    std::size_t recordCount() const { return records_.size(); }
    // The slot, rid, number, label and address: what a cell shows and where a click on it goes.
    RecordRef record(Record record) const;
    SlotKey slot(Record record) const { return links_.slot(record); }
    // The review value as text (empty when the document's template has no review field) and its
    // mark: "OK" done, "NG" and "却下" active, "保留" hold, anything else none.
    std::string reviewText(Record record) const;
    MarkClass reviewMark(Record record) const;
    std::uint8_t gaps(Record record) const { return records_[record].gaps; }

    // ---- suspect links (要確認)
    // True when `down` links to `up` and that link is suspect: its stamp is not the current
    // fingerprint of `up`'s content.
    bool suspectLink(Record down, Record up) const;
    // Per column, bit c set when the row's cell in column c holds a suspect link to the row's
    // cell upstream of it (the nearest filled cell to its left). Read from the two records, for
    // the rows shown.
    std::uint8_t suspectCells(const MatrixRow& row) const;

    // ---- gaps of the whole project
    // The records of a column with the gap, in walk order (kNoDownstream of the requirements, ...).
    std::vector<Record> recordsWith(SlotKey slot, MatrixGap gap) const;
    const std::vector<UnresolvedTarget>& unresolvedLinks() const { return unresolved_; }

    // ---- filtering
    // Positions in rows() of the rows the filter keeps whose number or label of some cell holds
    // `text` (letters A–Z in either case; an empty text keeps every row), in order. One pass over
    // texts prepared once, fast enough to run at each keystroke.
    std::vector<std::size_t> filtered(MatrixFilter filter, std::string_view text) const;
    // Only the rows that hold a gap, in order.
    std::vector<std::size_t> gapRows() const;

private:
    struct RecordState {
        std::uint8_t gaps = 0;
        std::uint8_t level = 0;  // the column
    };

    void readRecords();
    void resolveLinks();
    void buildRows();
    void countCoverage();
    void prepareSearch() const;
    void markSuspectRows() const;
    bool matches(const MatrixRow& row, std::string_view folded) const;

    TraceLinks links_;
    Value project_;
    std::array<std::optional<std::string>, kMatrixColumns> reviewKeys_;
    std::vector<RecordState> records_;
    // Per record, whether some upstream record of the level above links it (basic: a requirement,
    // detail: a basic-design record) and some downstream one (requirement: basic, basic: detail).
    std::vector<bool> hasUpstream_, hasDownstream_;
    std::vector<MatrixRow> rows_;
    MatrixCoverage coverage_;
    std::vector<std::string> warnings_;
    std::vector<UnresolvedTarget> unresolved_;
    // The numbers and labels of the records, letters folded to lower case, each "no\nlabel\n";
    // record k's text starts at searchStart_[k]. Made by the first search for a text (one pass
    // over the items, which lie all over the project's memory), so that opening the matrix does
    // not wait for them.
    // Per column of the level's template, the fields that are content (what a link stamp covers).
    std::array<std::vector<std::string>, kMatrixColumns> contentKeys_;
    // Per row, whether some link in it is suspect; worked out by the first filter for 要確認.
    mutable std::once_flag suspectMarked_;
    mutable std::vector<bool> suspectRows_;
    mutable std::once_flag searchPrepared_;
    mutable std::string searchText_;
    mutable std::vector<std::uint32_t> searchStart_;
};

// The column of a design slot (0, 1, 2); none for any other slot.
std::optional<std::size_t> matrixColumn(SlotKey slot);

}  // namespace quild
