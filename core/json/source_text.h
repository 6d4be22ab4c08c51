#pragma once
// The text a value was read from. Some values must be written back exactly as they stood in the
// file, not as their parsed form would be written: a project slot the editor cannot read may hold
// numbers no double keeps (-0, 1e-400, thirty digits), a lone surrogate or a repeated key.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/json/text.h"
#include "core/json/value.h"

namespace quild::json {

// A string whose escapes the parser decoded within the text itself, rather than into a copy of
// its own: where its text starts in the buffer and its length once decoded. Only strings spelled
// exactly as the file form writes them are decoded so, which lets the bytes they stood as in the
// file be written back (restoreEscapes).
struct DecodedInPlace {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// True when the body of a string (the bytes between its quotes) is what the file form writes for
// its decoded text: no escape but \" \\ \b \f \n \r \t and \u00xx (lower-case hex) for the
// other control characters, and no raw control character.
bool escapesAsWritten(std::string_view body) noexcept;

// Writes back, over each decoded string in `text`, the escaped bytes it was decoded from.
void restoreEscapes(char* text, std::span<const DecodedInPlace> decoded) noexcept;

// The text `root` was parsed from, when `root` is the very array or object a parse answered
// (the parser notes it there), exactly as it stood (a copy when strings were decoded within it);
// null for any other value, an edited one included.
std::shared_ptr<const TextBuffer> sourceOf(const Value& root);
// Notes `text` as the source of `root` (the parser's part), with the strings decoded within it.
void noteSource(const Value& root, std::shared_ptr<const TextBuffer> text,
                std::vector<DecodedInPlace> decoded = {});

// The text of the member at `path` (object keys, one per level) inside a well-formed JSON text,
// exactly as it stands there: from its first byte to its last, without the white space around it.
// A repeated key counts with its last value, as the parser reads it. nullopt when a step is
// missing or not an object.
std::optional<std::string_view> memberText(std::string_view json, std::span<const std::string_view> path);

}  // namespace quild::json
