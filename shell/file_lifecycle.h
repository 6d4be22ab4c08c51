#pragma once
// Where documents and projects meet the file system: new, open, save, save as, gathering loose
// document files into a project, importing one document into the open project, the file named on
// the command line, the window's close request and its title. Every step that would throw away
// unsaved changes passes the unsaved-changes decision first.
//
// Steps that wait for the decision take a continuation and may finish later; the native dialogs
// are modal, so everything else answers at once. A continuation never runs after its
// FileLifecycle has been destroyed (the root view that owned it has ended).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"
#include "core/store/document_store.h"
#include "shell/native_ops.h"
#include "shell/unsaved_decision.h"

namespace quild::host {
struct HostContext;
}

namespace quild::shell {

inline constexpr std::string_view kProductTitle = "ORVIK QUILD 手順書エディター";

// The question before writing over a file that changed since it was read or saved.
inline constexpr std::string_view kChangedOnDisk = "ファイルが他のプログラムによって変更されています。上書きしますか？";

// The prefixes of the messages the callers show.
inline constexpr std::string_view kOpenFailed = "ファイルを開けませんでした: ";
inline constexpr std::string_view kGatherFailed = "取り込みに失敗しました: ";
inline constexpr std::string_view kSaveFailed = "保存できませんでした: ";
inline constexpr std::string_view kStartupOpenFailed = "起動時にファイルを開けませんでした: ";

// The outcome of open, import and gather. A failure the user must be told about travels
// separately, as the Error of a Result.
struct FileOpResult {
    bool ok = false;                        // the store changed
    std::vector<std::string> warnings;      // lines for the user, in order; also when !ok
    std::optional<std::string> savedPath;   // gather: the project file written
};

// A host command: a name and one object of named arguments, answered with a value or an error.
using HostCommand = std::function<Result<json::Value>(std::string_view name, const json::Value& arguments)>;
// The host's own dispatcher; a name it does not know fails with a short text.
HostCommand hostCommandsOf(host::HostContext& context);

// The window title: "● " while dirty, the file name (or "（無題）"), " — " and the product title;
// the bare product title without a current document.
// `pendingEdit`: a field holds text not yet committed, which is an unsaved change too.
std::string windowTitle(const DocumentState& state, bool pendingEdit = false);
// Everything after the last "\" or "/".
std::string_view fileNameOf(std::string_view path);
// The name "save as" offers: no folder, the dialog opens where it likes. Characters a file name
// cannot hold (a folder separator above all) become "_".
std::string defaultSaveName(const DocumentState& state);
// The path a save dialog answered, with the chosen type entry's first extension added when the
// name has none the editor opens (".mld", ".mlproj", ".json"), as native save dialogs do.
std::string withTypeExtension(std::string_view path, const FileFilters& filters, std::size_t chosen);
std::string joinLines(const std::vector<std::string>& lines);

class FileLifecycle {
public:
    template <class T>
    using Then = std::function<void(T)>;
    using Opened = Result<FileOpResult>;

    // Sets the window title and keeps it in step with the store from then on.
    FileLifecycle(DocumentStore& store, NativeOps& native, UnsavedDecision& decision, HostCommand host);
    ~FileLifecycle();
    FileLifecycle(const FileLifecycle&) = delete;
    FileLifecycle& operator=(const FileLifecycle&) = delete;

    // Runs before every step that writes what is open or may throw it away (save, save as, the
    // gate, the close request): the views commit a text field's pending edit there.
    void setBeforeFileStep(std::function<void()> run) { beforeFileStep_ = std::move(run); }
    // A field holds text not yet committed: the title shows the unsaved mark meanwhile.
    void showPendingEdit(bool pending);
    // Runs when the user answers "保存しない" to the unsaved-changes question: the recovery snapshot of
    // those changes goes with them.
    void setOnChangesDiscarded(std::function<void()> run) { changesDiscarded_ = std::move(run); }

    // ---- the gate: true = go on, false = stay. Without unsaved changes it answers at once.
    void confirmDiscardOrSave(Then<bool> then);

