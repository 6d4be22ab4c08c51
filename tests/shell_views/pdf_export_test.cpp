// PDF出力 and the Word export's field update in the editor, with LibreOffice played by a stand-in:
// what the user is told when it is missing, when it writes no PDF, and when it works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "export/docx/docx_writer.h"
#include "export/docx/zip_package.h"
#include "fake_native_ops.h"
#include "shell/views/pdf_export_action.h"

using namespace quild;
using namespace quild::shell::views;
using quild::shell::testing::FakeNativeOps;
using quild::shell::testing::TempFolder;
using Strings = std::vector<std::string>;

namespace {

// LibreOffice's stand-in: the conversion writes `pdf` into its --outdir (nothing when empty).
struct FakeOffice : office::ProcessRunner {
    // Bytes written as document.pdf on a conversion call; left empty, the run still reports
    // success but leaves no file, which is the case the export must catch and report.
    std::string pdf;
    // Every call in order, so a test can read the last conversion's arguments after the export
    // returns.
    std::vector<office::ProcessCall> calls;
    office::ProcessEnd run(const office::ProcessCall& call) override {
        calls.push_back(call);
        // Only calls ending in --outdir <folder> <last> write anything: the folder is the
        // second-last argument and the last is left alone. For example {…, "--outdir", "/tmp/x",
        // "in.docx"} puts the PDF at /tmp/x/document.pdf.
        if (call.arguments.size() > 2 && call.arguments[call.arguments.size() - 3] == "--outdir" && !pdf.empty()) {
            const std::filesystem::path out = call.arguments[call.arguments.size() - 2];
            std::filesystem::create_directories(out);
            // The file name is always document.pdf, whatever the input was called.
            std::ofstream(out / "document.pdf", std::ios::binary) << pdf;
        }
        // Every call gets the same ProcessEnd, so the runner never fails by itself; the missing
        // PDF is the only failure these tests cause.
        return {true, false, false, 0, {}};
    }
};

// The host's export_word as the exporter would answer it: a Word file of the document at the path.
Result<json::Value> writeWordFile(const json::Value& arguments) {
    // Builds the package from the request's document and template and writes it to output_path. A
    // failed write comes back as an Error, success as the path itself.
    const json::Value& req = arguments["req"];
    const docx::DocxContent content = docx::buildDocx(req["document"], req["template"]);
    const std::string path(req["output_path"].str());
    if (!docx::writePackage(content.parts, path)) return Error{"書けません"};
    return json::Value(path);
}

void newDesignDocument(DocumentStore& store) {
    // A basic_design document with one empty group; the save dialog below is expected to offer
    // basic_design.pdf for this template_id.
    auto document = json::parse(R"({"template_id": "basic_design", "groups": [{"major_category": "画面設計", "items": []}]})");
    ASSERT_TRUE(document);
    // No path is given, so the document loads as never saved. These ASSERTs leave only this helper
    // on failure, not the calling test.
    ASSERT_TRUE(store.loadParsed(document.value(), std::nullopt));
}

}  // namespace

TEST(ShellPdfExport, WithoutLibreOfficeTheUserIsToldBeforeAnythingIsAsked) {
    UiStore ui;
    DocumentStore store(ui);
    newDesignDocument(store);
    FakeNativeOps native;
    FakeOffice runner;
    bool asked = false;
    // With no program path in OfficeAccess, the export must stop before it shows a save dialog or
    // calls the host function.
    exportCurrentDocumentPdf(store.state(), native,
                             [&](std::string_view, const json::Value&) -> Result<json::Value> {
                                 asked = true;
                                 return json::Value("");
                             },
                             OfficeAccess{std::nullopt, &runner});
    EXPECT_TRUE(native.dialogs.empty());
    EXPECT_FALSE(asked);
    ASSERT_EQ(native.messages.size(), 1u);
    EXPECT_TRUE(native.messages[0].starts_with("PDF 出力に失敗しました:\nPDF 出力には LibreOffice が必要です。"))
        << native.messages[0];
}

TEST(ShellPdfExport, TheConversionIsCheckedAndReported) {
    struct Case {
        const char* name;
        std::string pdf;  // what LibreOffice writes
        std::string message;
    };
    // One case where the converter succeeds without writing, one where it writes a PDF header;
    // both must end with exactly one message and a clean document.
    const Case cases[] = {
        {"exits 0 without a PDF", "",
         "PDF 出力に失敗しました:\nPDF に変換できませんでした: LibreOffice が PDF を書きませんでした。"},
        {"writes the PDF", "%PDF-1.7\n", "PDF 出力に成功しました:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        UiStore ui;
        DocumentStore store(ui);
        newDesignDocument(store);
        FakeNativeOps native;
        // The answer the save dialog will give, queued before the export asks for it.
        const std::string chosen = folder / "設計書.pdf";
        native.saveAnswers.push_back(chosen);
        FakeOffice runner;
        runner.pdf = c.pdf;
        // Counts uses of the busy wrapper. It runs the work inline, so the whole export finishes
        // inside exportCurrentDocumentPdf and the checks below see its end state.
        int busy = 0;
        exportCurrentDocumentPdf(
            store.state(), native,
            [&](std::string_view name, const json::Value& arguments) {
                EXPECT_EQ(name, "export_word");
                // The Word file goes to a temporary folder, never beside the PDF.
                EXPECT_NE(arguments["req"]["output_path"].str(), folder / "設計書.docx");
                return writeWordFile(arguments);
            },
            OfficeAccess{"/usr/bin/soffice", &runner},
            [&](const std::function<void()>& work) {
                ++busy;
                work();
            });
        ASSERT_EQ(native.dialogs.size(), 1u);
        EXPECT_EQ(native.dialogs[0].defaultPath, "basic_design.pdf");
        EXPECT_EQ(native.dialogs[0].filters, (shell::FileFilters{{"PDF", {"pdf"}}}));
        EXPECT_EQ(busy, 1);
        ASSERT_EQ(native.messages.size(), 1u);
        EXPECT_TRUE(native.messages[0].starts_with(c.message)) << native.messages[0];
        // The PDF appears at the chosen path only when the converter wrote one.
        EXPECT_EQ(folder.has("設計書.pdf"), !c.pdf.empty());
        // The contents were numbered first (profile, macro), then the file converted.
        ASSERT_FALSE(runner.calls.empty());
        // The fourth-last argument of the last call is the target format. With the --outdir layout
        // above, that is the argument just before --outdir.
        EXPECT_EQ(runner.calls.back().arguments[runner.calls.back().arguments.size() - 4], "pdf");
        // Exporting does not mark the document as changed, whether the conversion worked or not.
        EXPECT_FALSE(store.state().dirty());
    }
}

TEST(ShellWordExport, WithoutLibreOfficeTheMessageSaysWordNumbersTheContents) {
    TempFolder folder;
    UiStore ui;
    DocumentStore store(ui);
    newDesignDocument(store);
    FakeNativeOps native;
    native.saveAnswers.push_back(folder / "a.docx");
    FakeOffice runner;
    // Passed by pointer here. Its empty program path means the contents are left for the word
    // processor to number.
    const OfficeAccess office{std::nullopt, &runner};
    exportCurrentDocument(
        store.state(), native, [](std::string_view, const json::Value& arguments) { return writeWordFile(arguments); },
        {}, &office);
    EXPECT_EQ(native.messages,
              Strings{"Word 出力に成功しました:\n" + folder / "a.docx" +
                      "\n\n目次のページ番号は Word で開いたときに更新されます"});
    // With no program path the runner is never called, not even for the numbering step.
    EXPECT_TRUE(runner.calls.empty());
}
