#pragma once
// At start-up: the snapshots in the recovery folder that no running editor holds are left over
// from an editor that ended without saving (a crash, a kill, a power cut). Each is offered in turn
// ("復元" / "破棄" / "後で"). "復元" opens the workspace as it was, unsaved, with its file path, so
// that a save writes the original file; "破棄" removes the snapshot; "後で" keeps it for the next
// start. A snapshot that cannot be read is set aside as "*.broken" (never removed) and reported
// once.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/recovery/recovery_snapshot.h"
#include "core/store/document_store.h"
#include "shell/file_lifecycle.h"
#include "shell/native_ops.h"
#include "shell/recovery_decision.h"
#include "shell/recovery_writer.h"

namespace quild::shell {

// The message about snapshots set aside, one line for each.
inline constexpr std::string_view kRecoverySetAside =
    "復元用のファイルを読み込めなかったため、別の名前で残しました:";

class RecoveryOffers {
public:
    RecoveryOffers(DocumentStore& store, NativeOps& native, FileLifecycle& lifecycle,
                   RecoveryDecision& decision, RecoveryWriter& writer, std::string folder);
    ~RecoveryOffers();
    RecoveryOffers(const RecoveryOffers&) = delete;
    RecoveryOffers& operator=(const RecoveryOffers&) = delete;

    // Once, when the window is up: looks through the folder and asks about the first snapshot.
    void start();
    // How many snapshots wait for their question (the one asked now included).
    std::size_t waiting() const { return offers_.size(); }

private:
    struct Offer {
        std::string snapshotPath;
        std::unique_ptr<FileLock> lock;  // held while it is offered: no other editor offers it too
        RecoveredWorkspace recovered;
    };
    // Sets the snapshot aside; the line telling where it went, or why it could not.
    std::string setAside(const std::string& folder, const std::string& fileName,
                         const std::string& reason);
    void askNext();
    void answered(RecoveryChoice choice);
    void restore(Offer offer);

    DocumentStore& store_;
    NativeOps& native_;
    FileLifecycle& lifecycle_;
    RecoveryDecision& decision_;
    RecoveryWriter& writer_;
    std::string folder_;
    std::deque<Offer> offers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quild::shell
