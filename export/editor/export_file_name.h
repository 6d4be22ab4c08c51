#pragma once
// The editor side of "Word出力": the file name offered in the save dialog.
#include <optional>
#include <string>

#include "core/json/value.h"
#include "core/model/document_model.h"

namespace quild {

// The base: the open file's path without its document ending; without a file, the project's
// trimmed title, else the template id, else "document".
std::string exportDefaultBaseName(const std::optional<std::string>& filePath, const json::Value& project,
                                  const json::Value* templ);

// The base, then "_" and the slot label in a project with an active slot, then ".docx".
std::string exportDefaultFileName(const std::optional<std::string>& filePath, const json::Value& project,
                                  std::optional<SlotKey> activeSlot, const json::Value* templ);

}  // namespace quild
