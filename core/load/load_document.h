#pragma once
// Every document enters the editor through loadDocument: it picks the template, refuses one the
// catalogue does not hold, fills what the template declares, converts legacy device keys, compares
// template versions, recomputes numbers and gives every item a record id.
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"

namespace quild {

using json::Value;

struct LoadedDocument {
    Value document;
    const Value* templ = nullptr;  // a catalogue entry
    std::vector<std::string> warnings;
};

struct LoadOptions {
    // Off: items without a rid stay without one, so that comparing two versions of a file never
    // saved by this program can tell its records by their places.
    bool assignRecordIds = true;
};

// Fails with ErrorKind::MissingTemplate ("このファイルには追加モジュールが必要です（template_id: …）。",
// templateId set) for a template the catalogue does not hold, or ErrorKind::Invalid for a structure
// that cannot be walked.
Result<LoadedDocument> loadDocument(const Value& value, LoadOptions options = {});

// The steps, each pure.
std::string resolveTemplateId(const Value& value);
Result<Value> normalizeDocument(const Value& value, const Value& templ);
std::optional<std::string> checkTemplateVersion(const Value& document, const Value& templ);
Value migrateLegacyDevices(const Value& document);
Value assignMissingRecordIds(const Value& document);

}  // namespace quild
