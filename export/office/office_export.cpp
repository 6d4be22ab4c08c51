#include "export/office/office_export.h"

#include <QDir>
#include <QTemporaryDir>

#include "export/office/office_bridge.h"
#include "host/paths.h"

namespace quild::office {

Result<OfficeExported> exportWordWithFields(const json::Value& document, const json::Value& templ,
                                            const std::string& outputPath, const host::ExporterSearch& search,
                                            const std::optional<std::string>& soffice, ProcessRunner& runner) {
    auto written = host::exportWord(document, templ, outputPath, search);
    if (!written) return written.error();
    const FieldUpdate fields = updateFields(written.value(), soffice, runner);
    return OfficeExported{std::move(written).value(), fields.note};
}

Result<OfficeExported> exportPdf(const json::Value& document, const json::Value& templ, const std::string& pdfPath,
                                 const host::ExporterSearch& search, const std::optional<std::string>& soffice,
                                 ProcessRunner& runner) {
    if (!host::isAbsolutePath(pdfPath)) return Error{"出力先パスが絶対パスではありません。"};
    if (!soffice) return Error{std::string(kNoOfficeForPdf)};
    QTemporaryDir work(QDir::tempPath() + "/quild-export-XXXXXX");
    if (!work.isValid()) return Error{"PDF 出力用の一時フォルダーを作れません。"};
    auto docx = host::exportWord(document, templ, work.filePath("document.docx").toStdString(), search);
    if (!docx) return docx.error();
    std::string note;
    auto pdf = convertToPdf(docx.value(), pdfPath, soffice, runner, &note);
    if (!pdf) return pdf.error();
    return OfficeExported{std::move(pdf).value(), note};
}

}  // namespace quild::office
