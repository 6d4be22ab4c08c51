#pragma once
// The text a value was read from. Some values must be written back exactly as they stood in the
// file, not as their parsed form would be written: a project slot the editor cannot read may hold
// numbers no double keeps (-0, 1e-400, thirty digits), a lone surrogate or a repeated key.
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/json/text.h"
#include "core/json/value.h"

namespace quild::json {

// The text `root` was parsed from, when `root` is the very array or object a parse answered
// (the parser notes it there); null for any other value, an edited one included.
std::shared_ptr<const TextBuffer> sourceOf(const Value& root);
// Notes `text` as the source of `root` (the parser's part).
void noteSource(const Value& root, std::shared_ptr<const TextBuffer> text);

// The text of the member at `path` (object keys, one per level) inside a well-formed JSON text,
// exactly as it stands there: from its first byte to its last, without the white space around it.
// A repeated key counts with its last value, as the parser reads it. nullopt when a step is
// missing or not an object.
std::optional<std::string_view> memberText(std::string_view json, std::span<const std::string_view> path);

}  // namespace quild::json
