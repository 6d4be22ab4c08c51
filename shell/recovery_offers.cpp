#include "shell/recovery_offers.h"

#include <utility>

#include "core/model/document_model.h"

namespace quild::shell {

namespace {

// Enough for any folder a person looks into; guards against a stand-in that says every name is
// taken.
constexpr int kMaxSetAsideAttempts = 1000;

// The selection names a place the document has: a snapshot edited by hand must not point the views
// at nothing.
bool placeExists(const json::Value& document, const Address& at) {
    const auto groups = documentGroups(document);
    if (at.gi >= groups.size()) return false;
    const json::Value* container = &groups[at.gi];
    if (at.ci) {
        const auto children = groupChildren(*container);
        if (*at.ci >= children.size()) return false;
        container = &children[*at.ci];
    }
    return !at.ii || *at.ii < groupItems(*container).size();
}

}  // namespace

RecoveryOffers::RecoveryOffers(DocumentStore& store, NativeOps& native, FileLifecycle& lifecycle,
                               RecoveryDecision& decision, RecoveryWriter& writer,
                               std::string folder)
    : store_(store),
      native_(native),
      lifecycle_(lifecycle),
      decision_(decision),
      writer_(writer),
      folder_(std::move(folder)) {}

RecoveryOffers::~RecoveryOffers() = default;

void RecoveryOffers::start() {
    Result<std::vector<std::string>> names = native_.listFolder(folder_);
    // A folder that cannot be looked into holds nothing to offer; the editor starts as usual.
    if (!names) return;
    std::vector<std::string> setAsideLines;
    for (const std::string& session : snapshotSessions(names.value())) {
        const std::string fileName = recoverySnapshotFileName(session);
        const std::string path = inFolder(folder_, fileName);
        if (path == writer_.snapshotPath()) continue;
        // Held: a running editor's (or an editor offering it right now). Not to be touched.
        auto lock = native_.tryLockFile(inFolder(folder_, recoveryLockFileName(session)),
                                        "offered at start-up\n");
        if (!lock || !lock.value()) continue;
        Result<std::string> text = native_.readTextFile(path);
        Result<RecoveredWorkspace> recovered =
            text ? readRecoverySnapshot(text.value()) : Result<RecoveredWorkspace>(text.error());
        if (!recovered) {
            setAsideLines.push_back(setAside(folder_, fileName, recovered.error().message));
            continue;
        }
        offers_.push_back({path, std::move(lock).value(), std::move(recovered).value()});
    }
    // Lock files of editors long gone, with no snapshot beside them: taking the lock and letting go
    // removes them.
    for (const std::string& session : lockSessions(names.value())) {
        const std::string snapshot = inFolder(folder_, recoverySnapshotFileName(session));
        Result<bool> there = native_.exists(snapshot);
        if (snapshot == writer_.snapshotPath() || !there || there.value()) continue;
        (void)native_.tryLockFile(inFolder(folder_, recoveryLockFileName(session)), "");
    }
    if (!setAsideLines.empty()) {
        setAsideLines.insert(setAsideLines.begin(), std::string(kRecoverySetAside));
        native_.showMessage(MessageKind::Warning, joinLines(setAsideLines));
    }
    askNext();
}

std::string RecoveryOffers::setAside(const std::string& folder, const std::string& fileName,
                                     const std::string& reason) {
    const std::string from = inFolder(folder, fileName);
    auto failed = [&](const std::string& why) {
        return from + "（" + reason + "。別名にできませんでした: " + why + "）";
    };
    for (int n = 0; n < kMaxSetAsideAttempts; ++n) {
        const std::string to = inFolder(folder, brokenSnapshotName(fileName, n));
        Result<bool> taken = native_.exists(to);
        if (!taken) return failed(taken.error().message);
        if (taken.value()) continue;
        // No-replace: a name that appears meanwhile is not overwritten.
        Status renamed = native_.renameNoReplace(from, to);
        return renamed ? to + "（" + reason + "）" : failed(renamed.error().message);
    }
    return failed("空いている名前がありません");
}

void RecoveryOffers::askNext() {
    if (offers_.empty() || decision_.isOpen()) return;
    decision_.ask(recoveryQuestion(offers_.front().recovered),
                  [alive = std::weak_ptr<int>(alive_), this](RecoveryChoice choice) {
                      if (alive.lock()) answered(choice);
                  });
}

void RecoveryOffers::answered(RecoveryChoice choice) {
    Offer offer = std::move(offers_.front());
    offers_.pop_front();
    switch (choice) {
        case RecoveryChoice::Restore:
            // What is open now (another snapshot restored before) passes the unsaved-changes
            // question.
            lifecycle_.confirmDiscardOrSave(
                [alive = std::weak_ptr<int>(alive_), this,
                 offer = std::make_shared<Offer>(std::move(offer))](bool goOn) {
                    if (!alive.lock()) return;
                    // Held back: the snapshot stays for the next start.
                    if (goOn) restore(std::move(*offer));
                    askNext();
                });
            return;
        case RecoveryChoice::Discard:
            if (Status removed = native_.removeFile(offer.snapshotPath); !removed)
                native_.showMessage(MessageKind::Error, "復元用のファイルを削除できませんでした: " +
                                                            removed.error().message);
            break;
        case RecoveryChoice::Later:
            break;
    }
    // The lock goes with the offer: a snapshot kept is offered again at the next start.
    askNext();
}

void RecoveryOffers::restore(Offer offer) {
    const RecoveredWorkspace& recovered = offer.recovered;
    // Opened the way the file of that content is opened: the same checks, the same warnings.
    std::vector<std::string> warnings;
    if (recovered.isProject) {
        warnings = store_.loadProjectParsed(recovered.content, recovered.filePath);
    } else {
        auto loaded = store_.loadParsed(recovered.content, recovered.filePath);
        if (!loaded) {
            native_.showMessage(MessageKind::Error,
                                "復元できませんでした: " + loaded.error().message);
            return;
        }
        warnings = std::move(loaded).value();
    }
    store_.markUnsaved();
    if (recovered.filePath && recovered.fileHash)
        lifecycle_.expectContent(*recovered.filePath, *recovered.fileHash);
    if (recovered.activeSlot) store_.selectActiveSlot(*recovered.activeSlot);
    if (recovered.selection && placeExists(store_.state().document(), *recovered.selection))
        store_.select(recovered.selection);
    writer_.adopt({std::move(offer.snapshotPath), std::move(offer.lock)});
    if (!warnings.empty()) native_.showMessage(MessageKind::Warning, joinLines(warnings));
}

}  // namespace quild::shell
