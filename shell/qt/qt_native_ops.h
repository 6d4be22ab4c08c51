#pragma once
// The platform operations of the running program: Qt's file dialogs and message boxes over the
// main window (each kind of dialog opening in the folder it was last used in), the real file
// system, the window's title and its closing.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "shell/native_ops.h"
#include "shell/qt/remembered_folders.h"
#include "shell/system_file_ops.h"

namespace quild::shell {

class QtNativeOps : public NativeOps {
public:
    explicit QtNativeOps(QWidget& window);
    // With the dialogs' folders kept elsewhere than the user's settings (tests).
    QtNativeOps(QWidget& window, std::unique_ptr<RememberedFolders> folders);

    std::optional<std::string> openFileDialog(const FileFilters& filters) override;
    std::optional<std::vector<std::string>> openFilesDialog(const FileFilters& filters) override;
    std::optional<SaveChoice> chooseSaveFile(const std::string& defaultPath, const FileFilters& filters) override;
    void showMessage(MessageKind kind, const std::string& text) override;
    bool askYesNo(const std::string& text) override;

    Result<std::string> readTextFile(const std::string& path) override { return files_.readTextFile(path); }
    Result<std::string> readFileBytes(const std::string& path) override { return files_.readFileBytes(path); }
    Status writeTextFile(const std::string& path, std::string_view text) override {
        return files_.writeTextFile(path, text);
    }
    Result<bool> exists(const std::string& path) override { return files_.exists(path); }
    Result<std::optional<FileInfo>> fileInfo(const std::string& path) override { return files_.fileInfo(path); }
    Status renameNoReplace(const std::string& from, const std::string& to) override {
        return files_.renameNoReplace(from, to);
    }

    // The application-data folder of this user (on Linux under XDG_DATA_HOME), "recovery" in it.
    Result<std::string> recoveryFolder() override;
    Result<std::vector<std::string>> listFolder(const std::string& folder) override { return files_.listFolder(folder); }
    Status removeFile(const std::string& path) override { return files_.removeFile(path); }
    Result<std::unique_ptr<FileLock>> tryLockFile(const std::string& path, std::string_view note) override {
        return files_.tryLockFile(path, note);
    }

    // The system clipboard: one item, its formats as Qt lists them.
    std::optional<std::vector<std::string>> clipboardTypes() override;
    Result<std::string> clipboardData(const std::string& type) override;

    Status setWindowTitle(const std::string& title) override;
    // Closes the window; the file lifecycle has set its closing flag, so the close event passes.
    Status destroyWindow() override;

private:
    QPointer<QWidget> window_;
    SystemFileOps files_;
    std::unique_ptr<RememberedFolders> folders_;
};

// "Name (*.a *.b);;Other (*.c)", the form Qt's file dialogs take.
QString qtFilterString(const FileFilters& filters);
// The index of the entry a Qt dialog reports as selected; 0 when it is none of them.
std::size_t qtFilterIndex(const FileFilters& filters, const QString& selected);
// The message box showMessage runs: the product title on its frame, the kind's standard icon, OK.
std::unique_ptr<QMessageBox> qtMessageBox(MessageKind kind, const QString& text, QWidget* parent);

}  // namespace quild::shell
