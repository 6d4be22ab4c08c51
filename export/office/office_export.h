#pragma once
// The Word export with LibreOffice's help where it is installed: the table of contents numbered
// by its pages, and the PDF made from the Word file.
#include <optional>
#include <string>

#include "core/json/value.h"
#include "core/result.h"
#include "export/office/process_runner.h"
#include "host/export_word.h"

namespace quild::office {

struct OfficeExported {
    std::string path;
    std::string note;  // said once: the table of contents left to Word, and why
};

// Runs one Word export, then lets LibreOffice (`soffice`, when there is one) update its fields.
Result<OfficeExported> exportWordWithFields(const json::Value& document, const json::Value& templ,
                                            const std::string& outputPath, const host::ExporterSearch& search,
                                            const std::optional<std::string>& soffice, ProcessRunner& runner);

// Writes the Word file to a temporary folder and has LibreOffice turn it into `pdfPath`, which must
// be absolute. Without LibreOffice nothing is run and the error says it is needed.
Result<OfficeExported> exportPdf(const json::Value& document, const json::Value& templ, const std::string& pdfPath,
                                 const host::ExporterSearch& search, const std::optional<std::string>& soffice,
                                 ProcessRunner& runner);

}  // namespace quild::office
