/*
 * Runs a three-way merge of documents or projects, in the form git calls a merge driver.
 * merge3Command parses the arguments and refuses an output or conflicts file that would land on an
 * input. It then reads the three versions, two of them on worker threads, and checks that all
 * three are the same kind. It merges them with merge3Documents or merge3Projects and writes the
 * result atomically. Conflicts go to standard error one per line, and also to a JSON file with
 * --conflicts. The exit status follows output.h, with 1 meaning conflicts were found.
 */
#include "cli/merge_command.h"

#include <future>
#include <optional>
#include <string_view>

#include "cli/output.h"
#include "core/compare/merge3.h"
#include "core/io/atomic_write.h"
#include "core/io/file_info.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/project/project.h"

namespace quild::cli {

namespace {

// Status when at least one conflict was settled by keeping the OURS value. It is the "result the
// caller must look at" status of output.h.
constexpr int kConflicts = 1;

// Printed to standard output only for --help or -h, and the command then ends with status 0 or 74.
const char* const kMerge3Help =
    "使い方: quild merge3 BASE OURS THEIRS [-o OUT] [--conflicts OUT.json]\n"
    "\n"
    "共通の元の版 BASE から OURS (こちら) と THEIRS (あちら) がそれぞれ編集した文書 (.mld)\n"
    "またはプロジェクト (.mlproj) を、レコード (rid、rid のないレコードはグループ名と位置) ごとに\n"
    "3-way マージします。片方だけの変更 (項目の編集・追加・削除・移動、リンク、表のセル、図、\n"
    "グループ、文書情報) は取り込み、リンクは両方の追加を合わせます。同じ項目を違う値にした、\n"
    "片方が削除したレコードをもう片方が変更した、同じレコードを別々の場所に移動した、の 3 つは\n"
    "競合です。競合した箇所はこちら (OURS) の値を残し、標準エラー出力に 1 件 1 行で (レコードの\n"
    "番号と名前、項目、元・こちら・あちらの値) 書きます。番号は付け直します。\n"
    "結果は OUT に、-o がなければ OURS に書きます (git のマージドライバー %O %A %B の形)。\n"
    "途中で失敗しても元のファイルは壊れません。--conflicts OUT.json なら競合を JSON でも書きます。\n"
    "git での設定:\n"
    "  .gitattributes:  *.mld merge=quild diff=quild\n"
    "                   *.mlproj merge=quild diff=quild\n"
    "  git config merge.quild.driver \"quild merge3 %O %A %B\"\n"
    "  git config diff.quild.textconv \"quild show\"\n"
    "終了コード: 0 競合なし、1 競合あり、2 入力を読み込めない (何も書きません)、\n"
    "64 使い方の誤り、74 出力を書き込めない。\n";

// Without `out` the result replaces the OURS path; without `conflicts` no JSON list is written.
struct Merge3Arguments {
    std::string base, ours, theirs;
    std::optional<std::string> out;
    std::optional<std::string> conflicts;
    bool help = false;
};

// Options may come before, between or after the three files. An unknown option or a -o or
// --conflicts with no value fails at once, even if --help was also given. A lone "-" is taken as a
// file name.
std::optional<Merge3Arguments> parseArguments(const std::vector<std::string>& args, Streams io) {
    Merge3Arguments parsed;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "-o" || arg == "--conflicts") {
            if (i + 1 >= args.size()) {
                usage(io, arg + " には出力先のファイルを指定してください。");
                return std::nullopt;
            }
            (arg == "-o" ? parsed.out : parsed.conflicts) = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage(io, "不明なオプションです: " + arg);
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    // Checked before the file count, so `merge3 --help` needs no files.
    if (parsed.help) return parsed;
    if (positional.size() != 3) {
        usage(io, "merge3 には元の版、こちらの版、あちらの版の 3 つのファイルを指定してください。");
        return std::nullopt;
    }
    // Positional order is fixed: BASE, OURS, THEIRS, matching git's %O %A %B.
    parsed.base = positional[0], parsed.ours = positional[1], parsed.theirs = positional[2];
    return parsed;
}

// One version as it was read: a document or a project, with what reading it had to say.
struct Version {
    // Selects the meaningful field: `read` for a project, `document` for a single document.
    bool project = false;
    Value document;
    ReadProject read;
};

// Messages are kept even when the version was read, because they carry the reader's warnings.
struct ReadVersion {
    std::optional<Version> version;  // none: it cannot be read
    std::vector<std::string> messages;
};

// Records without a rid stay without one, so that the versions line up by place. Safe to run on
// several files at once: the three versions are read side by side.
ReadVersion readVersion(const std::string& path) {
    // The same options go to readProject and to loadDocument, so both kinds keep rid-less records
    // as they are.
    const LoadOptions asFound{.assignRecordIds = false};
    ReadVersion out;
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        out.messages.push_back("ファイルを開けませんでした: " + path + ": " + parsed.error().message);
        return out;
    }
    Version version;
    // A project is detected first; anything else is tried as a document.
    if (isProjectValue(parsed.value())) {
        // A project without its document table is refused rather than read as a project with no
        // documents.
        if (!hasDocumentTable(parsed.value())) {
            out.messages.push_back("ファイルを開けませんでした: " + path +
                                   ": プロジェクトファイルではありません（documents がオブジェクトではありません）。");
            return out;
        }
        version.project = true;
        version.read = readProject(parsed.value(), asFound);
        // Each message is prefixed with the path, so the three files' messages can be told apart
        // on standard error.
        for (const std::string& warning : version.read.warnings) out.messages.push_back(path + ": " + warning);
        out.version = std::move(version);
        return out;
    }
    auto loaded = loadDocument(parsed.value(), asFound);
    if (!loaded) {
        out.messages.push_back("ファイルを開けませんでした: " + path + ": " + loaded.error().message);
        return out;
    }
    for (const std::string& warning : loaded->warnings) out.messages.push_back(path + ": " + warning);
    version.document = std::move(loaded->document);
    out.version = std::move(version);
    return out;
}

// Compares file identities, so two different spellings of one path still match. It answers false
// when either lookup fails or finds nothing, so a not-yet-existing output never matches here.
bool sameFile(const std::string& a, const std::string& b) {
    auto first = fileInfo(a);
    auto second = fileInfo(b);
    return first && first.value() && second && second.value() && first.value()->identity == second.value()->identity;
}

// The return after the switch covers a value outside the three named kinds.
std::string_view kindName(ConflictKind kind) {
    switch (kind) {
    case ConflictKind::Field: return "field";
    case ConflictKind::RemovedAndChanged: return "removed_and_changed";
    case ConflictKind::Moved: return "moved";
    }
    return "field";
}

// Builds {"conflicts":[...]}. For a plain document merge docKey is empty, and the document is then
// named "document".
Value conflictsValue(const std::vector<MergeConflict>& conflicts) {
    std::vector<Value> list;
    list.reserve(conflicts.size());
    for (const MergeConflict& c : conflicts)
        list.push_back(Value::object({{"document", c.docKey.empty() ? Value("document") : Value(c.docKey)},
                                      {"kind", Value(kindName(c.kind))},
                                      {"record", Value::object({{"rid", c.rid}, {"no", c.no}, {"label", c.label}})},
                                      {"field", c.field},
                                      {"base", c.base},
                                      {"ours", c.ours},
                                      {"theirs", c.theirs}}));
    return Value::object({{"conflicts", Value::array(std::move(list))}});
}

// Reports the path and reason, and answers the write-failure status 74.
int reportWriteFailure(const std::string& path, const Error& failure, Streams io) {
    line(io.err, "書き込めませんでした: " + path + ": " + failure.message);
    return kWriteFailed;
}

}  // namespace

