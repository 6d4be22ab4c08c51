/*
 * Reads the settings, writes the body from them and packs both into package parts; the warnings
 * are moved out of the body first, because packageParts then consumes the body.
 */
#include "export/docx/docx_writer.h"

#include "export/docx/document_body.h"
#include "export/docx/export_settings.h"
#include "export/docx/package_parts.h"

namespace quild::docx {

DocxContent buildDocx(const json::Value& document, const json::Value& templ, const DocxOptions& options) {
    const ExportSettings settings = readExportSettings(document, templ);
    DocumentBody body = writeDocumentBody(settings);
    std::vector<std::string> warnings = std::move(body.warnings);
    return {packageParts(settings, std::move(body), options.createdUnixSeconds), std::move(warnings)};
}

}  // namespace quild::docx
