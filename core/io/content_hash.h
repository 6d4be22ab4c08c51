#pragma once
// A fingerprint of a file's bytes, taken when the editor reads or writes the file: another
// program may change the content and put back the size and modification time (a copy tool that
// keeps times, a version control checkout), and only the bytes can tell.
#include <cstdint>
#include <string_view>

namespace quild {

// XXH3-64: fast on large files, the same value on every platform. Not for security.
std::uint64_t contentHash(std::string_view bytes) noexcept;

}  // namespace quild