    // ---- gated
    void newDocumentWithGate(const json::Value& templ);
    void newProjectWithGate();
    void closeDocumentWithGate();
    void openWithDialog(Then<Opened> then);
    void openPathWithGate(std::string path, Then<Opened> then);
    void gatherFilesIntoProject(Then<Opened> then);
    // An Excel workbook (its first visible sheet) or CSV file chosen in the open dialog, as a new
    // document of the template that shows as unsaved. The reader's warnings are the result's.
    void importSheetWithGate(const json::Value& templ, Then<Opened> then);

    // ---- not gated
    // Reads the file, loads it as a project or a document. A missing template is a result with
    // ok false and its message as the one warning; any other failure is the Error.
    Opened openPath(const std::string& path);
    // Picks one loose document and puts it into its slot of the open project.
    Opened importDocumentIntoProject();
    // True when written. No document and no project: false. No path yet: save as.
    Result<bool> saveCurrent();
    // True when written; false when there is nothing to save or the dialog was cancelled.
    Result<bool> saveCurrentAs();

    // ---- building blocks
    // File access only: bytes, UTF-8 decoding (mark dropped, bad bytes replaced), JSON.
    Result<json::Value> readJsonFile(const std::string& path);
    // File access, and when that fails for any reason the host's reader; the second failure is
    // the one reported.
    Result<json::Value> readOpenableDocument(const std::string& path);
    // Renames the file to the first free backup name and answers that name. Never replaces an
    // existing file.
    Result<std::string> setAsideFile(const std::string& path);
    // The fingerprint of the bytes of `path` as last read or written here, if it is the file known.
    std::optional<std::uint64_t> knownContentHash(const std::string& path) const;
    // What is open was made from the bytes with this fingerprint at `path` (work brought back after
    // a crash): a save there asks first when the file holds other bytes now.
    void expectContent(const std::string& path, std::uint64_t contentHash);

    // ---- what the buttons run: the operation, then its outcome in a message box
    void openWithDialogAndReport();
    void importSheetWithGateAndReport(const json::Value& templ);
    void gatherFilesIntoProjectAndReport();
    void saveCurrentAndReport();
    void saveCurrentAsAndReport();
    // Once, when the root view starts: the command line's file, if any.
    void startupOpen();

    // ---- the window's close request
    // True: let the window close now. False: held back; the decision runs and, when it lets the
    // user go on, the window is destroyed.
    bool closeRequested();
    bool closing() const noexcept { return closing_; }

private:
    // Wraps a continuation so it does nothing once this object is gone.
    template <class F>
    auto whileAlive(F f) {
        return [alive = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) mutable {
            if (alive.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }
    Opened gatherPaths(const std::vector<std::string>& paths);
    Status writeCurrent(const DocumentState& state, const std::string& path);
    // The save dialog, the type entry's extension, and the overwrite question for a name the
    // dialog did not see; nullopt when the user backs out.
    std::optional<std::string> askSavePath(const std::string& offered, const FileFilters& filters);
    // True to go on writing: the file is as it was when it was opened or last saved, or the
    // user says to overwrite the other program's change.
    bool mayOverwrite(const std::string& path);
    // Notes the size, modification time and content fingerprint of the file now at `path` (just
    // read or written); nullopt for a content that was not seen byte for byte.
    void remember(const std::string& path, Result<std::optional<FileInfo>> info,
                  std::optional<std::uint64_t> contentHash);
    // A file read for opening: its value, and the fingerprint of its bytes when they came
    // through file access (the host's reader hands back text only).
    struct ReadDocument {
        json::Value value;
        std::optional<std::uint64_t> contentHash;
    };
    Result<ReadDocument> readDocumentFile(const std::string& path);
    Result<ReadDocument> readJsonBytes(const std::string& path);
    void report(const Opened& outcome, std::string_view failurePrefix, MessageKind warningKind = MessageKind::Warning);
    void refreshTitle(const DocumentState& state);
    void commitPendingEdits();

    DocumentStore& store_;
    NativeOps& native_;
    UnsavedDecision& decision_;
    HostCommand host_;
    bool closing_ = false;
    std::function<void()> beforeFileStep_;
    std::function<void()> changesDiscarded_;
    bool pendingEdit_ = false;
    // The file last read or written, as it was then.
    struct KnownFile {
        std::string path;
        FileInfo info;
        std::optional<std::uint64_t> contentHash;
    };
    std::optional<KnownFile> known_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Subscription titleSubscription_;
};

}  // namespace quild::shell
