/*
 * Exports the current document as PDF. It first checks for a document, a template, a host command
 * and an office runner, then asks where to save. Inside the busy scope it writes a Word file
 * through the host's export_word command into a fresh temporary folder, and office::convertToPdf
 * turns that file into the chosen PDF. The outcome, with any conversion note, ends in one message
 * box.
 */
#include "shell/views/pdf_export_action.h"

#include <QDir>
#include <QTemporaryDir>

#include "export/editor/export_file_name.h"
#include "export/office/office_bridge.h"

namespace quild::shell::views {

const FileFilters& pdfSaveFilters() {
    static const FileFilters filters = {{"PDF", {"pdf"}}};
    return filters;
}

namespace {

// The Word export's offered name with the PDF's extension.
std::string pdfFileName(std::string name) {
    // Only a trailing ".docx" (5 characters) is cut: "a.docx" gives "a.pdf", while "a.txt" gives
    // "a.txt.pdf".
    if (name.ends_with(".docx")) name.resize(name.size() - 5);
    return name + ".pdf";
}

}  // namespace

void exportCurrentDocumentPdf(const DocumentState& state, NativeOps& native, const HostCommand& host,
                              const OfficeAccess& office, const BusyScope& busy) {
    if (!state.hasDocument() || !state.templ() || !host || !office.runner) return;
    if (!office.soffice) {
        native.showMessage(MessageKind::Error, std::string(kPdfExportFailed) + std::string(office::kNoOfficeForPdf));
        return;
    }
    const std::string offered =
        pdfFileName(exportDefaultFileName(state.filePath, state.project(), state.activeSlot(), state.templ()));
    std::optional<std::string> chosen = native.saveFileDialog(offered, pdfSaveFilters());
    if (!chosen) return;

    // Stays empty if the busy scope never runs the work; then nothing is shown.
    std::optional<Result<std::string>> done;
    std::string note;
    auto run = [&] {
        // The folder and the Word file in it are removed when `work` leaves scope at the end of
        // the lambda, after the conversion has read the file.
        QTemporaryDir work(QDir::tempPath() + "/quild-pdf-export-XXXXXX");
        if (!work.isValid()) {
            done.emplace(Error{"PDF 出力用の一時フォルダーを作れません。"});
            return;
        }
        const std::string docx = work.filePath("document.docx").toStdString();
        json::Value request = json::Value::emptyObject()
                                  .set("document", state.document())
                                  .set("template", *state.templ())
                                  .set("output_path", json::Value(docx));
        Result<json::Value> written = host("export_word", json::Value::emptyObject().set("req", request));
        if (!written) {
            done.emplace(written.error());
            return;
        }
        done.emplace(office::convertToPdf(docx, *chosen, office.soffice, *office.runner, &note));
    };
    if (busy)
        busy(run);
    else
        run();

    if (!done) return;
    if (!*done) {
        native.showMessage(MessageKind::Error, std::string(kPdfExportFailed) + done->error().message);
        return;
    }
    std::string message = std::string(kPdfExportSucceeded) + done->value();
    if (!note.empty()) message += "\n\n" + note;
    // A note from the conversion turns the success message into a warning, appended after a blank
    // line.
    native.showMessage(note.empty() ? MessageKind::Information : MessageKind::Warning, message);
}

}  // namespace quild::shell::views
