#pragma once
// Lays a document out as a Word file: the parts of the OOXML package for a document and its
// template, as the editor hands them to the exporter.
#include <cstdint>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "export/docx/zip_package.h"

namespace quild::docx {

struct DocxOptions {
    // Creation time written into the package properties, seconds since 1970; the current time
    // when negative.
    std::int64_t createdUnixSeconds = -1;
};

struct DocxContent {
    std::vector<PackagePart> parts;
    // Things the reader should know about a file written all the same, one message each: a
    // figure whose image data could not be read is shown as a short notice.
    std::vector<std::string> warnings;
};

// Never fails: a key that is missing or of another type than expected counts as empty.
DocxContent buildDocx(const json::Value& document, const json::Value& templ, const DocxOptions& options = {});

}  // namespace quild::docx
