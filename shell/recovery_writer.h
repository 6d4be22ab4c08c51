#pragma once
// The recovery writer: while the workspace has unsaved changes, a snapshot of it goes to the
// recovery folder a little after the user stops (kQuietMs), and never later than kLatestMs after
// the first change it does not hold yet, so that steady typing is saved as well. The interface
// thread only takes the shared values (no copying, no text); the text is made and written on
// another thread, one file at a time, the newest snapshot of a file replacing one still waiting.
//
// The snapshot goes when nothing is unsaved any more (a save, a file opened or made, a close) and
// when the user throws the changes away ("保存しない").
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/recovery/recovery_snapshot.h"
#include "core/store/document_store.h"
#include "shell/native_ops.h"

namespace quild::shell {

// The writer's clock and wake-up: the program's timer, or a test's hand-driven one.
class RecoveryClock {
public:
    virtual ~RecoveryClock() = default;
    // Milliseconds since the epoch.
    virtual std::int64_t nowMs() = 0;
    // `wake` runs once on the interface thread after `delayMs`, in place of any wake-up waiting.
    virtual void wakeAfter(std::int64_t delayMs, std::function<void()> wake) = 0;
    virtual void cancelWake() = 0;
};

// Told once, at the next change after a snapshot could not be written; the reason follows.
inline constexpr std::string_view kRecoveryWriteFailed =
    "作業内容の控え（復元用のファイル）を書き込めませんでした。保存するまで、異常終了すると変更が失"
    "われます: ";

// Runs a job away from the interface thread, the jobs one at a time in the order given.
using OffThread = std::function<void(std::function<void()>)>;

// Where one editor's snapshot goes, and the lock that tells it belongs to a running editor.
struct RecoveryPlace {
    std::string snapshotPath;
    std::unique_ptr<FileLock> lock;
};

// This editor's own place in `folder`: a session of its own, its lock taken.
Result<RecoveryPlace> claimRecoveryPlace(NativeOps& native, const std::string& folder,
                                         std::int64_t processId, std::int64_t nowMs);
// "<folder>/<name>" with the platform's separator as the folder spells it.
std::string inFolder(const std::string& folder, const std::string& name);

class RecoveryWriter {
public:
    static constexpr std::int64_t kQuietMs = 2000;
    static constexpr std::int64_t kLatestMs = 5000;

    RecoveryWriter(DocumentStore& store, NativeOps& native, RecoveryClock& clock,
                   OffThread offThread, RecoveryPlace place);
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // The user threw the unsaved changes away: their snapshot goes, and nothing is written until
    // the next change.
    void changesDiscarded();
    // A snapshot brought back becomes this editor's: its next snapshots replace that file, which
    // keeps the restored work safe until it is saved. This editor's own snapshot and lock go.
    void adopt(RecoveryPlace place);
    const std::string& snapshotPath() const { return place_.snapshotPath; }
    // Where a snapshot learns the fingerprint of its file's bytes as last read or written (the file
    // lifecycle's), so that a save of the restored work can tell another program's change.
    void setFileFingerprint(
        std::function<std::optional<std::uint64_t>(const std::string& path)> of) {
        fingerprintOf_ = std::move(of);
    }
    // Where a snapshot gets the text still being typed in the window's fields: the workspace with
    // that text put in place, on a copy (neither the document nor its history changes). Called on
    // the interface thread when a snapshot is taken.
    void setPendingEdits(std::function<Workspace(const Workspace&)> applied) {
        pendingEdits_ = std::move(applied);
    }
    // A field's text not yet committed changed: it is unsaved work as well, and is written as a
    // change of the document would be.
    void pendingEditsChanged();

private:
    struct Outbox;
    void onChange(const DocumentState& after);
    void schedule();
    // The workspace as a snapshot holds it: the store's with the pending text put in.
    Workspace snapshotWorkspace(const DocumentState& state) const;
    void wake();
    void post(std::optional<RecoveryContent> content);
    void reportWriteFailure();

    DocumentStore& store_;
    NativeOps& native_;
    RecoveryClock& clock_;
    OffThread offThread_;
    std::function<std::optional<std::uint64_t>(const std::string& path)> fingerprintOf_;
    std::function<Workspace(const Workspace&)> pendingEdits_;
    RecoveryPlace place_;
    std::shared_ptr<Outbox> outbox_;
    // The workspace last written or thrown away; a change back to it writes nothing.
    Workspace handled_;
    Workspace seen_;        // the workspace of the last change heard
    bool written_ = false;  // a snapshot of this editor's may be on disk
    bool failureReported_ = false;
    std::optional<std::int64_t> pendingSince_;
    Subscription subscription_;
};

}  // namespace quild::shell
