/*
 * Exports the current document to Word. The user picks a path in a save dialog that offers a
 * default name; then the document, its template and the chosen path go to the host's export_word
 * command as "req". When LibreOffice access is given, the written file's fields are updated
 * afterwards. Both the command and the field update run inside `busy` when one is supplied,
 * otherwise directly, and the outcome is shown as a message.
 */
#include "shell/views/word_export_action.h"

#include "export/editor/export_file_name.h"
#include "export/editor/unreadable_figures.h"
#include "export/office/office_bridge.h"

namespace quild::shell::views {

const FileFilters& wordSaveFilters() {
    static const FileFilters filters = {{"Word", {"docx"}}};
    return filters;
}

void exportCurrentDocument(const DocumentState& state, NativeOps& native, const HostCommand& host,
                           const BusyScope& busy, const OfficeAccess* office) {
    // Without a document, a template or a host command, nothing is asked or written.
    if (!state.hasDocument() || !state.templ() || !host) return;
    std::string offered = exportDefaultFileName(state.filePath, state.project(), state.activeSlot(), state.templ());
    std::optional<std::string> chosen = native.saveFileDialog(offered, wordSaveFilters());
    if (!chosen) return;

    json::Value request = json::Value::emptyObject()
                              .set("document", state.document())
                              .set("template", *state.templ())
                              .set("output_path", json::Value(*chosen));
    std::optional<Result<json::Value>> answered;
    std::string note;
    auto run = [&] {
        answered.emplace(host("export_word", json::Value::emptyObject().set("req", request)));
        // Fields are updated only when there is a runner and the command succeeded with a
        // non-empty path.
        if (office && office->runner && *answered && !answered->value().str().empty())
            note = office::updateFields(std::string(answered->value().str()), office->soffice, *office->runner).note;
    };
    if (busy)
        busy(run);
    else
        run();

    // answered stays empty only if busy never ran the work.
    if (!answered) return;
    if (!*answered) {
        native.showMessage(MessageKind::Error, std::string(kExportFailed) + answered->error().message);
        return;
    }
    std::string_view written = answered->value().str();
    // A successful answer with an empty path shows no message.
    if (written.empty()) return;
    std::string message = std::string(kExportSucceeded) + std::string(written);
    // The exporter writes a notice in place of a figure it cannot read; say so here, where the
    // user looks, rather than leave it to be found in the file.
    const std::size_t left = unreadableFigureCount(state.document());
    if (left > 0)
        message += "\n\n画像データを読み取れない図 " + std::to_string(left) + " 件は、出力に含まれていません。";
    if (!note.empty()) message += "\n\n" + note;
    // The message is a warning when figures were left out, and information otherwise.
    native.showMessage(left > 0 ? MessageKind::Warning : MessageKind::Information, message);
}

}  // namespace quild::shell::views
