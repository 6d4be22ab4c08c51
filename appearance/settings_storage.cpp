#include "appearance/settings_storage.h"

#include "appearance/qt_text.h"

namespace quild::appearance {

SettingsPreferenceStorage::SettingsPreferenceStorage() : settings_(std::make_unique<QSettings>()) {}

SettingsPreferenceStorage::SettingsPreferenceStorage(const QString& fileName, QSettings::Format format)
    : settings_(std::make_unique<QSettings>(fileName, format)) {}

std::optional<std::string> SettingsPreferenceStorage::read(std::string_view key) {
    // A storage that cannot be read holds nothing.
    if (settings_->status() == QSettings::AccessError) return std::nullopt;
    const QVariant value = settings_->value(qs(key));
    if (!value.isValid() || !value.canConvert<QString>()) return std::nullopt;
    return value.toString().toStdString();
}

void SettingsPreferenceStorage::write(std::string_view key, std::string_view value) {
    settings_->setValue(qs(key), qs(value));
    // At once, so the choice survives even an abnormal end; a failure is ignored (the change still
    // applies for this run).
    settings_->sync();
}

}  // namespace quild::appearance
