#pragma once
// JSON text to Values in one pass. Strings without escapes borrow their bytes from the text
// buffer instead of being copied; the values keep the buffer alive. A buffer handed over whole
// (no other owner) also has its escaped strings decoded within it, so views taken of its text
// before the parse must not be read after it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/json/text.h"
#include "core/json/value.h"
#include "core/result.h"

namespace quild::json {

// Deeper nesting than any document needs; deeper input is refused rather than risking the stack.
constexpr std::size_t kMaxDepth = 512;

// A refusal is an Error of kind Parse: its message (Japanese) names the line and column it holds.
Result<Value> parse(std::shared_ptr<const TextBuffer> text);
Result<Value> parse(std::string_view text);

// The first syntax error of a text, found by a slow, simple scan. Used to point at the place when
// the fast parser refuses a text; empty reason when the scan finds nothing wrong.
struct SyntaxFault {
    std::size_t offset = 0;
    std::string reason;
};
SyntaxFault findSyntaxFault(std::string_view text, std::size_t maxDepth = kMaxDepth);

// Line and column (1-based, columns in characters) of a byte offset.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);

// Reads a file as the editor does (UTF-8, byte order mark dropped, invalid bytes replaced) and
// parses it.
Result<Value> readJsonFile(const std::string& path);

}  // namespace quild::json
