/*
 * Implements the matrix command, which builds a trace matrix of requirement, basic design and
 * detail design records from a project and prints it as tab text, JSON or CSV, or writes it as an
 * .xlsx workbook. parseMatrixArguments allows at most one form option and checks the workbook
 * path. matrixCommand refuses a workbook output that is the project file itself, reads the
 * project, and chooses which row positions to show: gap rows only with --gaps, otherwise all of
 * them. The chosen form's writer then gets the matrix and those positions; each form passes the
 * matrix warnings on in its own way.
 */
#include "cli/matrix_command.h"

#include <filesystem>
#include <numeric>
#include <optional>
#include <string_view>

#include "cli/output.h"
#include "cli/project_input.h"
#include "cli/workbook_export.h"
#include "core/io/file_info.h"
#include "core/json/value.h"
#include "core/json/write.h"
#include "core/trace/trace_matrix.h"
#include "core/trace/trace_matrix_text.h"
#include "export/xlsx/matrix_workbook.h"
#include "host/paths.h"

namespace quild::cli {

namespace {

using json::Member;
using json::Value;

enum class Form { Text, Json, Csv, Workbook };

struct MatrixArguments {
    std::string project;
    Form form = Form::Text;
    std::string out;  // Workbook: the file to write
    bool gaps = false;
};

// The arguments, or the usage status after the problem was reported.
std::optional<MatrixArguments> parseMatrixArguments(const std::vector<std::string>& args, Streams io) {
    MatrixArguments parsed;
    std::vector<std::string> positional;
    bool formGiven = false;
    // Accepts the first form option and refuses any second one, even a repeat of the same option
    // such as --json --json.
    auto form = [&](Form f) {
        if (formGiven) return false;
        parsed.form = f;
        formGiven = true;
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool ok = true;
        if (arg == "--json") ok = form(Form::Json);
        else if (arg == "--csv") ok = form(Form::Csv);
        else if (arg == "--gaps") parsed.gaps = true;
        else if (arg == "--xlsx") {
            // The missing value is reported before the form is recorded, so "--xlsx" as the last
            // argument gets its own message.
            if (i + 1 >= args.size()) {
                usage(io, "--xlsx には出力先の .xlsx ファイルを指定してください。");
                return std::nullopt;
            }
            ok = form(Form::Workbook);
            parsed.out = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage(io, "不明なオプションです: " + arg);
            return std::nullopt;
        } else
            positional.push_back(arg);
        if (!ok) {
            usage(io, "--json、--csv、--xlsx はどれか 1 つだけ指定してください。");
            return std::nullopt;
        }
    }
    if (positional.size() != 1) {
        usage(io, "matrix にはプロジェクトファイルを 1 つ指定してください。");
        return std::nullopt;
    }
    parsed.project = positional[0];
    // The extension is checked only after all arguments are read, since --xlsx may come before or
    // after the project.
    if (parsed.form == Form::Workbook && !isWorkbookPath(parsed.out)) {
        usage(io, "--xlsx の出力先は .xlsx で終わるファイル名にしてください: " + parsed.out);
        return std::nullopt;
    }
    return parsed;
}

// Writes the text and reports a failed write (a closed pipe, a full disk).
int writeOut(Streams io, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), io.out) != text.size() || std::fflush(io.out) != 0) {
        line(io.err, "出力を書き込めませんでした。");
        return kWriteFailed;
    }
    return kOk;
}

bool sameFile(const std::string& a, const std::string& b) {
    auto first = fileInfo(a);
    auto second = fileInfo(b);
    // True only when both files exist and share one identity, so a new output file never matches.
    return first && first.value() && second && second.value() && first.value()->identity == second.value()->identity;
}

Value recordValue(const TraceMatrix& matrix, std::uint32_t k) {
    // An empty cell of a row becomes JSON null in place of a record object.
    if (k == MatrixRow::kEmpty) return Value();
    RecordRef record = matrix.record(k);
    return Value::object({{"rid", std::move(record.rid)},
                          {"docKey", slotKeyName(record.docKey)},
                          {"no", std::move(record.no)},
                          {"label", std::move(record.label)}});
}

Value coverageValue(const Coverage& coverage) {
    return Value::object({{"covered", coverage.covered}, {"total", coverage.total}});
}

Value ridList(const TraceMatrix& matrix, SlotKey slot, MatrixGap gap) {
    std::vector<Value> rids;
    for (std::uint32_t k : matrix.recordsWith(slot, gap)) rids.emplace_back(matrix.record(k).rid);
    return Value::array(std::move(rids));
}

