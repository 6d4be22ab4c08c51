#include "export/docx/docx_writer.h"

#include "export/docx/document_body.h"
#include "export/docx/export_settings.h"
#include "export/docx/package_parts.h"

namespace quild::docx {

std::vector<PackagePart> buildDocxParts(const json::Value& document, const json::Value& templ,
                                        const DocxOptions& options) {
    const ExportSettings settings = readExportSettings(document, templ);
    return packageParts(settings, writeDocumentBody(settings), options.createdUnixSeconds);
}

}  // namespace quild::docx
