/*
 * Implements the program's platform operations over Qt: file dialogs, message boxes titled with
 * the product title, clipboard reading, the recovery folder, and the window's title and closing.
 * Each dialog first works out a FolderKind from its filters and opens in that kind's remembered
 * folder. It records the chosen file's folder only when the user picked something. File operations
 * go to a SystemFileOps member, and the window is held through a QPointer, so title and close
 * calls report an error once the widget is gone.
 */
#include "shell/qt/qt_native_ops.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>

#include "appearance/qt_text.h"
#include "shell/file_lifecycle.h"

namespace quild::shell {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

QString title() { return qs(kProductTitle); }

// Builds one Qt filter entry per filter: the name, then its extensions as wildcards in
// parentheses. For example, "Images" with png and jpg gives "Images (*.png *.jpg)". qtFilterIndex
// matches against these same strings, so both must be built here.
QStringList filterEntries(const FileFilters& filters) {
    QStringList entries;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& ext : filter.extensions) patterns << QStringLiteral("*.") + qs(ext);
        entries << qs(filter.name) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return entries;
}

// The return after the switch covers a value outside the enum.
QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString qtFilterString(const FileFilters& filters) {
    return filterEntries(filters).join(QStringLiteral(";;"));
}

// The dialog reports the chosen entry as its full text, so that text's position among the built
// entries is the filter's index. An unknown or empty selection makes indexOf give -1, which falls
// back to the first filter.
std::size_t qtFilterIndex(const FileFilters& filters, const QString& selected) {
    qsizetype index = filterEntries(filters).indexOf(selected);
    return index < 0 ? 0 : static_cast<std::size_t>(index);
}

std::unique_ptr<QMessageBox> qtMessageBox(MessageKind kind, const QString& text, QWidget* parent) {
    return std::make_unique<QMessageBox>(iconOf(kind), title(), text, QMessageBox::Ok, parent);
}

// Uses a RememberedFolders over the user's own settings.
QtNativeOps::QtNativeOps(QWidget& window) : QtNativeOps(window, std::make_unique<RememberedFolders>()) {}

QtNativeOps::QtNativeOps(QWidget& window, std::unique_ptr<RememberedFolders> folders)
    : window_(&window), folders_(std::move(folders)) {}

std::optional<std::string> QtNativeOps::openFileDialog(const FileFilters& filters) {
    const FolderKind kind = folderKindOf(filters);
    // An empty starting folder lets the dialog choose its own. An empty result means the user
    // cancelled, and then nothing is remembered.
    QString path = QFileDialog::getOpenFileName(window_, QString(), folders_->folder(kind), qtFilterString(filters));
    if (path.isEmpty()) return std::nullopt;
    folders_->remember(kind, path);
    return utf8(path);
}

std::optional<std::vector<std::string>> QtNativeOps::openFilesDialog(const FileFilters& filters) {
    const FolderKind kind = folderKindOf(filters);
    QStringList paths = QFileDialog::getOpenFileNames(window_, QString(), folders_->folder(kind), qtFilterString(filters));
    // A cancelled dialog gives an empty list, reported as nullopt rather than an empty vector.
    // Only the first chosen file's folder is remembered.
    if (paths.isEmpty()) return std::nullopt;
    folders_->remember(kind, paths.front());
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const QString& path : paths) out.push_back(utf8(path));
    return out;
}

std::optional<SaveChoice> QtNativeOps::chooseSaveFile(const std::string& defaultPath, const FileFilters& filters) {
    const FolderKind kind = folderKindOf(filters);
    QString selected;
    // savePath keeps a default path that already has a folder and otherwise puts the bare name in
    // the remembered folder. `selected` receives the text of the filter left chosen, which
    // qtFilterIndex turns into an index.
    QString path = QFileDialog::getSaveFileName(window_, QString(), folders_->savePath(kind, qs(defaultPath)),
                                                qtFilterString(filters), &selected);
    if (path.isEmpty()) return std::nullopt;
    folders_->remember(kind, path);
    return SaveChoice{utf8(path), qtFilterIndex(filters, selected)};
}

void QtNativeOps::showMessage(MessageKind kind, const std::string& text) {
    // exec blocks until the box is closed. The box is destroyed when the returned pointer goes out
    // of scope at the end of the statement.
    qtMessageBox(kind, qs(text), window_)->exec();
}

bool QtNativeOps::askYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, title(), qs(text), QMessageBox::Yes | QMessageBox::No, window_);
    // No is the default button, so Enter without choosing declines; any result other than Yes
    // answers false.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

namespace {

// A bitmap the system offers under no media type (a plain bitmap on some systems) is offered as
// PNG, which is what Qt reads it into.
constexpr std::string_view kBitmapType = "image/png";

// True when any format is already an image media type; only images without one get the PNG entry
// added.
bool offersImageType(const QStringList& formats) {
    for (const QString& f : formats)
        if (f.startsWith(QStringLiteral("image/"))) return true;
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> QtNativeOps::clipboardTypes() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // No clipboard data gives an empty list of types, not nullopt.
    if (!data) return std::vector<std::string>{};
    const QStringList formats = data->formats();
    std::vector<std::string> types;
    for (const QString& f : formats) types.push_back(utf8(f));
    if (data->hasImage() && !offersImageType(formats)) types.emplace_back(kBitmapType);
    return types;
}

Result<std::string> QtNativeOps::clipboardData(const std::string& type) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return Error{"クリップボードを読めませんでした。"};
    const QString format = qs(type);
    // A format the clipboard offers directly is returned as its raw bytes.
    if (data->hasFormat(format)) {
        const QByteArray bytes = data->data(format);
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    // The PNG type this class adds itself is produced by encoding the clipboard image into an
    // in-memory buffer. A null image or a failed encode falls through to the error.
    if (type == kBitmapType && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG")) return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    // Reached when the requested type is no longer offered, for example after the clipboard
    // changed since clipboardTypes.
    return Error{"クリップボードの内容が変わりました。"};
}

Result<std::string> QtNativeOps::recoveryFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty writable location means Qt found no application-data folder for this user.
    if (data.isEmpty()) return Error::io("アプリケーションデータのフォルダーが見つかりません");
    std::string folder = (data + QStringLiteral("/recovery")).toStdString();
    // The path is returned only when makeFolder succeeds; otherwise its error is passed up.
    if (Status made = files_.makeFolder(folder); !made) return made.error();
    return folder;
}

Status QtNativeOps::setWindowTitle(const std::string& text) {
    // window_ is a QPointer, null once the widget has been destroyed.
    if (!window_) return Error{"ウィンドウがありません"};
    window_->setWindowTitle(qs(text));
    return Done{};
}

Status QtNativeOps::destroyWindow() {
    if (!window_) return Error{"ウィンドウがありません"};
    // close can refuse when the widget's close event is ignored, which is reported as an error.
    if (!window_->close()) return Error{"ウィンドウを閉じられませんでした"};
    return Done{};
}

}  // namespace quild::shell
