#pragma once
// Writing a file so that a failure never leaves it half-written: the text goes to a temporary
// file in the same folder (unnamed where the system offers one), is flushed to disk, and then
// replaces the target in one rename. A symbolic link is written through to its file (a dangling
// one gets its file created); a pipe, a device or a read-only file is refused; the replaced file
// keeps its permissions, owner, group and extended attributes where this process may set them.
// Temporary files that an earlier save of the same target left behind (it was killed before the
// rename) are removed; one another save is still writing is left alone.
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/result.h"

namespace quild {

struct Written {};

// How the temporary file is made. Named is the way of file systems that offer no unnamed files
// (and of Windows); choosing it exercises that way where unnamed files exist.
enum class TempFile { UnnamedWhereOffered, Named };

// Paths are UTF-8. Writes the value in the two-space file form.
Result<Written> writeFileFormAtomically(const std::string& path, const json::Value& value,
                                        TempFile temporary = TempFile::UnnamedWhereOffered);
Result<Written> writeTextAtomically(const std::string& path, std::string_view text,
                                    TempFile temporary = TempFile::UnnamedWhereOffered);

}  // namespace quild
