/*
 * Turns the open workspace (a project with its kept slot entries, or a single document) into
 * snapshot text, together with its file path, active slot, selection, save time and file hash. It
 * also reads that text back into a RecoveredWorkspace and builds the texts used around it.
 * recoveryContentOf captures a DocumentState, and recoverySnapshotText writes the metadata first
 * and the content last. readRecoverySnapshot checks format, version and content shape before
 * taking any member, and tolerates bad optional members by dropping them. Session names are
 * derived from directory file names by stripping the snapshot or lock ending, and the snapshot and
 * lock file names are built back from them the same way.
 */
#include "core/recovery/recovery_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/project/project.h"
#include "core/store/document_store.h"

namespace quild {

namespace {

using json::Value;

constexpr std::string_view kSnapshotEnding = ".snapshot.json";
constexpr std::string_view kLockEnding = ".lock";
constexpr std::string_view kUntitled = "無題";

// A missing position is written as JSON null, which indexOf reads back as none.
Value indexOrNull(const std::optional<std::size_t>& index) {
    return index ? Value(static_cast<unsigned long long>(*index)) : Value();
}

Value selectionValue(const Selection& selection) {
    // No selection is written as null, and selectionOf turns that back into no selection.
    if (!selection) return Value();
    return Value::emptyObject()
        .set("gi", Value(static_cast<unsigned long long>(selection->gi)))
        .set("ci", indexOrNull(selection->ci))
        .set("ii", indexOrNull(selection->ii));
}

// A position as written by selectionValue; anything else is no position.
std::optional<std::size_t> indexOf(const Value& value) {
    // Rejects strings, fractions and negatives alike: 2.5 or -1 give none.
    if (!value.isInteger() || value.int64() < 0) return std::nullopt;
    return static_cast<std::size_t>(value.int64());
}

// A selection that does not read back is dropped: the workspace matters, not where the user was.
Selection selectionOf(const Value& value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<std::size_t> gi = indexOf(value["gi"]);
    // Only a bad gi drops the whole selection; a bad ci or ii loses just that part of the address.
    if (!gi) return std::nullopt;
    return Address{*gi, indexOf(value["ci"]), indexOf(value["ii"])};
}

std::string_view endingStripped(std::string_view name, std::string_view ending) {
    // A name that is only the ending gives "" and is skipped by the caller, so no session is
    // empty: "a.snapshot.json" gives "a".
    if (name.size() <= ending.size() || !name.ends_with(ending)) return {};
    return name.substr(0, name.size() - ending.size());
}

std::vector<std::string> sessionsEndingWith(const std::vector<std::string>& fileNames,
                                            std::string_view ending) {
    std::vector<std::string> out;
    for (const std::string& name : fileNames)
        if (std::string_view session = endingStripped(name, ending); !session.empty())
            out.emplace_back(session);
    // Sorted, so the result does not depend on the order in which fileNames were listed.
    std::sort(out.begin(), out.end());
    return out;
}

std::string_view baseName(std::string_view path) {
    // Both separators count: "C:\\docs\\spec.mld" gives "spec.mld", and a path without one is
    // returned whole.
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

RecoveryContent recoveryContentOf(const DocumentState& state, std::int64_t nowMs) {
    RecoveryContent out;
    // Only one of project and document is filled; the kept slot entries go along, so the snapshot
    // writes unreadable slots back as their text.
    if (state.hasProject()) {
        out.project = state.project();
        out.keptSlots = state.keptSlots();
    } else {
        out.document = state.document();
    }
    out.filePath = state.filePath;
    out.activeSlot = state.activeSlot();
    out.selection = state.selection;
    // The time comes from the caller, not from the state.
    out.savedAtMs = nowMs;
    return out;
}

std::string recoverySnapshotText(const RecoveryContent& content) {
    // The kind follows from whether a project was captured; readRecoverySnapshot relies on the
    // "kind" member written from it.
    const bool project = !content.project.isNull();
    Value meta =
        Value::emptyObject()
            .set("format", Value(kRecoveryFormat))
            .set("version", Value(static_cast<long long>(kRecoveryFormatVersion)))
            .set("savedAt", Value(static_cast<long long>(content.savedAtMs)))
            .set("filePath", content.filePath ? Value(*content.filePath) : Value())
            .set("kind", Value(project ? "project" : "document"))
            .set("activeSlot",
                 content.activeSlot ? Value(slotKeyName(*content.activeSlot)) : Value())
            .set("selection", selectionValue(content.selection))
            .set("fileHash", content.fileHash
                                 ? Value(static_cast<unsigned long long>(*content.fileHash))
                                 : Value());
    // The content goes in last, as the save writes it: a project's unreadable entries keep their
    // text. The file form of the rest ends in "\n}\n"; the content is joined in before the brace.
    std::string text = json::fileFormText(meta);
    text.resize(text.size() - 3);
    text += ",\n  \"content\": ";
    std::string body = project ? projectText(content.project, content.keptSlots)
                               : json::fileFormText(content.document);
    while (!body.empty() && body.back() == '\n') body.pop_back();
    text += body;
    text += "\n}\n";
    return text;
}

Result<RecoveredWorkspace> readRecoverySnapshot(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed)
        return Error::invalid("復元用のファイルを読み取れません（" + parsed.error().message + "）");
    const Value& root = parsed.value();
    if (!root.isObject() || !root["format"].isString() || root["format"].str() != kRecoveryFormat)
        return Error::invalid("復元用のファイルではありません");
    const Value& version = root["version"];
    // The version must be an integer of at least 1; a larger one than kRecoveryFormatVersion is
    // refused rather than half read.
    if (!version.isInteger() || version.int64() < 1)
        return Error::invalid("復元用のファイルの版が読み取れません");
    if (version.int64() > kRecoveryFormatVersion)
        return Error::invalid("新しい版のエディターが書いた復元用のファイルです");

    RecoveredWorkspace out;
    out.content = root["content"];
    // Any kind other than "project" is read as a document.
    out.isProject = root["kind"].str() == "project";
    // Project content must carry the project schema; document content only has to be an object.
    if (out.isProject ? !isProjectValue(out.content) : !out.content.isObject())
        return Error::invalid("復元用のファイルに文書がありません");
    // An empty path counts as none, so recoveryQuestion shows the untitled name.
    if (const Value& path = root["filePath"]; path.isString() && !path.str().empty())
        out.filePath = std::string(path.str());
    // The active slot is taken only for a project.
    if (out.isProject) out.activeSlot = slotFromName(root["activeSlot"].str());
    out.selection = selectionOf(root["selection"]);
    if (root["savedAt"].isInteger()) out.savedAtMs = root["savedAt"].int64();
    // The hash is written as unsigned, but the parser may give a signed integer; both kinds are
    // mapped to the same 64-bit value.
    if (const Value& hash = root["fileHash"]; hash.isInteger())
        out.fileHash = hash.kind() == json::Kind::UInt ? hash.uint64()
                                                       : static_cast<std::uint64_t>(hash.int64());
    return out;
}

std::string recoverySessionName(std::int64_t processId, std::int64_t startMs) {
    return "session-" + std::to_string(processId) + "-" + std::to_string(startMs);
}

std::string recoverySnapshotFileName(std::string_view session) {
    return std::string(session) + std::string(kSnapshotEnding);
}

std::string recoveryLockFileName(std::string_view session) {
    return std::string(session) + std::string(kLockEnding);
}

std::vector<std::string> snapshotSessions(const std::vector<std::string>& fileNames) {
    return sessionsEndingWith(fileNames, kSnapshotEnding);
}

std::vector<std::string> lockSessions(const std::vector<std::string>& fileNames) {
    return sessionsEndingWith(fileNames, kLockEnding);
}

std::string brokenSnapshotName(std::string_view fileName, int attempt) {
    std::string out = std::string(fileName) + ".broken";
    // Attempt 0 gives "x.broken", 1 gives "x.broken-2", 2 gives "x.broken-3".
    if (attempt > 0) out += "-" + std::to_string(attempt + 1);
    return out;
}

std::string recoveryTimeText(std::int64_t msSinceEpoch) {
    // Milliseconds are cut to whole seconds and shown in local time; a failed conversion gives
    // "日時不明".
    const std::time_t seconds = static_cast<std::time_t>(msSinceEpoch / 1000);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &seconds) != 0) return "日時不明";
#else
    if (!localtime_r(&seconds, &local)) return "日時不明";
#endif
    char text[64];
    // Zero-padded fields down to the minute; seconds are left out.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

std::string recoveryQuestion(const RecoveredWorkspace& recovered) {
    // The base name of the path, or 無題 when there is no path or the path ends in a separator.
    std::string name(recovered.filePath ? baseName(*recovered.filePath) : kUntitled);
    if (name.empty()) name = kUntitled;
    return "前回、保存されていない変更が残っています（" + name + "、" +
           recoveryTimeText(recovered.savedAtMs) + "）。復元しますか？";
}

}  // namespace quild
