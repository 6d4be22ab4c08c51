/*
 * Checks the Excel export action end to end. From the header button, on a project with an issue
 * tracker slot added, it writes one sheet per filled slot. Called directly through
 * exportCurrentWorkbook on a single document, it is checked for a cancelled save dialog, an
 * unwritable path and no open document. The fake native ops supply the chosen save path and record
 * each dialog, message and message kind. Written workbooks are read back with readXlsx to see
 * which sheets they hold.
 */
#include "shell/views/excel_export_action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "core/catalogue/catalogue.h"
#include "core/interchange/xlsx_read.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "fake_native_ops.h"
#include "shell_fixture.h"

using namespace quild;
using namespace quild::shell::views;
using quild::shell::testing::FakeNativeOps;
using Strings = std::vector<std::string>;

namespace {

// Reads the whole file as bytes; a path that cannot be opened reads as an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder is named after the process id, so separate runs of the test binary do not share it.
// It is wiped when the object is built and again when it is destroyed.
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quild-excel-export-" + std::to_string(::getpid()));
    Folder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(ShellExcelExport, TheToolbarButtonWritesTheWholeProjectOneSheetPerFilledSlot) {
    Folder folder;
    const std::string out = (folder.path / "plan.xlsx").string();
    quild::shell::views::testing::ShellUnderTest shell;
    shell.documents.newProject();
    shell.documents.addSlotDocument(SlotKey::IssueTracker, blankDocument(*findTemplate("issue_tracker_full")));
    // Recorded before the export so the last check can show the export left the dirty flag as it
    // was.
    const bool dirtyBefore = shell.documents.state().dirty();
    // The next save dialog answers with this path.
    shell.native.saveAnswers.push_back(out);
    shell.click(HeaderAction::ExportExcel);
    ASSERT_EQ(shell.native.dialogs.size(), 1u);
    // The project goes out whole, named after the project rather than its active document.
    EXPECT_EQ(shell.native.dialogs[0].defaultPath, "issue_tracker_full.xlsx");
    EXPECT_EQ(shell.native.dialogs[0].filters, (shell::FileFilters{{"Excel ブック", {"xlsx"}}}));
    EXPECT_TRUE(shell.hostCalls.empty());  // written in process, no exporter program
    EXPECT_EQ(shell.native.messages, (Strings{"Excel 出力に成功しました:\n" + out}));
    const std::string written = fileText(out);
    // For every slot, a sheet named after its label must exist exactly when the project holds a
    // document in that slot.
    for (SlotKey slot : kSlotOrder) {
        const bool filled = !projectSlotDocument(shell.documents.state().project(), slotKeyName(slot)).isNull();
        EXPECT_EQ(bool(interchange::readXlsx(written, std::string(slotLabel(slot)))), filled) << slotLabel(slot);
    }
    EXPECT_TRUE(interchange::readXlsx(written, std::string("課題管理表")));
    EXPECT_EQ(shell.documents.state().dirty(), dirtyBefore);  // an export changes nothing
}

TEST(ShellExcelExport, CancelOrAnUnwritablePathLeavesFilesAlone) {
    Folder folder;
    const std::filesystem::path kept = folder.path / "kept.xlsx";
    // An existing workbook with known content, and a directory named like a workbook, which makes
    // a write to that path fail.
    std::ofstream(kept) << "earlier";
    std::filesystem::create_directories(folder.path / "folder.xlsx");
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        bool failed;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, false},
        {"a missing folder", (folder.path / "missing" / "a.xlsx").string(), true},
        {"a folder", (folder.path / "folder.xlsx").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiStore ui;
        DocumentStore store(ui);
        store.newDocument(*findTemplate("issue_tracker_full"));
        FakeNativeOps native;
        native.saveAnswers.push_back(c.chosen);
        exportCurrentWorkbook(store.state(), native);
        ASSERT_EQ(native.dialogs.size(), 1u);
        EXPECT_EQ(native.dialogs[0].defaultPath, "issue_tracker_full.xlsx");
        ASSERT_EQ(native.messages.size(), c.failed ? 1u : 0u);
        if (c.failed) {
            EXPECT_EQ(native.messages[0].rfind(std::string(kExcelExportFailed), 0), 0u) << native.messages[0];
            EXPECT_EQ(native.messageKinds[0], shell::MessageKind::Error);
        }
        // In every case the file already on disk keeps its content.
        EXPECT_EQ(fileText(kept), "earlier");
    }
}

TEST(ShellExcelExport, WithoutADocumentNothingIsAsked) {
    UiStore ui;
    DocumentStore store(ui);
    FakeNativeOps native;
    // With no document open, no save dialog is asked for and no message is shown.
    exportCurrentWorkbook(store.state(), native);
    EXPECT_TRUE(native.dialogs.empty());
    EXPECT_TRUE(native.messages.empty());
}
