#include "shell/qt/qt_native_ops.h"

#include <QFileDialog>
#include <QMessageBox>

#include "shell/file_lifecycle.h"

namespace quild::shell {

namespace {

QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string utf8(const QString& s) { return s.toStdString(); }

QString title() { return qt(kProductTitle); }

}  // namespace

QString qtFilterString(const FileFilters& filters) {
    QStringList entries;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& ext : filter.extensions) patterns << QStringLiteral("*.") + qt(ext);
        entries << qt(filter.name) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

QtNativeOps::QtNativeOps(QWidget& window) : window_(&window) {}

std::optional<std::string> QtNativeOps::openFileDialog(const FileFilters& filters) {
    QString path = QFileDialog::getOpenFileName(window_, QString(), QString(), qtFilterString(filters));
    if (path.isEmpty()) return std::nullopt;
    return utf8(path);
}

std::optional<std::vector<std::string>> QtNativeOps::openFilesDialog(const FileFilters& filters) {
    QStringList paths = QFileDialog::getOpenFileNames(window_, QString(), QString(), qtFilterString(filters));
    if (paths.isEmpty()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const QString& path : paths) out.push_back(utf8(path));
    return out;
}

std::optional<std::string> QtNativeOps::saveFileDialog(const std::string& defaultPath, const FileFilters& filters) {
    QString path = QFileDialog::getSaveFileName(window_, QString(), qt(defaultPath), qtFilterString(filters));
    if (path.isEmpty()) return std::nullopt;
    return utf8(path);
}

void QtNativeOps::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, title(), qt(text), QMessageBox::Ok, window_);
    box.exec();
}

bool QtNativeOps::askYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, title(), qt(text), QMessageBox::Yes | QMessageBox::No, window_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Status QtNativeOps::setWindowTitle(const std::string& text) {
    if (!window_) return Error{"ウィンドウがありません"};
    window_->setWindowTitle(qt(text));
    return Done{};
}

Status QtNativeOps::destroyWindow() {
    if (!window_) return Error{"ウィンドウがありません"};
    if (!window_->close()) return Error{"ウィンドウを閉じられませんでした"};
    return Done{};
}

}  // namespace quild::shell
