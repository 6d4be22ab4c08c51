#pragma once
// The OOXML package: a ZIP archive of named parts.
#include <string>
#include <vector>

#include "core/result.h"

namespace quild::docx {

struct PackagePart {
    std::string name;  // path inside the package, e.g. "word/document.xml"
    // The bytes, in order. A large part comes in several pieces so that it is never copied into
    // one growing buffer.
    std::vector<std::string> pieces;
    bool compress = true;  // false for media that are compressed already
};

struct PackageWritten {};

// Writes the archive, parts in the given order ("[Content_Types].xml" should come first), to a
// temporary file in the folder of `path` and then renames it over `path`: a failure leaves an
// older file at `path` as it was.
Result<PackageWritten> writePackage(const std::vector<PackagePart>& parts, const std::string& path);

}  // namespace quild::docx