int merge3Command(const std::vector<std::string>& args, Streams io) {
    const auto parsed = parseArguments(args, io);
    if (!parsed) return kUsage;
    if (parsed->help) {
        if (std::fputs(kMerge3Help, io.out) < 0 || std::fflush(io.out) != 0) return kWriteFailed;
        return kOk;
    }
    // Defaults to OURS, which is what git expects of a driver given %A.
    const std::string out = parsed->out.value_or(parsed->ours);
    // The result replaces OURS only: BASE and THEIRS are inputs the caller keeps, and the list of
    // conflicts goes to a file of its own.
    for (const std::string* input : {&parsed->base, &parsed->theirs}) {
        // OURS itself is not checked, because replacing it is the intended result.
        if (!sameFile(out, *input)) continue;
        line(io.err, "出力先が入力ファイル " + *input + " と同じです。別の出力先を指定してください。");
        return kWriteFailed;
    }
    for (const std::string* file : {&parsed->base, &parsed->ours, &parsed->theirs, &out}) {
        // Plain string equality is tried first because sameFile is false for files that don't
        // exist yet. It catches `-o new.mld --conflicts new.mld`.
        if (!parsed->conflicts || (*parsed->conflicts != *file && !sameFile(*parsed->conflicts, *file))) continue;
        line(io.err, "--conflicts の出力先が " + *file + " と同じです。別のファイルを指定してください。");
        return kWriteFailed;
    }

    // Every input is read before anything is written; the three side by side, as reading is most
    // of a merge's time. Their messages come out in the order of the arguments.
    auto readingOurs = std::async(std::launch::async, readVersion, parsed->ours);
    auto readingTheirs = std::async(std::launch::async, readVersion, parsed->theirs);
    ReadVersion read[] = {readVersion(parsed->base), readingOurs.get(), readingTheirs.get()};
    for (const ReadVersion& one : read)
        for (const std::string& message : one.messages) line(io.err, message);
    // If any version is unreadable the command stops with 2 before any file is written.
    if (!read[0].version || !read[1].version || !read[2].version) return kUnreadable;
    const Version* base = &*read[0].version;
    const Version* ours = &*read[1].version;
    const Version* theirs = &*read[2].version;
    // All three must be documents or all three projects.
    if (base->project != ours->project || ours->project != theirs->project) {
        line(io.err, "ファイルを開けませんでした: 文書とプロジェクトはマージできません（3 つとも同じ種類のファイルにしてください）。");
        return kUnreadable;
    }

    std::vector<MergeConflict> conflicts;
    // Starts as a success placeholder; both branches below overwrite it with the real write
    // result.
    Result<Written> written = Written{};
    if (ours->project) {
        ProjectMerge merged = merge3Projects(base->read, ours->read, theirs->read);
        // The merged slots that could not be read are passed along, so projectText can keep them
        // in the written project.
        written = writeTextAtomically(out, projectText(merged.project, merged.keptSlots));
        conflicts = std::move(merged.conflicts);
    } else {
        DocumentMerge merged = merge3Documents(base->document, ours->document, theirs->document);
        written = writeFileFormAtomically(out, merged.document);
        conflicts = std::move(merged.conflicts);
    }
    // On a write failure the conflicts are neither printed nor listed, and the status is 74 rather
    // than 1.
    if (!written) return reportWriteFailure(out, written.error(), io);

    // Conflict lines are printed only after the result is on disk.
    for (const MergeConflict& conflict : conflicts) line(io.err, conflictLine(conflict));
    if (parsed->conflicts) {
        // Written even when there are no conflicts, giving an empty array.
        auto listed = writeFileFormAtomically(*parsed->conflicts, conflictsValue(conflicts));
        if (!listed) return reportWriteFailure(*parsed->conflicts, listed.error(), io);
    }
    if (conflicts.empty()) return kOk;
    // git names OURS by a temporary file, so the summary names no file.
    line(io.err, "競合 " + std::to_string(conflicts.size()) + " 件: こちらの値を残しました。");
    return kConflicts;
}

}  // namespace quild::cli
