#include "shell/recovery_writer.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/recovery/recovery_snapshot.h"

namespace quild::shell {

std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

Result<RecoveryPlace> claimRecoveryPlace(NativeOps& native, const std::string& folder,
                                         std::int64_t processId, std::int64_t nowMs) {
    const std::string session = recoverySessionName(processId, nowMs);
    auto lock = native.tryLockFile(inFolder(folder, recoveryLockFileName(session)),
                                   "pid " + std::to_string(processId) + "\n");
    if (!lock) return lock.error();
    // A name of this process and moment that another holds: nothing sensible to write to.
    if (!lock.value()) return Error::io("復元用のファイルの場所を確保できません");
    return RecoveryPlace{inFolder(folder, recoverySnapshotFileName(session)),
                         std::move(lock).value()};
}

// The jobs waiting for the writing thread, one per file, oldest first: the newest job for a file
// replaces the one waiting (a snapshot, or nullopt for its removal). Only one drain runs at a time.
struct RecoveryWriter::Outbox {
    struct Job {
        std::string path;
        std::optional<RecoveryContent> content;
    };
    std::mutex mutex;
    std::vector<Job> waiting;
    bool draining = false;
    std::optional<std::string> failure;  // why the last snapshot could not be written

    void noteWrite(const Status& written) {
        std::lock_guard<std::mutex> hold(mutex);
        if (written)
            failure.reset();
        else
            failure = written.error().message;
    }
    std::optional<std::string> lastFailure() {
        std::lock_guard<std::mutex> hold(mutex);
        return failure;
    }

    // Answers true when no drain is running and the caller must start one.
    bool put(Job job) {
        std::lock_guard<std::mutex> hold(mutex);
        auto same = std::find_if(waiting.begin(), waiting.end(),
                                 [&](const Job& j) { return j.path == job.path; });
        if (same != waiting.end())
            *same = std::move(job);
        else
            waiting.push_back(std::move(job));
        return !std::exchange(draining, true);
    }
    std::optional<Job> take() {
        std::lock_guard<std::mutex> hold(mutex);
        if (waiting.empty()) {
            draining = false;
            return std::nullopt;
        }
        Job job = std::move(waiting.front());
        waiting.erase(waiting.begin());
        return job;
    }
};

RecoveryWriter::RecoveryWriter(DocumentStore& store, NativeOps& native, RecoveryClock& clock,
                               OffThread offThread, RecoveryPlace place)
    : store_(store),
      native_(native),
      clock_(clock),
      offThread_(std::move(offThread)),
      place_(std::move(place)),
      outbox_(std::make_shared<Outbox>()) {
    subscription_ = store_.subscribe(
        [this](const DocumentState&, const DocumentState& after) { onChange(after); });
    onChange(store_.state());
}

RecoveryWriter::~RecoveryWriter() {
    subscription_.reset();
    clock_.cancelWake();
}

void RecoveryWriter::onChange(const DocumentState& after) {
    if (!after.dirty()) {
        // Saved, opened, made or closed: nothing is left to recover.
        clock_.cancelWake();
        pendingSince_.reset();
        handled_ = seen_ = after.workspace;
        if (written_) post(std::nullopt);
        return;
    }
    // Only the selection or the file path moved: that waits for the next change of content.
    if (same(after.workspace, seen_)) return;
    seen_ = after.workspace;
    if (same(after.workspace, handled_) && !pendingSince_) return;
    schedule();
}

void RecoveryWriter::pendingEditsChanged() {
    const DocumentState& state = store_.state();
    if (!state.hasDocument()) return;
    // Text typed back to what the snapshot holds leaves nothing to write.
    if (same(snapshotWorkspace(state), handled_) && !pendingSince_) return;
    schedule();
}

Workspace RecoveryWriter::snapshotWorkspace(const DocumentState& state) const {
    return pendingEdits_ ? pendingEdits_(state.workspace) : state.workspace;
}

void RecoveryWriter::schedule() {
    const std::int64_t now = clock_.nowMs();
    if (!pendingSince_) pendingSince_ = now;
    const std::int64_t due = std::min(now + kQuietMs, *pendingSince_ + kLatestMs);
    clock_.wakeAfter(std::max<std::int64_t>(0, due - now), [this] { wake(); });
}

void RecoveryWriter::wake() {
    pendingSince_.reset();
    reportWriteFailure();
    DocumentState state = store_.state();
    state.workspace = snapshotWorkspace(state);
    if (!state.dirty()) {
        // Typed back to what is saved: a snapshot of the text that was there goes.
        handled_ = state.workspace;
        if (written_) post(std::nullopt);
        return;
    }
    if (same(state.workspace, handled_)) return;
    handled_ = state.workspace;
    // Shared values only: the text is made on the writing thread.
    RecoveryContent content = recoveryContentOf(state, clock_.nowMs());
    if (content.filePath && fingerprintOf_) content.fileHash = fingerprintOf_(*content.filePath);
    post(std::move(content));
}

void RecoveryWriter::reportWriteFailure() {
    if (failureReported_) return;
    std::optional<std::string> failure = outbox_->lastFailure();
    if (!failure) return;
    // Once: a full disk would otherwise interrupt every pause in the typing.
    failureReported_ = true;
    native_.showMessage(MessageKind::Warning, std::string(kRecoveryWriteFailed) + *failure);
}

void RecoveryWriter::changesDiscarded() {
    clock_.cancelWake();
    pendingSince_.reset();
    handled_ = store_.state().workspace;
    post(std::nullopt);
}

void RecoveryWriter::adopt(RecoveryPlace place) {
    if (written_) post(std::nullopt);
    place_ = std::move(place);
    // The adopted file holds a snapshot until it is replaced or removed.
    written_ = true;
}

void RecoveryWriter::post(std::optional<RecoveryContent> content) {
    written_ = content.has_value();
    if (!outbox_->put({place_.snapshotPath, std::move(content)})) return;
    offThread_([outbox = outbox_, native = &native_] {
        while (std::optional<Outbox::Job> job = outbox->take()) {
            // A snapshot that cannot be written leaves the one before it; the next change tries
            // again, and the user hears of it then.
            if (job->content)
                outbox->noteWrite(
                    native->writeTextFile(job->path, recoverySnapshotText(*job->content)));
            else
                (void)native->removeFile(job->path);
        }
    });
}

}  // namespace quild::shell
