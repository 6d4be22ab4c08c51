#pragma once
// The six built-in templates. They are constant data, parsed once from the embedded
// templates.json, and shared by reference for the life of the program.
#include <span>
#include <string_view>

#include "core/json/value.h"

namespace quild {

// Templates in catalogue order.
std::span<const json::Value> listTemplates();
// The template with that id, or nullptr.
const json::Value* findTemplate(std::string_view templateId);

}  // namespace quild