std::string jsonText(const TraceMatrix& matrix, std::span<const std::size_t> shown, const ReadProject& read) {
    std::vector<Value> rows;
    rows.reserve(shown.size());
    for (std::size_t position : shown) {
        const MatrixRow& row = matrix.rows()[position];
        // The three cells are in the order requirement, basic design, detail design.
        rows.push_back(Value::object({{"requirement", recordValue(matrix, row.cells[0])},
                                      {"basic", recordValue(matrix, row.cells[1])},
                                      {"detail", recordValue(matrix, row.cells[2])}}));
    }
    const MatrixCoverage& coverage = matrix.coverage();
    std::vector<Value> unresolved;
    for (const UnresolvedTarget& link : matrix.unresolvedLinks())
        unresolved.push_back(Value::object({{"record", matrix.record(link.record).rid}, {"target", link.target}}));
    // JSON output carries the project's read warnings followed by the matrix's warnings, since
    // stderr is not used for them in this form.
    std::vector<Value> warnings(read.warnings.begin(), read.warnings.end());
    warnings.insert(warnings.end(), matrix.warnings().begin(), matrix.warnings().end());
    const Value out = Value::object(
        {{"rows", Value::array(std::move(rows))},
         {"coverage", Value::object({{"requirements", coverageValue(coverage.requirements)},
                                     {"basic_up", coverageValue(coverage.basicUp)},
                                     {"basic_down", coverageValue(coverage.basicDown)},
                                     {"detail", coverageValue(coverage.detail)}})},
         {"gaps", Value::object({{"requirements_without_basic", ridList(matrix, SlotKey::Requirements, kNoDownstream)},
                                 {"basic_without_requirement", ridList(matrix, SlotKey::BasicDesign, kNoUpstream)},
                                 {"basic_without_detail", ridList(matrix, SlotKey::BasicDesign, kNoDownstream)},
                                 {"detail_without_basic", ridList(matrix, SlotKey::DetailDesign, kNoUpstream)},
                                 {"unresolved_links", Value::array(std::move(unresolved))}})},
         {"warnings", Value::array(std::move(warnings))}});
    return json::fileFormText(out);
}

void warn(const TraceMatrix& matrix, Streams io) {
    for (const std::string& warning : matrix.warnings()) line(io.err, "警告: " + warning);
}

int writeWorkbookTo(const std::string& out, const TraceMatrix& matrix, std::span<const std::size_t> shown, Streams io) {
    auto written = xlsx::writeMatrixWorkbook(out, matrix, shown);
    if (!written) {
        line(io.err, "Excel 出力先を書き込めませんでした: " + written.error().message);
        return kWriteFailed;
    }
    std::error_code ec;
    const std::filesystem::path shownPath = std::filesystem::absolute(host::pathFromUtf8(out), ec);
    // The written file is named by its absolute path; if the path cannot be made absolute, it is
    // printed as given.
    line(io.out, ec ? out : host::utf8FromPath(shownPath));
    return kOk;
}

}  // namespace

int matrixCommand(const std::vector<std::string>& args, Streams io) {
    const auto parsed = parseMatrixArguments(args, io);
    if (!parsed) return kUsage;
    // The project is only read; a workbook written over it would lose it.
    if (parsed->form == Form::Workbook && sameFile(parsed->project, parsed->out)) {
        line(io.err, "出力先 " + parsed->out + " はプロジェクトファイルと同じです。別の出力先を指定してください。");
        return kWriteFailed;
    }
    const auto read = readProjectInput(parsed->project, io);
    if (!read) return kUnreadable;

    const TraceMatrix matrix(read->project);
    std::vector<std::size_t> shown;
    // With --gaps only the gap rows are listed; otherwise every position from 0, for example {0,
    // 1, 2} for three rows.
    if (parsed->gaps)
        shown = matrix.gapRows();
    else {
        shown.resize(matrix.rows().size());
        std::iota(shown.begin(), shown.end(), std::size_t{0});
    }

    switch (parsed->form) {
    case Form::Json: return writeOut(io, jsonText(matrix, shown, *read));
    // CSV and workbook output keep their contents free of warnings, so the warnings go to the
    // error stream before the output is written.
    case Form::Csv: warn(matrix, io); return writeOut(io, matrixCsv(matrix, shown));
    case Form::Workbook: warn(matrix, io); return writeWorkbookTo(parsed->out, matrix, shown, io);
    case Form::Text: break;
    }
    // Plain text appends each warning to standard output after the table, flattened to one line
    // and marked with ⚠.
    std::string text = matrixTabText(matrix, shown);
    for (std::string warning : matrix.warnings()) {
        for (char& c : warning)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';  // one line each
        text += "⚠ " + warning + "\n";
    }
    return writeOut(io, text);
}

}  // namespace quild::cli
