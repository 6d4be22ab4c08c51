/*
 * Implements the diff and show commands, which read one or two files as documents or projects and
 * print a change list or a stable text form. readVersion parses a file, decides between project
 * and single document, loads it without giving records new ids, and passes each loading warning to
 * the error stream with the file's path. diffCommand reads the old version before the new one,
 * refuses to compare a project with a document, and builds one Diff either way. Output goes
 * through writeText, and only after the output is written does the exit status report whether
 * anything differed.
 */
#include "cli/diff_command.h"

#include <new>
#include <optional>

#include "cli/output.h"
#include "core/compare/diff_text.h"
#include "core/compare/document_diff.h"
#include "core/compare/show_text.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/project/project.h"

namespace quild::cli {

namespace {

// Returned only after the diff text was written in full, so a failed write reports the write
// status instead.
constexpr int kDiffer = 1;

// One version as read for comparing: records keep the ids they have and get none, so that a file
// never saved by this program is compared by places.
struct Version {
    bool project = false;
    Value value;              // the loaded document, or the read project
    Value keptSlots;          // a project's slots that could not be read, as stored
};

// The version, or none after the reason was written to the error stream.
std::optional<Version> readVersion(const std::string& path, Streams io) {
    // Starts as the out-of-memory error so that a bad_alloc thrown while reading leaves a failed
    // result, which is then reported like any other unreadable file.
    Result<Value> parsed = Error::outOfMemory("メモリが足りません");
    try {
        parsed = json::readJsonFile(path);
    } catch (const std::bad_alloc&) {
    }
    if (!parsed) {
        line(io.err, "ファイルを開けませんでした: " + path + ": " + parsed.error().message);
        return std::nullopt;
    }
    // Loading with assignRecordIds off keeps both versions' records exactly as stored, so neither
    // side gains ids the other lacks.
    const LoadOptions asStored{.assignRecordIds = false};
    if (isProjectValue(parsed.value())) {
        // A file that looks like a project but has no object of documents is rejected here, before
        // readProject sees it.
        if (!hasDocumentTable(parsed.value())) {
            line(io.err, "ファイルを開けませんでした: " + path + ": プロジェクトファイルではありません（documents がオブジェクトではありません）。");
            return std::nullopt;
        }
        ReadProject read = readProject(parsed.value(), asStored);
        // Warnings carry the path because two files are read and their warnings share one stream.
        for (const std::string& warning : read.warnings) line(io.err, path + ": " + warning);
        return Version{true, std::move(read.project), std::move(read.keptSlots)};
    }
    auto loaded = loadDocument(parsed.value(), asStored);
    if (!loaded) {
        line(io.err, "ファイルを開けませんでした: " + path + ": " + loaded.error().message);
        return std::nullopt;
    }
    for (const std::string& warning : loaded->warnings) line(io.err, path + ": " + warning);
    return Version{false, std::move(loaded->document), Value()};
}

int writeText(const std::string& text, Streams io) {
    if (std::fwrite(text.data(), 1, text.size(), io.out) != text.size() || std::fflush(io.out) != 0) {
        line(io.err, "出力を書き込めませんでした。");
        return kWriteFailed;
    }
    return kOk;
}

}  // namespace

int diffCommand(const std::vector<std::string>& args, Streams io) {
    bool asJson = false;
    std::vector<std::string> paths;
    for (const std::string& arg : args) {
        if (arg == "--json") asJson = true;
        else if (arg.size() > 1 && arg[0] == '-') return usage(io, "不明なオプションです: " + arg);
        else paths.push_back(arg);
    }
    if (paths.size() != 2) return usage(io, "diff には比較する 2 つのファイル (旧、新) を指定してください。");
    const std::optional<Version> before = readVersion(paths[0], io);
    if (!before) return kUnreadable;
    const std::optional<Version> after = readVersion(paths[1], io);
    if (!after) return kUnreadable;
    // A project against a single document has no common shape to compare, so this counts as an
    // unreadable input rather than a difference.
    if (before->project != after->project) {
        line(io.err, "比較できません: 文書ファイルとプロジェクトファイルは比較できません（" + paths[0] + "、" + paths[1] + "）。");
        return kUnreadable;
    }
    // A single document's comparison is wrapped in a Diff so that both cases share one text and
    // JSON writer.
    const Diff diff = before->project ? diffProjects(before->value, after->value, before->keptSlots, after->keptSlots)
                                      : Diff{{diffDocuments(before->value, after->value)}, {}};
    // A short write or a failed flush, such as a closed pipe, takes precedence over the differ
    // status.
    const int status = writeText(asJson ? json::fileFormText(diffJson(diff)) : diffText(diff), io);
    if (status != kOk) return status;
    return diff.empty() ? kOk : kDiffer;
}

int showCommand(const std::vector<std::string>& args, Streams io) {
    if (args.size() != 1) return usage(io, "show にはファイルを 1 つ指定してください。");
    const std::optional<Version> version = readVersion(args[0], io);
    if (!version) return kUnreadable;
    return writeText(version->project ? projectShowText(version->value) : documentShowText(version->value), io);
}

}  // namespace quild::cli
