#pragma once
// Recovery snapshots: the unsaved workspace of a running editor, written now and then to a folder
// of the user's so that a crash or a power cut loses at most the last few seconds. A snapshot is
// one JSON file holding the documents or the project exactly as saving would write them, the file
// they belong to, the active slot, the selection, when it was taken and the format's version.
//
// Each running editor holds a lock file named like its snapshot: a snapshot whose lock nobody
// holds is left over from an editor that ended without cleaning up, and is offered at the next
// start. This file holds the format and the naming; the files themselves go through the platform.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/model/address.h"
#include "core/model/document_model.h"
#include "core/result.h"

namespace quild {

struct DocumentState;

inline constexpr std::string_view kRecoveryFormat = "orvikquild.recovery";
inline constexpr std::int64_t kRecoveryFormatVersion = 1;

// What a snapshot is taken from: shared values, so taking it costs next to nothing and it can be
// written out on another thread while the user goes on editing.
struct RecoveryContent {
    json::Value document;   // the single document; null in a project
    json::Value project;    // null without a project
    json::Value keptSlots;  // the project file's entries that could not be read
    std::optional<std::string> filePath;
    std::optional<SlotKey> activeSlot;
    Selection selection;
    std::int64_t savedAtMs = 0;  // milliseconds since the epoch
    // The fingerprint of the file's bytes as the editor last read or wrote them: a save of the
    // restored work asks before it replaces what another program wrote there since.
    std::optional<std::uint64_t> fileHash;
};

RecoveryContent recoveryContentOf(const DocumentState& state, std::int64_t nowMs);
// The snapshot file's text. The content is written in the form a save gives it, so that what comes
// back is what a save of it would have written.
std::string recoverySnapshotText(const RecoveryContent& content);

// A snapshot read back: the document or project value as it was parsed (to be opened as a file of
// that content is), with what went with it.
struct RecoveredWorkspace {
    json::Value content;
    bool isProject = false;
    std::optional<std::string> filePath;
    std::optional<SlotKey> activeSlot;
    Selection selection;
    std::int64_t savedAtMs = 0;
    std::optional<std::uint64_t> fileHash;
};

// Never throws on bad input: a text that is not a snapshot of this format (or of a later version)
// is an Error with the reason in Japanese.
Result<RecoveredWorkspace> readRecoverySnapshot(std::string_view text);

// ---- names in the recovery folder
// A running editor's session: its process and start time, unique on one machine.
std::string recoverySessionName(std::int64_t processId, std::int64_t startMs);
std::string recoverySnapshotFileName(std::string_view session);  // "<session>.snapshot.json"
std::string recoveryLockFileName(std::string_view session);      // "<session>.lock"
// The sessions of the snapshots among a folder's file names, and of the lock files, sorted.
std::vector<std::string> snapshotSessions(const std::vector<std::string>& fileNames);
std::vector<std::string> lockSessions(const std::vector<std::string>& fileNames);
// The name an unreadable snapshot is set aside under: "<name>.broken", then "<name>.broken-2", ...
std::string brokenSnapshotName(std::string_view fileName, int attempt);

// "2026/12/18 13:45" in the machine's time zone.
std::string recoveryTimeText(std::int64_t msSinceEpoch);
// "前回、保存されていない変更が残っています（<file name or 無題>、<time>）。復元しますか？"
std::string recoveryQuestion(const RecoveredWorkspace& recovered);

}  // namespace quild
