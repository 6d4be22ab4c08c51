#pragma once
// The per-user preference storage of the appearance preferences, over QSettings. The program sets
// the organisation and application names; the keys are stored exactly as given.
#include <QSettings>
#include <QString>
#include <memory>

#include "appearance/appearance_store.h"

namespace quild::appearance {

class SettingsPreferenceStorage : public PreferenceStorage {
public:
    // The user's settings of the running program.
    SettingsPreferenceStorage();
    // A settings file of its own (an INI file in tests).
    SettingsPreferenceStorage(const QString& fileName, QSettings::Format format);

    std::optional<std::string> read(std::string_view key) override;
    void write(std::string_view key, std::string_view value) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quild::appearance
