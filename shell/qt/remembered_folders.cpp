/*
 * Picks a folder kind from a dialog's file filters and remembers, per kind, the folder of the last
 * chosen file. It keeps that folder both in a session map and in QSettings under a fixed key.
 * Lookups prefer the session value, fall back to the settings, and drop a folder that no longer
 * exists. savePath uses folder() to place a bare file name.
 */
#include "shell/qt/remembered_folders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <string_view>

#include "core/figure/figure_import.h"

namespace quild::shell {

namespace {

// The empty key after the switch covers values outside the enum.
QString keyOf(FolderKind kind) {
    switch (kind) {
        case FolderKind::Documents: return QStringLiteral("folders/documents");
        case FolderKind::Images: return QStringLiteral("folders/images");
        case FolderKind::Exports: return QStringLiteral("folders/exports");
    }
    return {};
}

// Whether an entry of the type list offers one of `extensions` (given in lower case, as the
// type lists are).
template <class Extensions>
bool offers(const FileFilters& filters, const Extensions& extensions) {
    // True when any extension of any filter is in the list. The comparison is exact, so "PNG"
    // would not match "png".
    return std::any_of(filters.begin(), filters.end(), [&](const FileFilter& filter) {
        return std::any_of(filter.extensions.begin(), filter.extensions.end(), [&](const std::string& ext) {
            return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
        });
    });
}

constexpr std::array<std::string_view, 4> kExportExtensions = {"docx", "xlsx", "pdf", "csv"};

}  // namespace

FolderKind folderKindOf(const FileFilters& filters) {
    // Images are checked before exports, so a dialog offering both counts as Images.
    if (offers(filters, kImageFileExtensions)) return FolderKind::Images;
    if (offers(filters, kExportExtensions)) return FolderKind::Exports;
    return FolderKind::Documents;
}

RememberedFolders::RememberedFolders() : settings_(std::make_unique<QSettings>()) {}

RememberedFolders::RememberedFolders(const QString& fileName, QSettings::Format format)
    : settings_(std::make_unique<QSettings>(fileName, format)) {}

QString RememberedFolders::folder(FolderKind kind) const {
    QString known;
    // The session value wins over the settings. Settings are read only when not reported
    // inaccessible.
    if (auto it = session_.find(kind); it != session_.end())
        known = it->second;
    else if (settings_->status() != QSettings::AccessError)
        known = settings_->value(keyOf(kind)).toString();
    // A folder removed or unplugged since: the dialog's own choice.
    if (known.isEmpty() || !QFileInfo(known).isDir()) return {};
    return known;
}

QString RememberedFolders::savePath(FolderKind kind, const QString& offered) const {
    // A name with either separator already has its folder and is kept. For example, "a.docx" with
    // remembered "/data/docs" becomes "/data/docs/a.docx", and with none known stays "a.docx".
    if (offered.contains(u'/') || offered.contains(u'\\')) return offered;
    const QString in = folder(kind);
    return in.isEmpty() ? offered : QDir(in).filePath(offered);
}

void RememberedFolders::remember(FolderKind kind, const QString& chosenFile) {
    if (chosenFile.isEmpty()) return;
    // Only the chosen file's folder is stored, as an absolute path.
    const QString in = QFileInfo(chosenFile).absolutePath();
    session_[kind] = in;
    settings_->setValue(keyOf(kind), in);
    // At once, so it survives even an abnormal end; a failure leaves the session's memory.
    settings_->sync();
}

}  // namespace quild::shell
