/*
 * Tests exportCurrentDocument. It asks the native layer for a save path, with a default name and a
 * Word filter. It then sends one export_word request, carrying the document, the template and the
 * chosen path, through the host callback, and reports the outcome as a native message. A busy
 * wrapper runs the host work here synchronously. The last test reaches the same path through the
 * shell's header button, using the fixture's scripted host.
 */
#include "shell/views/word_export_action.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "fake_native_ops.h"
#include "shell_fixture.h"

using namespace quild;
using namespace quild::shell::views;
using quild::shell::testing::FakeNativeOps;
using Strings = std::vector<std::string>;

TEST(ShellWordExport, AsksForAPathSendsTheDocumentAndReports) {
    struct Case {
        const char* name;
        std::optional<std::string> chosen;                      // the save dialog's answer
        std::optional<Result<json::Value>> answer;              // the host's; none: not asked
        Strings messages;
    };
    // From the cases: success and failure each give one message, an empty path from the host gives
    // none, and a cancelled dialog means the host is never called.
    const Case cases[] = {
        {"written", "/out/手順.docx", Result<json::Value>(json::Value("/out/手順.docx")),
         {"Word 出力に成功しました:\n/out/手順.docx"}},
        {"the exporter fails", "/out/a.docx", Result<json::Value>(Error{"error: template missing"}),
         {"Word 出力に失敗しました:\nerror: template missing"}},
        {"an empty answer says nothing", "/out/a.docx", Result<json::Value>(json::Value("")), {}},
        {"cancelled", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiStore ui;
        DocumentStore store(ui);
        store.newDocument(*findTemplate("work_procedure"));
        FakeNativeOps native;
        // The single queued answer is consumed by the one save dialog the export opens.
        native.saveAnswers.push_back(c.chosen);
        std::vector<json::Value> requests;
        // Counts how many times the wrapper ran. It runs work at once, so the request is recorded
        // before the checks below.
        int busy = 0;
        exportCurrentDocument(
            store.state(), native,
            [&](std::string_view name, const json::Value& arguments) -> Result<json::Value> {
                EXPECT_EQ(name, "export_word");
                requests.push_back(arguments);
                // The host is reached only when a path was chosen, and every such case holds an
                // answer to dereference.
                return *c.answer;
            },
            [&](const std::function<void()>& work) {
                ++busy;
                work();
            });

        ASSERT_EQ(native.dialogs.size(), 1u);
        // With a single document, the default name is the template id plus .docx.
        EXPECT_EQ(native.dialogs[0].defaultPath, "work_procedure.docx");
        EXPECT_EQ(native.dialogs[0].filters, (shell::FileFilters{{"Word", {"docx"}}}));
        EXPECT_EQ(native.messages, c.messages);
        ASSERT_EQ(requests.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(busy, c.answer ? 1 : 0);
        // A cancelled export has no request to inspect.
        if (!c.answer) continue;
        // The host receives its arguments wrapped under "req".
        const json::Value& req = requests[0]["req"];
        EXPECT_TRUE(same(req["document"], store.state().document()));
        EXPECT_TRUE(same(req["template"], *store.state().templ()));
        EXPECT_EQ(req["output_path"].str(), *c.chosen);
        // Exporting leaves the document not dirty.
        EXPECT_FALSE(store.state().dirty());
    }
}

// In the second case, the success message also counts the figures whose image data cannot be read.
// Both figures there are counted, giving 2 件.
TEST(ShellWordExport, TheSuccessMessageCountsFiguresLeftOut) {
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    struct Case {
        const char* name;
        std::string figures;
        std::string message;
    } cases[] = {
        {"all readable", R"([{"mime": "image/png", "data": ")" + png + R"("}])", "Word 出力に成功しました:\n/out/a.docx"},
        {"two unreadable", R"([{"mime": "image/png", "data": "@@"}, {"mime": "image/gif", "data": "R0lGODlh"}])",
         "Word 出力に成功しました:\n/out/a.docx\n\n画像データを読み取れない図 2 件は、出力に含まれていません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiStore ui;
        DocumentStore store(ui);
        auto document = json::parse(R"({"template_id": "work_procedure", "groups": [{"major_category": "手順", "items": [
            {"no": "1", "figures": )" + c.figures + "}]}]}");
        ASSERT_TRUE(document);
        // The document is loaded without a file path.
        ASSERT_TRUE(store.loadParsed(document.value(), std::nullopt));
        FakeNativeOps native;
        native.saveAnswers.push_back(std::string("/out/a.docx"));
        // The host echoes output_path back, so the success message names /out/a.docx. No busy
        // wrapper is passed here.
        exportCurrentDocument(store.state(), native, [](std::string_view, const json::Value& arguments) -> Result<json::Value> {
            return arguments["req"]["output_path"];
        });
        EXPECT_EQ(native.messages, Strings{c.message});
    }
}

// With no document loaded, the export stops before opening the save dialog or calling the host.
TEST(ShellWordExport, WithoutADocumentNothingIsAsked) {
    UiStore ui;
    DocumentStore store(ui);
    FakeNativeOps native;
    bool asked = false;
    exportCurrentDocument(store.state(), native, [&](std::string_view, const json::Value&) -> Result<json::Value> {
        asked = true;
        return json::Value("");
    });
    EXPECT_TRUE(native.dialogs.empty());
    EXPECT_FALSE(asked);
}

// For a project, the expected default name joins requirements_doc and 要件定義 with an underscore.
TEST(ShellWordExport, TheToolbarButtonOffersTheProjectSlotName) {
    quild::shell::views::testing::ShellUnderTest shell;
    shell.documents.newProject();
    shell.native.saveAnswers.push_back(std::string("/out/plan.docx"));
    shell.hostAnswer = [](std::string_view, const json::Value& arguments) -> Result<json::Value> {
        return arguments["req"]["output_path"];
    };
    // The fixture clicks the header button, or triggers the menu entry if there is no button, and
    // then lets queued events run.
    shell.click(HeaderAction::ExportWord);
    ASSERT_EQ(shell.native.dialogs.size(), 1u);
    EXPECT_EQ(shell.native.dialogs[0].defaultPath, "requirements_doc_要件定義.docx");
    ASSERT_EQ(shell.hostCalls.size(), 1u);
    EXPECT_EQ(shell.hostCalls[0].name, "export_word");
    EXPECT_EQ(shell.native.messages, (Strings{"Word 出力に成功しました:\n/out/plan.docx"}));
}
