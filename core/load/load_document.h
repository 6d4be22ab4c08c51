#pragma once
// Every document enters the editor through loadDocument: it picks the template, refuses one the
// catalogue does not hold, fills what the template declares, converts legacy device keys, compares
// template versions, recomputes numbers and gives every item a record id.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"

namespace quild {

using json::Value;

struct MissingTemplateError {
    static constexpr std::string_view name = "MissingTemplateError";
    std::string templateId;
    std::string message;  // "このファイルには追加モジュールが必要です（template_id: …）。"
};

struct LoadedDocument {
    Value document;
    const Value* templ = nullptr;  // a catalogue entry
    std::vector<std::string> warnings;
};

// Either the template refusal or a structure that cannot be walked (an Error with its text).
using LoadFailure = std::variant<MissingTemplateError, Error>;

std::string loadFailureMessage(const LoadFailure& failure);

Result<LoadedDocument, LoadFailure> loadDocument(const Value& value);

// The steps, each pure.
std::string resolveTemplateId(const Value& value);
Result<Value> normalizeDocument(const Value& value, const Value& templ);
std::optional<std::string> checkTemplateVersion(const Value& document, const Value& templ);
Value migrateLegacyDevices(const Value& document);
Value assignMissingRecordIds(const Value& document);

}  // namespace quild
