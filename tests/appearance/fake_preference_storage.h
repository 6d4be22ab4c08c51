/*
 * A PreferenceStorage that keeps values in a map. Setting `available` to false makes read return
 * nothing and keeps write from changing the map. Each write is still appended to `writes`, so a
 * test can see what was attempted.
 */
#pragma once
// An in-memory preference storage that records every write, and can play a storage that fails.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appearance/appearance_store.h"

namespace quild::appearance::testing {

class FakePreferenceStorage : public PreferenceStorage {
public:
    FakePreferenceStorage() = default;
    explicit FakePreferenceStorage(std::map<std::string, std::string> values) : values(std::move(values)) {}
    FakePreferenceStorage(std::initializer_list<std::pair<const std::string, std::string>> values) : values(values) {}

    std::optional<std::string> read(std::string_view key) override {
        // Unavailable storage answers as though no key were present, whatever the map holds.
        if (!available) return std::nullopt;
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void write(std::string_view key, std::string_view value) override {
        // The write is logged before the availability check, so `writes` also records attempts
        // that a failing storage dropped.
        writes.emplace_back(key, value);
        if (available) values[std::string(key)] = std::string(value);
    }

    // Reads the map directly and ignores `available`, so a test can inspect the contents while the
    // storage plays a failure.
    std::optional<std::string> stored(std::string_view key) const {
        auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    bool available = true;
    std::map<std::string, std::string> values;
    std::vector<std::pair<std::string, std::string>> writes;
};

}  // namespace quild::appearance::testing
