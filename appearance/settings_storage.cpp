#include "appearance/settings_storage.h"

namespace quild::appearance {

namespace {

QString keyOf(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

}  // namespace

SettingsPreferenceStorage::SettingsPreferenceStorage() : settings_(std::make_unique<QSettings>()) {}

SettingsPreferenceStorage::SettingsPreferenceStorage(const QString& fileName, QSettings::Format format)
    : settings_(std::make_unique<QSettings>(fileName, format)) {}

std::optional<std::string> SettingsPreferenceStorage::read(std::string_view key) {
    // A storage that cannot be read holds nothing.
    if (settings_->status() == QSettings::AccessError) return std::nullopt;
    const QVariant value = settings_->value(keyOf(key));
    if (!value.isValid() || !value.canConvert<QString>()) return std::nullopt;
    return value.toString().toStdString();
}

void SettingsPreferenceStorage::write(std::string_view key, std::string_view value) {
    settings_->setValue(keyOf(key), QString::fromUtf8(value.data(), qsizetype(value.size())));
    // At once, so the choice survives even an abnormal end; a failure is ignored (the change still
    // applies for this run).
    settings_->sync();
}

}  // namespace quild::appearance
