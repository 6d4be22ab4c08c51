#pragma once
// The parts of the Word package around the body: content types, relationships, properties,
// styles, settings, fonts, headers and footers, and the images.
#include <cstdint>
#include <vector>

#include "export/docx/document_body.h"
#include "export/docx/export_settings.h"
#include "export/docx/zip_package.h"

namespace quild::docx {

// Every part of the package in the order it is written ("[Content_Types].xml" first), the body's
// pieces and images moved in. `createdUnixSeconds` is the creation time of the properties, seconds
// since 1970; the current time when negative.
std::vector<PackagePart> packageParts(const ExportSettings& settings, DocumentBody body,
                                      std::int64_t createdUnixSeconds);

}  // namespace quild::docx
