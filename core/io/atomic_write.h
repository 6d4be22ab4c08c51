#pragma once
// Writing a file so that a failure never leaves it half-written: the text goes to a temporary
// file in the same folder, is flushed to disk, and then replaces the target in one rename.
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/result.h"

namespace quild {

struct Written {};

// Writes the value in the two-space file form.
Result<Written> writeFileFormAtomically(const std::string& path, const json::Value& value);
Result<Written> writeTextAtomically(const std::string& path, std::string_view text);

}  // namespace quild
