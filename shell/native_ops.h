#pragma once
// The platform operations the editor's file handling and views use: native file dialogs, message
// boxes, yes/no questions, file access and the main window. One Qt implementation for the running
// program, one scripted stand-in for the tests. Everything here is synchronous: the native dialogs
// are modal. (The unsaved-changes question is not here: it is drawn inside the window and answered
// later, see unsaved_decision.h.)
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/file_info.h"
#include "core/result.h"

namespace quild::shell {

// The outcome of an operation that answers nothing but may fail with a message.
struct Done {};
using Status = Result<Done>;

// One entry of a file dialog's type list: the name shown and the extensions, without the dot.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const FileFilter&) const = default;
};
using FileFilters = std::vector<FileFilter>;

// What a message box is about; the platform shows the matching icon. Questions are askYesNo.
enum class MessageKind { Information, Warning, Error };

// A save dialog's answer: the path as the dialog returned it and the type list entry chosen
// (an index into the filters given; 0 when the dialog cannot tell).
struct SaveChoice {
    std::string path;
    std::size_t filter = 0;
};

// A lock on a file that this process holds until the object is gone or the process ends in any
// way (a crash, a kill, a power cut): the system drops it, so a lock found held belongs to a
// running program. Letting go removes the lock file.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// The three type lists, in the order shown; none of them offers "all files".
const FileFilters& openFilters();          // documents and projects, current and legacy
const FileFilters& documentSaveFilters();  // a single document
const FileFilters& projectSaveFilters();   // a project

class NativeOps {
public:
    virtual ~NativeOps() = default;

    // ---- dialogs: nullopt when the user cancels
    // One existing file, no folders.
    virtual std::optional<std::string> openFileDialog(const FileFilters& filters) = 0;
    // Several existing files, no folders, in the dialog's order.
    virtual std::optional<std::vector<std::string>> openFilesDialog(const FileFilters& filters) = 0;
    // The dialog may or may not have added an extension to a typed name; the caller decides what
    // the chosen type entry means for it.
    virtual std::optional<SaveChoice> chooseSaveFile(const std::string& defaultPath,
                                                     const FileFilters& filters) = 0;
    // The chosen path alone, exactly as the dialog returned it.
    std::optional<std::string> saveFileDialog(const std::string& defaultPath, const FileFilters& filters);
    // A message box with one OK button and the kind's icon.
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;
    // True only for "yes".
    virtual bool askYesNo(const std::string& text) = 0;

    // ---- file access (paths are UTF-8)
    // The file's bytes exactly as stored; decoding (byte order mark, invalid sequences) is the
    // caller's.
    virtual Result<std::string> readTextFile(const std::string& path) = 0;
    // The bytes of a regular file of any kind (an image to import), within the same size limit.
    virtual Result<std::string> readFileBytes(const std::string& path) = 0;
    // Creates the file or replaces its content in one step: the text goes to a temporary file in
    // the same folder, which is then renamed over the target (writeTextAtomically), so a failed
    // save never leaves a half-written file behind. A link is written through to its file; a
    // read-only file, a pipe or a device is refused.
    virtual Status writeTextFile(const std::string& path, std::string_view text) = 0;
    virtual Result<bool> exists(const std::string& path) = 0;
    // Size, modification time and identity, following symbolic links; nullopt when nothing is
    // there.
    virtual Result<std::optional<FileInfo>> fileInfo(const std::string& path) = 0;
    // Renames `from` to `to` and fails, rather than replacing it, when `to` already exists, even if
    // it appeared after the caller checked.
    virtual Status renameNoReplace(const std::string& from, const std::string& to) = 0;

    // ---- recovery snapshots. The recovery writer calls writeTextFile and removeFile from a thread
    // of its own: they must not touch the interface.
    // The folder of the recovery snapshots in the user's application data, made when missing.
    virtual Result<std::string> recoveryFolder() = 0;
    // The names of the regular files in a folder, in no particular order.
    virtual Result<std::vector<std::string>> listFolder(const std::string& folder) = 0;
    // Removing what is not there is no failure.
    virtual Status removeFile(const std::string& path) = 0;
    // Takes the lock of `path` (made when missing, `note` written into it: who holds it); nullptr
    // when another program (or another lock of this one) holds it.
    virtual Result<std::unique_ptr<FileLock>> tryLockFile(const std::string& path, std::string_view note) = 0;

    // ---- the clipboard
    // The media types the clipboard offers now, in its order; nullopt when this system cannot
    // list them.
    virtual std::optional<std::vector<std::string>> clipboardTypes() = 0;
    // The clipboard's data in one of the offered types.
    virtual Result<std::string> clipboardData(const std::string& type) = 0;

    // ---- the main window
    virtual Status setWindowTitle(const std::string& title) = 0;
    // Ends the window and with it the event loop.
    virtual Status destroyWindow() = 0;
};

}  // namespace quild::shell
