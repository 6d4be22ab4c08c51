#pragma once
// Lays a document out as a Word file: the parts of the OOXML package for a document and its
// template, as the editor hands them to the exporter.
#include <cstdint>
#include <vector>

#include "core/json/value.h"
#include "export/docx/zip_package.h"

namespace quild::docx {

struct DocxOptions {
    // Creation time written into the package properties, seconds since 1970; the current time
    // when negative.
    std::int64_t createdUnixSeconds = -1;
};

// Never fails: a key that is missing or of another type than expected counts as empty, a figure
// that cannot be decoded is replaced by a short notice.
std::vector<PackagePart> buildDocxParts(const json::Value& document, const json::Value& templ,
                                        const DocxOptions& options = {});

}  // namespace quild::docx
