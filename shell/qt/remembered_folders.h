#pragma once
// The folder each kind of file dialog opened in last (documents and projects, images, exported
// files), kept in the user's settings so that the next dialog of that kind opens there again, in
// this run and the next.
#include <QSettings>
#include <QString>
#include <map>
#include <memory>

#include "shell/native_ops.h"

namespace quild::shell {

enum class FolderKind { Documents, Images, Exports };

// Which kind a dialog offering these types is: images when it offers picture types, exports when
// it offers Word, Excel, PDF or CSV, else documents.
FolderKind folderKindOf(const FileFilters& filters);

class RememberedFolders {
public:
    // The user's settings of the running program.
    RememberedFolders();
    // A settings file of its own (an INI file in tests).
    RememberedFolders(const QString& fileName, QSettings::Format format);

    // The folder to open a dialog of `kind` in; empty when none is known or it no longer exists.
    QString folder(FolderKind kind) const;
    // Where a save dialog starts: a bare offered name is placed in the remembered folder; an offered
    // path with a folder of its own (the file's current place) is kept.
    QString savePath(FolderKind kind, const QString& offered) const;
    // The folder of a file the user chose in a dialog of `kind`.
    void remember(FolderKind kind, const QString& chosenFile);

private:
    std::unique_ptr<QSettings> settings_;
    std::map<FolderKind, QString> session_;  // kept even when the settings cannot be written
};

}  // namespace quild::shell
