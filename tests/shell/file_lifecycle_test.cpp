/*
 * Tests the editor's file lifecycle: opening, the unsaved-changes gate, saving and save-as,
 * gathering loose files into a project, importing into a project, the start-up open, closing the
 * window and the window title. The fixture wires a real DocumentStore to a FakeNativeOps whose
 * dialog answers, yes/no answers and read, write, rename and destroy failures are queued before
 * each step, and to an UnsavedDecision that the test answers by hand. Host commands run for real
 * through a callback that records each command name, so a test can tell file access apart from the
 * host's reader. TearDown fails any test that leaves a queued answer unused.
 */
#include "shell/file_lifecycle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/project/project.h"
#include "fake_native_ops.h"
#include "host/host_commands.h"

using namespace quild;
using namespace quild::shell;
using quild::shell::testing::FakeNativeOps;
using quild::shell::testing::FileDialogCall;
using quild::shell::testing::TempFolder;
using Strings = std::vector<std::string>;

namespace {

// Only used on texts the test itself writes as valid JSON, so the value is expected to be there.
Value parsed(std::string_view text) { return json::parse(text).value(); }

// The parser's own message for a broken text, so expectations follow the parser's wording instead
// of copying it; e.g. parseError("[") is the reason an import of "[" reports.
std::string parseError(std::string_view text) { return json::parse(text).error().message; }

// A small document; "origin" is a key no template knows, so it passes through loading and tells
// the documents apart.
std::string docText(std::string_view templateId, std::string_view origin) {
    // The ids are spliced in unescaped, so callers pass only plain words without quotes. The
    // single group is named "G"; the fingerprint test later finds "\"G\"" in the saved text and
    // turns that G into an H, keeping the length.
    return R"({"template_id": ")" + std::string(templateId) + R"(", "origin": ")" + std::string(origin) +
           R"(", "groups": [{"major_category": "G", "items": []}]})";
}

// Both arguments are spliced in raw: documents must already be JSON text, an object of slot names
// to documents such as R"({"requirements": ...})", and the title is read as a JSON string body, so
// "\\t" in a C++ literal becomes a tab once parsed.
std::string projectFileText(std::string_view title, std::string_view documents) {
    return R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "project_meta": {"title": ")" +
           std::string(title) + R"("}, "documents": )" + std::string(documents) + "}";
}

// The window title expected for a file name, e.g. titled("設計.mld") is the name, a dash and the
// product title, matching the format windowTitle produces in the WindowTitle test.
std::string titled(std::string_view name) { return std::string(name) + " — " + std::string(kProductTitle); }

// Catches what an operation that may wait for the decision hands back.
struct Outcome {
    // Stays empty until the operation hands back its result, which lets a test see that a gated
    // step is still waiting on the decision.
    std::optional<FileLifecycle::Opened> result;
    // The sink captures this, so the Outcome must outlive the operation; every test keeps it in
    // scope until the decision is answered.
    FileLifecycle::Then<FileLifecycle::Opened> sink() {
        return [this](FileLifecycle::Opened r) { result.emplace(std::move(r)); };
    }
    // The result, which must have arrived and be no failure.
    const FileOpResult& done() const {
        // Records a failure but does not stop the test, so callers can still read fields of the
        // returned result.
        EXPECT_TRUE(result.has_value()) << "the operation has not finished";
        if (result && !result->ok()) ADD_FAILURE() << "failed: " << result->error().message;
        // A function-level static, so the reference returned when no good result exists stays
        // valid after the call.
        static const FileOpResult none;
        return result && result->ok() ? result->value() : none;
    }
};

// Members are built in declaration order, and files is built last by make(), whose callback uses
// startup and hostCalls; moving files above them would hand make() members not yet built.
class Lifecycle : public ::testing::Test {
protected:
    TempFolder dir;
    FakeNativeOps native;
    UnsavedDecision decision;
    UiStore ui;
    // The store is built on ui, which is why ui is declared first.
    DocumentStore store{ui};
    // Held by pointer so a test can swap in a new start-up path; the host callback dereferences it
    // at each call, so the swap takes effect without rebuilding files.
    std::unique_ptr<host::StartupPath> startup = std::make_unique<host::StartupPath>(std::nullopt);
    // Names of host commands in call order; an empty list shows that a step used only the editor's
    // file access.
    Strings hostCalls;
    std::unique_ptr<FileLifecycle> files = make();

    std::unique_ptr<FileLifecycle> make() {
        // The host's real commands, with a record of which were called.
        return std::make_unique<FileLifecycle>(store, native, decision,
                                               [this](std::string_view name, const Value& arguments) {
                                                   // Recorded before the command runs, so a failing
                                                   // command is still counted.
                                                   hostCalls.emplace_back(name);
                                                   // A fresh context per call, from whatever start-up
                                                   // path the test has set by then.
                                                   host::HostContext context{*startup, {}};
                                                   return hostCommandsOf(context)(name, arguments);
                                               });
    }

    // An answer left in any queue means a dialog or question the test expected never appeared.
    void TearDown() override { EXPECT_TRUE(native.allAnswersTaken()) << "a scripted answer was never asked for"; }

    std::string put(const std::string& name, const std::string& bytes) {
        // Writes the bytes into the temporary folder and returns the full path the dialogs are
        // answered with.
        dir.put(name, bytes);
        return dir / name;
    }

    // A new work procedure with one added group: unsaved changes, no file.
    void dirtyNewDocument() {
        // Goes to the store directly, bypassing the gate; the added group then gives the unsaved
        // changes the gate tests need, and the assert stops a case early if the gate would have
        // nothing to ask about.
        store.newDocument(*findTemplate("work_procedure"));
        store.addGroup();
        ASSERT_TRUE(store.state().dirty());
    }

    // Works because docText's "origin" key survives loading, so it names which document is open.
    std::string_view origin() const { return store.state().document()["origin"].str(); }
    std::string_view slotOrigin(std::string_view slot) const {
        // The same for a document held in a project slot.
        return projectSlotDocument(store.state().project(), slot)["origin"].str();
    }
    Strings writtenPaths() const {
        Strings paths;
        // Keeps only the paths, in write order, so tests compare where bytes went without the
        // text.
        for (const auto& [path, text] : native.writes) paths.push_back(path);
        return paths;
    }
};

// ---- filters --------------------------------------------------------------------------------

TEST(Filters, TheThreeTypeListsInOrder) {
    // Exact lists and order: the dialog tests compare the filters they were shown against these
    // functions.
    EXPECT_EQ(openFilters(), (FileFilters{{"Marlowen 文書 / プロジェクト", {"mld", "mlproj"}},
                                          {"旧形式 (JSON / proj.json)", {"json"}}}));
    EXPECT_EQ(documentSaveFilters(), (FileFilters{{"Marlowen 文書", {"mld"}}, {"旧形式 (JSON)", {"json"}}}));
    EXPECT_EQ(projectSaveFilters(),
              (FileFilters{{"Marlowen プロジェクト", {"mlproj"}}, {"旧形式 (JSON)", {"json"}}}));
}

// ---- opening --------------------------------------------------------------------------------

TEST_F(Lifecycle, AByteOrderMarkIsDroppedByFileAccessButNotByTheHostsReader) {
    // A UTF-8 byte order mark in front of valid JSON.
    const std::string bytes = "\xEF\xBB\xBF" + docText("basic_design", "bom");
    const std::string path = put("legacy.json", bytes);

    // Through the open dialog: file access reads it.
    native.openAnswers.push_back(path);
    // File access drops the mark, so loading succeeds with no message and no host call.
    files->openWithDialogAndReport();
    EXPECT_EQ(origin(), "bom");
    EXPECT_EQ(store.state().filePath, path);
    EXPECT_TRUE(native.messages.empty());
    EXPECT_EQ(native.dialogs.at(0).filters, openFilters());
    EXPECT_EQ(hostCalls, Strings{});

    // On the command line, outside the editor's file access: only the host's reader gets it,
    // and it hands the mark on as text.
    store.closeDocument();
    // The replacement is seen by the next host command, since make() reads *startup on each call.
    startup = std::make_unique<host::StartupPath>(path);
    // Refusing the path in file access leaves the host's reader as the only source of the bytes.
    native.readFailures[path] = "アクセスが拒否されました";
    files->startupOpen();
    EXPECT_EQ(hostCalls, (Strings{"take_startup_open_path", "read_openable_text_file"}));
    // The parse error is computed on the bytes with the mark, showing the host passed the mark
    // through as text.
    EXPECT_EQ(native.messages, Strings{std::string(kStartupOpenFailed) + parseError(bytes)});
    EXPECT_FALSE(store.state().hasDocument());
}

TEST_F(Lifecycle, AFailedReadIsRetriedByTheHostAndTheSecondFailureIsReported) {
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::optional<std::string> fileAccessFailure;
        // Empty means the host's read succeeded and its document is open.
        std::string reported;  // after "ファイルを開けませんでした: "
    } cases[] = {
        {"not JSON", "broken.mld", "{\"template_id\": ", std::nullopt, parseError("{\"template_id\": ")},
        // File access repairs the Shift_JIS byte and fails on the syntax; the strict host read
        // fails on the byte, and that is what the user sees.
        {"not UTF-8 either", "sjis.mld", "{\"a\": \"\x82\xA0\"", std::nullopt,
         "ファイルの読み込みに失敗しました: stream did not contain valid UTF-8"},
        {"not a type the host opens", "notes.txt", "not json", std::nullopt,
         "対応していないファイル種別です（.mld / .mlproj / .json）。"},
        {"file access refused, host reads it", "refused.mld", docText("basic_design", "via host"),
         "アクセスが拒否されました", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the fixture, so the store and every record are reset before each.
        store.closeDocument();
        native.messages.clear();
        native.reads.clear();
        hostCalls.clear();
        const std::string path = put(c.file, c.bytes);
        // Only the last case refuses file access; the others let it read and fail on the content.
        if (c.fileAccessFailure) native.readFailures[path] = *c.fileAccessFailure;

        native.openAnswers.push_back(path);
        files->openWithDialogAndReport();
        // One read through file access, then exactly one host read: the retry. The reported reason
        // is the host's, e.g. the strict UTF-8 error rather than the syntax error file access
        // reached.
        EXPECT_EQ(native.reads, Strings{path});
        EXPECT_EQ(hostCalls, Strings{"read_openable_text_file"});
        if (c.reported.empty()) {
            EXPECT_TRUE(native.messages.empty());
            EXPECT_EQ(origin(), "via host");
        } else {
            EXPECT_EQ(native.messages, Strings{std::string(kOpenFailed) + c.reported});
            EXPECT_FALSE(store.state().hasDocument());
        }
    }
}

TEST_F(Lifecycle, ALegacyProjectFileIsAProjectAndIsSavedBackUnderItsOwnName) {
    // A legacy project named .proj.json: the content marks it as a project even though the name
    // ends in .json.
    const std::string path = put("x.proj.json", projectFileText("旧", R"({"requirements": )" +
                                                                         docText("requirements_doc", "r") + "}"));
    native.openAnswers.push_back(path);
    Outcome opened;
    files->openWithDialog(opened.sink());
    EXPECT_TRUE(opened.done().ok);
    ASSERT_TRUE(store.state().hasProject());
    EXPECT_EQ(slotOrigin("requirements"), "r");

    store.addGroup();
    // Result<bool>: ok means no error, and true means bytes were written.
    auto saved = files->saveCurrent();
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_TRUE(saved.value());
    EXPECT_EQ(writtenPaths(), Strings{path});
    // The whole file equals the store's project serialisation, not just the edited part.
    EXPECT_EQ(dir.read("x.proj.json"), projectText(store.state().project()));
    // No save dialog: the file's own path is reused even though it ends in .json.
    EXPECT_EQ(native.dialogs.size(), 1u);  // the open dialog only
    EXPECT_FALSE(store.state().dirty());
}

TEST_F(Lifecycle, AMissingTemplateIsAWarningAndLeavesTheStoreAlone) {
    store.newDocument(*findTemplate("basic_design"));
    const Value before = store.state().document();
    const std::string path = put("plugin.mld", docText("plugin_x", "p"));
    const std::string message = "このファイルには追加モジュールが必要です（template_id: plugin_x）。";

    // A missing template is not an error of the operation: the Result is ok, its value is not ok
    // and carries the warning.
    auto direct = files->openPath(path);
    ASSERT_TRUE(direct.ok());
    EXPECT_FALSE(direct.value().ok);
    EXPECT_EQ(direct.value().warnings, Strings{message});
    // same compares values, so this shows nothing in the open document changed.
    EXPECT_TRUE(same(store.state().document(), before));

    // The open button shows it as the warning it is, without the failure prefix.
    native.openAnswers.push_back(path);
    // Through the open button the same warning is shown on its own, without the open-failure
    // prefix.
    files->openWithDialogAndReport();
    EXPECT_EQ(native.messages, Strings{message});
    EXPECT_TRUE(same(store.state().document(), before));
}

TEST_F(Lifecycle, OpeningShowsTheLoadingWarnings) {
    // A project whose one slot cannot load opens anyway, with the slot's warning.
    const std::string path = put("p.mlproj", projectFileText("", R"({"basic_design": [], "requirements": )" +
                                                                     docText("requirements_doc", "r") + "}"));
    native.openAnswers.push_back(path);
    files->openWithDialogAndReport();
    // The slot name in brackets and the kind of value that was found.
    EXPECT_EQ(native.messages, Strings{"[basic_design] 文書形式が不正なためスキップしました（array）"});
    EXPECT_EQ(slotOrigin("requirements"), "r");
}

TEST_F(Lifecycle, CancellingTheOpenDialogDoesNothing) {
    store.newDocument(*findTemplate("basic_design"));
    // An empty answer is the user cancelling the dialog.
    native.openAnswers.push_back(std::nullopt);
    Outcome opened;
    files->openWithDialog(opened.sink());
    // A cancel is an ok Result whose value is not ok and carries no warnings.
    EXPECT_FALSE(opened.done().ok);
    EXPECT_TRUE(opened.done().warnings.empty());
    EXPECT_TRUE(store.state().hasDocument());
    // Nothing was read, so the file was never touched.
    EXPECT_TRUE(native.reads.empty());
}

// ---- the gate -------------------------------------------------------------------------------

TEST_F(Lifecycle, EveryGatedStepWaitsForTheDecision) {
    const std::string path = put("other.mld", docText("basic_design", "other"));
    const std::string sheet = put("list.csv", "要件名\nA\n");
    // run starts the step; scriptAfterDiscard queues any dialog answer the step needs once it goes
    // on, since after a cancel no dialog opens and TearDown would flag a queued answer; wentOn
    // checks the state the step should leave.
    struct Case {
        const char* name;
        std::function<void(FileLifecycle&, Outcome&)> run;
        std::function<void()> scriptAfterDiscard;
        std::function<bool(const DocumentState&)> wentOn;
    } cases[] = {
        {"new document", [](FileLifecycle& f, Outcome&) { f.newDocumentWithGate(*findTemplate("basic_design")); },
         [] {}, [](const DocumentState& s) { return s.templ() == findTemplate("basic_design") && !s.dirty(); }},
        {"new project", [](FileLifecycle& f, Outcome&) { f.newProjectWithGate(); }, [] {},
         [](const DocumentState& s) { return s.hasProject(); }},
        {"close", [](FileLifecycle& f, Outcome&) { f.closeDocumentWithGate(); }, [] {},
         [](const DocumentState& s) { return !s.hasDocument(); }},
        {"open", [](FileLifecycle& f, Outcome& o) { f.openWithDialog(o.sink()); },
         [&] { native.openAnswers.push_back(path); },
         [](const DocumentState& s) { return s.document()["origin"].str() == "other"; }},
        {"open path", [&](FileLifecycle& f, Outcome& o) { f.openPathWithGate(path, o.sink()); }, [] {},
         [](const DocumentState& s) { return s.document()["origin"].str() == "other"; }},
        {"import a sheet", [](FileLifecycle& f, Outcome& o) { f.importSheetWithGate(*findTemplate("requirements_doc"), o.sink()); },
         [&] { native.openAnswers.push_back(sheet); },
         [](const DocumentState& s) { return s.templ() == findTemplate("requirements_doc") && s.dirty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "キャンセル": the user stays where they were.
        dirtyNewDocument();
        const Value before = store.state().document();
        Outcome cancelled;
        // The step must stop at the decision: it is open and no result has arrived.
        c.run(*files, cancelled);
        EXPECT_TRUE(decision.isOpen());
        EXPECT_FALSE(cancelled.result.has_value());
        // Answering runs the waiting step; Cancel leaves the document as it was and still dirty.
        decision.answer(UnsavedChoice::Cancel);
        EXPECT_TRUE(same(store.state().document(), before));
        EXPECT_TRUE(store.state().dirty());
        // Only steps that take a sink hand back a result; when one does after a cancel, it must
        // not be ok.
        if (cancelled.result) {
            EXPECT_FALSE(cancelled.done().ok);
        }

        // "保存しない": the step goes on and nothing is written.
        c.scriptAfterDiscard();
        Outcome discarded;
        c.run(*files, discarded);
        // Discard goes on without saving: the step's effect is there and nothing was written.
        decision.answer(UnsavedChoice::Discard);
        EXPECT_TRUE(c.wentOn(store.state()));
        if (discarded.result) {
            EXPECT_TRUE(discarded.done().ok);
        }
        EXPECT_TRUE(native.writes.empty());
    }
    EXPECT_TRUE(native.messages.empty());
}

TEST_F(Lifecycle, AnImportedSheetIsANewUnsavedDocumentAndItsWarningsOrFailureAreTold) {
    const Value& templ = *findTemplate("requirements_doc");
    // No header row: the reader's reason, nothing opened.
    native.openAnswers.push_back(put("memo.csv", "名前,値\nA,1\n"));
    files->importSheetWithGateAndReport(templ);
    ASSERT_EQ(native.messages.size(), 1u);
    // rfind with position 0 can only match at the start, so this checks a prefix; the sheet
    // failure carries the gather-failure prefix plus the reader's reason.
    EXPECT_EQ(native.messages[0].rfind(std::string(kGatherFailed) + "見出しの行が見つかりません。", 0), 0u);
    EXPECT_FALSE(store.state().hasDocument());
    EXPECT_EQ(native.dialogs.at(0).filters, (FileFilters{{"Excel ブック / CSV", {"xlsx", "csv"}}}));

    // A list: a new document of the template, unsaved and without a file, its skipped column told.
    native.openAnswers.push_back(put("要件.csv", "要件名,担当\nログイン,山田\n"));
    files->importSheetWithGateAndReport(templ);
    // Messages pile up across both imports, so the second import's notice is at index 1.
    ASSERT_EQ(native.messages.size(), 2u);
    EXPECT_EQ(native.messages[1], "取り込まなかった列: 担当");
    EXPECT_EQ(store.state().templ(), &templ);
    // The first data row becomes the title of the first item in the first group.
    EXPECT_EQ(groupItems(documentGroups(store.state().document())[0])[0]["title"].str(), "ログイン");
    EXPECT_TRUE(store.state().dirty());
    // A new document without a file: dirty, no path, nothing written.
    EXPECT_EQ(store.state().filePath, std::nullopt);
    EXPECT_TRUE(native.writes.empty());
}

TEST_F(Lifecycle, SaveAsThenCancellingTheSaveDialogKeepsTheUserWhereTheyWere) {
    dirtyNewDocument();
    const Value before = store.state().document();
    Outcome opened;
    files->openWithDialog(opened.sink());
    // Queued before answering, because the save dialog opens inside answer().
    native.saveAnswers.push_back(std::nullopt);
    decision.answer(UnsavedChoice::SaveAs);

    // The open is abandoned once the save is cancelled: not ok and without warnings.
    EXPECT_FALSE(opened.done().ok);
    EXPECT_TRUE(opened.done().warnings.empty());
    // One dialog, the save: the gate came before the open dialog, which never appeared.
    ASSERT_EQ(native.dialogs.size(), 1u);  // the save dialog; no open dialog followed
    EXPECT_EQ(native.dialogs[0].kind, FileDialogCall::Save);
    EXPECT_TRUE(native.writes.empty());
    EXPECT_TRUE(native.messages.empty());
    EXPECT_TRUE(same(store.state().document(), before));
    EXPECT_TRUE(store.state().dirty());
}

TEST_F(Lifecycle, SavingInsideTheDecisionGoesOnOnlyWhenWritten) {
    const std::string path = put("kept.mld", docText("basic_design", "kept"));
    ASSERT_TRUE(files->openPath(path).ok());
    store.addGroup();
    // Taken before saving, as the text the save should write.
    const std::string changed = json::fileFormText(store.state().document());

    // The write fails: the message, and the user stays.
    native.writeFailures[path] = "ディスクがいっぱいです";
    files->closeDocumentWithGate();
    decision.answer(UnsavedChoice::Save);
    EXPECT_EQ(native.messages, Strings{std::string(kSaveFailed) + "ディスクがいっぱいです"});
    EXPECT_TRUE(store.state().hasDocument());
    // A failed save inside the decision keeps the document open and dirty.
    EXPECT_TRUE(store.state().dirty());

    // It works: written to its own path, then closed.
    native.writeFailures.clear();
    files->closeDocumentWithGate();
    decision.answer(UnsavedChoice::Save);
    EXPECT_EQ(dir.read("kept.mld"), changed);
    EXPECT_FALSE(store.state().hasDocument());
    // Still the one message from the failed attempt: the successful save adds none.
    EXPECT_EQ(native.messages.size(), 1u);
}

// ---- saving ---------------------------------------------------------------------------------

TEST_F(Lifecycle, SaveAsOffersANameWithoutAFolder) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string offered;
        // The filters each offered name should come with, documents and projects differing.
        const FileFilters& filters;
    } cases[] = {
        {"new document", [&] { store.newDocument(*findTemplate("basic_design")); }, "basic_design.mld",
         documentSaveFilters()},
        {"new work procedure", [&] { store.newDocument(*findTemplate("work_procedure")); }, "work_procedure.mld",
         documentSaveFilters()},
        {"new project, empty title", [&] { store.newProject(); }, "project.mlproj", projectSaveFilters()},
        {"title between spaces", [&] { store.loadProjectParsed(parsed(projectFileText("  計画  ", "{}")), "/p/a.mlproj"); },
         "計画.mlproj", projectSaveFilters()},
        {"title between ideographic spaces",
         [&] { store.loadProjectParsed(parsed(projectFileText("\u3000計画 A\u3000", "{}")), std::nullopt); },
         "計画 A.mlproj", projectSaveFilters()},
        {"title of spaces only", [&] { store.loadProjectParsed(parsed(projectFileText(" \\t ", "{}")), std::nullopt); },
         "project.mlproj", projectSaveFilters()},
        {"title with folder separators",
         [&] { store.loadProjectParsed(parsed(projectFileText("計画/第2期\\\\A", "{}")), std::nullopt); },
         "計画_第2期_A.mlproj", projectSaveFilters()},
        {"title with characters a Windows name cannot hold",
         [&] { store.loadProjectParsed(parsed(projectFileText("報告: 第1版? <案>", "{}")), std::nullopt); },
         "報告_ 第1版_ _案_.mlproj", projectSaveFilters()},
        {"title not a string",
         [&] { store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project", "project_meta": {"title": 7}})"), std::nullopt); },
         "project.mlproj", projectSaveFilters()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so index 0 is this case's dialog.
        native.dialogs.clear();
        c.setUp();
        // A cancelled dialog: nothing written, and value false.
        native.saveAnswers.push_back(std::nullopt);
        auto saved = files->saveCurrentAs();
        ASSERT_TRUE(saved.ok());
        EXPECT_FALSE(saved.value());
        ASSERT_EQ(native.dialogs.size(), 1u);
        // A bare file name, with no folder in front.
        EXPECT_EQ(native.dialogs[0].defaultPath, c.offered);
        EXPECT_EQ(native.dialogs[0].filters, c.filters);
    }
    EXPECT_TRUE(native.writes.empty());
}

TEST_F(Lifecycle, SaveWithoutAPathSavesAsAndTheFileIsTheTwoSpaceForm) {
    store.newDocument(*findTemplate("basic_design"));
    store.addGroup();
    // Not created beforehand; the save dialog answers with it.
    const std::string path = dir / "設計.mld";
    native.saveAnswers.push_back(path);
    // No path yet, so saving goes through save as and asks for a name.
    files->saveCurrentAndReport();

    EXPECT_EQ(native.dialogs.at(0).defaultPath, "basic_design.mld");
    // The file holds fileFormText of the document, the two-space form.
    EXPECT_EQ(dir.read("設計.mld"), json::fileFormText(store.state().document()));
    EXPECT_EQ(store.state().filePath, path);
    EXPECT_FALSE(store.state().dirty());
    // The title now shows the chosen file's name and no unsaved mark.
    EXPECT_EQ(native.titles.back(), titled("設計.mld"));
    EXPECT_TRUE(native.messages.empty());
}

TEST_F(Lifecycle, NothingOpenSavesNothing) {
    // A member-function pointer loop so both saves are checked with nothing open: each returns ok
    // and false without showing a dialog.
    for (auto save : {&FileLifecycle::saveCurrent, &FileLifecycle::saveCurrentAs}) {
        auto saved = ((*files).*save)();
        ASSERT_TRUE(saved.ok());
        EXPECT_FALSE(saved.value());
    }
    EXPECT_TRUE(native.dialogs.empty());
}

TEST_F(Lifecycle, AFailedSaveIsReportedAndChangesNothing) {
    const std::string path = put("a.mld", docText("basic_design", "a"));
    ASSERT_TRUE(files->openPath(path).ok());
    store.addGroup();
    // The file's own path refuses writes.
    native.writeFailures[path] = "読み取り専用です";
    files->saveCurrentAndReport();

    const std::string other = dir / "b.mld";
    // The save-as target refuses too, so both messages appear, each with the save-failure prefix.
    native.writeFailures[other] = "容量が足りません";
    native.saveAnswers.push_back(other);
    files->saveCurrentAsAndReport();

    EXPECT_EQ(native.messages, (Strings{std::string(kSaveFailed) + "読み取り専用です",
                                        std::string(kSaveFailed) + "容量が足りません"}));
    // A failed save as does not move the document to the new path; it stays dirty and the old file
    // keeps its bytes.
    EXPECT_EQ(store.state().filePath, path);
    EXPECT_TRUE(store.state().dirty());
    EXPECT_EQ(dir.read("a.mld"), docText("basic_design", "a"));
}

TEST(SaveExtension, ANameWithoutAnOpenableExtensionGetsTheChosenEntrysOne) {
    struct Case {
        const char* typed;
        const FileFilters& filters;
        std::size_t chosen;
        const char* path;
    } cases[] = {
        {"/d/issues1", documentSaveFilters(), 0, "/d/issues1.mld"},
        {"/d/issues1", projectSaveFilters(), 0, "/d/issues1.mlproj"},
        {"/d/issues1", documentSaveFilters(), 1, "/d/issues1.json"},
        {"/d/issues1", projectSaveFilters(), 7, "/d/issues1.mlproj"},  // an index the list lacks
        {"/d/報告書.", documentSaveFilters(), 0, "/d/報告書.mld"},
        {"/d/notes.txt", documentSaveFilters(), 0, "/d/notes.txt.mld"},
        {"C:\\文書\\v1.2", documentSaveFilters(), 0, "C:\\文書\\v1.2.mld"},
        {"/d.mld/plan", projectSaveFilters(), 0, "/d.mld/plan.mlproj"},  // the folder's ending does not count
        // Kept: an ending the editor opens, whichever entry was chosen.
        {"/d/a.mld", projectSaveFilters(), 0, "/d/a.mld"},
        {"/d/A.MLPROJ", documentSaveFilters(), 0, "/d/A.MLPROJ"},
        {"/d/old.json", documentSaveFilters(), 0, "/d/old.json"},
        {"/d/x.proj.json", projectSaveFilters(), 0, "/d/x.proj.json"},
        {"/d/plain", {}, 0, "/d/plain"},
    };
    // The typed name is printed with any mismatch, since the cases carry no names.
    for (const Case& c : cases) EXPECT_EQ(withTypeExtension(c.typed, c.filters, c.chosen), c.path) << c.typed;
}

TEST_F(Lifecycle, SaveAsAddsTheChosenTypesExtensionAndAsksBeforeTakingAnExistingName) {
    struct Case {
        const char* name;
        bool project;
        std::string typed;
        std::size_t filter;
        std::string written;
    } cases[] = {
        {"document", false, dir / "issues1", 0, dir / "issues1.mld"},
        {"project", true, dir / "plan", 0, dir / "plan.mlproj"},
        {"older form chosen", false, dir / "legacy", 1, dir / "legacy.json"},
        {"an ending already there", true, dir / "p.MLPROJ", 0, dir / "p.MLPROJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.project)
            store.newProject();
        else
            store.newDocument(*findTemplate("basic_design"));
        native.saveAnswers.push_back(c.typed);
        // The index of the filter entry the user left selected in the dialog.
        native.saveFilterAnswers.push_back(c.filter);
        auto saved = files->saveCurrentAs();
        ASSERT_TRUE(saved.ok()) << saved.error().message;
        EXPECT_TRUE(saved.value());
        EXPECT_EQ(writtenPaths().back(), c.written);
        EXPECT_EQ(store.state().filePath, c.written);
        // When an extension was added, no file under the typed name appears beside it.
        if (c.typed != c.written) {
            EXPECT_FALSE(dir.has(std::string(fileNameOf(c.typed))));
        }
    }
    // None of these names existed, so no overwrite question was asked.
    EXPECT_TRUE(native.questions.empty());

    // The dialog only saw "taken": the name with its extension belongs to another file.
    const std::string taken = put("taken.mld", "someone else's");
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        native.writes.clear();
        store.newDocument(*findTemplate("basic_design"));
        native.saveAnswers.push_back(dir / "taken");
        native.yesNoAnswers.push_back(yes);
        auto saved = files->saveCurrentAs();
        ASSERT_TRUE(saved.ok());
        // No means false and nothing written; yes writes over the other file.
        EXPECT_EQ(saved.value(), yes);
        EXPECT_EQ(native.questions.back(), "「taken.mld」は既に存在します。上書きしますか？");
        EXPECT_EQ(writtenPaths(), yes ? Strings{taken} : Strings{});
        EXPECT_EQ(dir.read("taken.mld") == "someone else's", !yes);
    }
}

TEST_F(Lifecycle, AFileChangedByAnotherProgramIsOverwrittenOnlyOnYes) {
    struct Case {
        const char* name;
        // Each case changes the file behind the open document in another way.
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"longer text", [&](const std::string&) { dir.put("doc.mld", docText("basic_design", "someone else, longer")); }},
        {"same size, new time",
         [](const std::string& path) {
             // Moves the time back 30 seconds without touching the bytes, so only the time
             // differs.
             std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::seconds(30));
         }},
        // A tool that puts the time back after its change: only the bytes tell.
        {"same size and time, other bytes",
         [&](const std::string& path) {
             // "mind" has as many bytes as "mine" and the time is put back, so the size and time
             // match and only the content differs.
             const auto time = std::filesystem::last_write_time(path);
             dir.put("doc.mld", docText("basic_design", "mind"));
             std::filesystem::last_write_time(path, time);
         }},
    };
    for (const Case& c : cases) {
        for (bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
            // Rewritten and reopened per run, so each starts from a fresh fingerprint.
            const std::string path = put("doc.mld", docText("basic_design", "mine"));
            ASSERT_TRUE(files->openPath(path).ok());
            store.addGroup();
            c.change(path);
            // Read after the change, so a "no" can be checked as leaving the other program's
            // bytes.
            const std::string onDisk = *dir.read("doc.mld");
            native.questions.clear();
            native.yesNoAnswers.push_back(yes);
            auto saved = files->saveCurrent();
            ASSERT_TRUE(saved.ok()) << saved.error().message;
            EXPECT_EQ(saved.value(), yes);
            EXPECT_EQ(native.questions, Strings{std::string(kChangedOnDisk)});
            // Declining the question leaves the changes unsaved.
            EXPECT_EQ(store.state().dirty(), !yes);
            EXPECT_EQ(*dir.read("doc.mld"), yes ? json::fileFormText(store.state().document()) : onDisk);
        }
    }

    // The bytes of a save are fingerprinted too: changed behind a restored time, it is asked.
    {
        const std::string path = dir / "doc.mld";
        store.addGroup();
        ASSERT_TRUE(files->saveCurrent().ok());
        const auto time = std::filesystem::last_write_time(path);
        std::string changed = *dir.read("doc.mld");
        // find locates the opening quote of "G", so +1 is the G itself; swapping it for H keeps
        // the size, and the time is restored below.
        changed[changed.find("\"G\"") + 1] = 'H';
        dir.put("doc.mld", changed);
        std::filesystem::last_write_time(path, time);
        native.questions.clear();
        store.addGroup();
        native.yesNoAnswers.push_back(false);
        auto saved = files->saveCurrent();
        ASSERT_TRUE(saved.ok());
        EXPECT_FALSE(saved.value());
        EXPECT_EQ(native.questions, Strings{std::string(kChangedOnDisk)});
        EXPECT_EQ(dir.read("doc.mld"), changed);
        native.yesNoAnswers.push_back(true);
        // Answered yes so the file is written and fingerprinted afresh for the next part.
        ASSERT_TRUE(files->saveCurrent().ok());
    }

    // Unchanged since the last save: no question, also through the unsaved-changes decision.
    native.questions.clear();
    store.addGroup();
    files->closeDocumentWithGate();
    // The file is unchanged since that save, so the decision's save writes without asking and the
    // close goes on.
    decision.answer(UnsavedChoice::Save);
    EXPECT_TRUE(native.questions.empty());
    EXPECT_FALSE(store.state().hasDocument());

    // Changed, and the decision's save is declined at the question: the user stays.
    const std::string path = put("doc.mld", docText("basic_design", "again"));
    ASSERT_TRUE(files->openPath(path).ok());
    store.addGroup();
    // A different size, so the decision's save asks before writing.
    dir.put("doc.mld", "{}");
    native.yesNoAnswers.push_back(false);
    files->closeDocumentWithGate();
    decision.answer(UnsavedChoice::Save);
    EXPECT_TRUE(store.state().hasDocument());
    EXPECT_TRUE(store.state().dirty());
    EXPECT_EQ(dir.read("doc.mld"), "{}");
    // Declining the overwrite is not a failure: no message, and the document stays open and dirty.
    EXPECT_TRUE(native.messages.empty());
}

TEST_F(Lifecycle, SavingWritesThroughALinkAndARefusedSaveKeepsTheChanges) {
    // Through a link: the file it points to is written, the link stays.
    std::filesystem::create_directory(dir / "real");
    const std::string real = put("real/doc.mld", docText("basic_design", "linked"));
    // The link's target is relative, resolved from the link's own folder.
    std::filesystem::create_symlink("real/doc.mld", dir / "link.mld");
    ASSERT_TRUE(files->openPath(dir / "link.mld").ok());
    store.addGroup();
    files->saveCurrentAndReport();
    // The link is still a link, and the file it points to holds the saved text.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mld"));
    EXPECT_EQ(dir.read("real/doc.mld"), json::fileFormText(store.state().document()));
    EXPECT_FALSE(store.state().dirty());

    // Read-only, and a pipe: refused with the reason, nothing written, still dirty.
    const std::string locked = put("locked.mld", docText("basic_design", "locked"));
    // A named pipe; its case hands the store the path through loadParsed, so the pipe itself is
    // not read.
    ASSERT_EQ(::mkfifo((dir / "pipe.mld").c_str(), 0644), 0);
    struct Case {
        std::string path;
        std::function<void()> after;
        std::string message;
    } cases[] = {
        {locked, [&] { std::filesystem::permissions(locked, std::filesystem::perms(0444)); },
         std::string(kSaveFailed) + "ファイルが読み取り専用です（書き込みが許可されていません）。"},
        {dir / "pipe.mld", [] {}, std::string(kSaveFailed) + "保存先が名前付きパイプ（FIFO）です。通常のファイルにだけ保存できます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The locked file is opened while still writable and made read-only after the edit.
        if (c.path == locked) {
            ASSERT_TRUE(files->openPath(c.path).ok());
        } else {
            ASSERT_TRUE(store.loadParsed(parsed(docText("basic_design", "p")), c.path).ok());
        }
        store.addGroup();
        c.after();
        native.messages.clear();
        files->saveCurrentAndReport();
        EXPECT_EQ(native.messages, Strings{c.message});
        // Both refusals come as errors, and the reason names the kind of target.
        EXPECT_EQ(native.messageKinds.back(), MessageKind::Error);
        EXPECT_TRUE(store.state().dirty());
    }
    // The read-only file keeps its original bytes.
    EXPECT_EQ(dir.read("locked.mld"), docText("basic_design", "locked"));
}

TEST_F(Lifecycle, AProjectIsSavedWithItsUnreadableSlotsAsTheyWereRead) {
    // The file form, so that the kept slot's lines can be compared byte for byte; detail design
    // is the last slot, so its lines end the file.
    const std::string kept = R"({"template_id": "vendor_addon", "groups": [{"x": [1, 2.5, "\u0001"]}]})";
    // Built through fileFormText so the file's spacing equals what a save writes, letting the kept
    // slot's lines be compared byte for byte.
    const std::string file = json::fileFormText(parsed(projectFileText(
        "", R"({"requirements": )" + docText("requirements_doc", "r") + R"(, "detail_design": )" + kept + "}")));
    // The four-space indent marks the key inside "documents"; since detail_design is last, the
    // substring runs to the end of the file.
    const std::string slotLines = file.substr(file.find("    \"detail_design\": "));
    const std::string path = put("p.mlproj", file);
    native.openAnswers.push_back(path);
    files->openWithDialogAndReport();
    EXPECT_EQ(native.messages,
              Strings{"[detail_design] このファイルには追加モジュールが必要です（template_id: vendor_addon）。"});
    // A missing template in a slot is a warning, prefixed with the slot name.
    EXPECT_EQ(native.messageKinds, std::vector<MessageKind>{MessageKind::Warning});

    store.addGroup();
    files->saveCurrentAndReport();
    const std::string saved = *dir.read("p.mlproj");
    EXPECT_TRUE(saved.ends_with(slotLines)) << saved;
    // Not equal, because the added group is in the saved text too.
    EXPECT_NE(saved, file);  // the edit is in it too
    // A save as writes it as well.
    native.saveAnswers.push_back(dir / "copy.mlproj");
    files->saveCurrentAsAndReport();
    EXPECT_TRUE(dir.read("copy.mlproj")->ends_with(slotLines));

    // Importing a document for that slot asks first, as for a filled slot.
    native.openAnswers.push_back(put("d.mld", docText("detail_design", "loose")));
    // Declining the overwrite keeps the slot as it was read.
    native.yesNoAnswers.push_back(false);
    auto imported = files->importDocumentIntoProject();
    ASSERT_TRUE(imported.ok());
    EXPECT_FALSE(imported.value().ok);
    // The slot's display name appears in the question, as for a slot that loaded.
    EXPECT_EQ(native.questions, Strings{"「詳細設計」は既にプロジェクトにあります。取り込んだ文書で上書きしますか？"});
    EXPECT_TRUE(store.state().keptSlots().has("detail_design"));
}

TEST_F(Lifecycle, AnUnreadableSlotOfOddTextIsSavedByteForByte) {
    // Numbers no double holds, a lone surrogate and a repeated key, in the file's own spacing.
    const std::string kept = "{\"template_id\":\"vendor_addon\",\"n\":[-0,1e-400,123456789012345678901234567890],"
                             "\"s\":\"\\ud800\",\"s\":1}";
    const std::string path = put("p.mlproj", projectFileText("", R"({"requirements": )" +
                                                                  docText("requirements_doc", "r") +
                                                                  R"(, "detail_design": )" + kept + "}"));
    native.openAnswers.push_back(path);
    files->openWithDialogAndReport();
    ASSERT_TRUE(store.state().keptSlots().has("detail_design"));
    store.addGroup();
    files->saveCurrentAndReport();
    // The kept text followed by the closing of "documents" and of the file, in the two-space form.
    EXPECT_TRUE(dir.read("p.mlproj")->ends_with("    \"detail_design\": " + kept + "\n  }\n}\n")) << *dir.read("p.mlproj");
}

TEST_F(Lifecycle, MessagesCarryTheirKind) {
    // A project whose one slot is a number: it opens with a warning.
    const std::string warned = put("w.mlproj", projectFileText("", R"({"requirements": 1})"));
    const std::string r = put("r.mld", docText("requirements_doc", "r"));
    const std::string plugin = put("plugin.mld", docText("plugin_x", "x"));
    struct Case {
        const char* name;
        std::function<void()> run;
        MessageKind kind;
    } cases[] = {
        {"open failed", [&] { native.openAnswers.push_back(dir / "gone.mld"); files->openWithDialogAndReport(); },
         MessageKind::Error},
        {"opened with warnings", [&] { native.openAnswers.push_back(warned); files->openWithDialogAndReport(); },
         MessageKind::Warning},
        {"save failed", [&] { native.writeFailures[warned] = "満杯"; store.addSlotDocument(SlotKey::BasicDesign, blankDocument(*findTemplate("basic_design"))); files->saveCurrentAndReport(); },
         MessageKind::Error},
        {"gathered, files set aside",
         [&] {
             // Closed without the gate, since the failed save left unsaved changes the decision
             // would ask about.
             store.closeDocument();
             native.openManyAnswers.push_back(Strings{r});
             // One loose file is gathered and set aside, and the notice of it is information.
             native.saveAnswers.push_back(dir / "g.mlproj");
             files->gatherFilesIntoProjectAndReport();
         },
         MessageKind::Information},
        {"gathered with a skipped file",
         [&] {
             // A file with a missing template is skipped, which makes the single message a
             // warning.
             native.openManyAnswers.push_back(Strings{plugin});
             files->gatherFilesIntoProjectAndReport();
         },
         MessageKind::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = native.messageKinds.size();
        c.run();
        // Exactly one message per step: several notices are joined into one message, as the
        // set-aside test shows.
        ASSERT_EQ(native.messageKinds.size(), before + 1);
        EXPECT_EQ(native.messageKinds.back(), c.kind);
    }
}

// ---- gathering files into a project ---------------------------------------------------------

TEST_F(Lifecycle, GatheringSetsTheMergedFilesAsideUnderAFreeName) {
    struct Case {
        const char* name;
        bool olderBackup;
        std::string backupName;
    } cases[] = {{"no earlier backup", false, "b._json"}, {"b._json already there", true, "b.1._json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so the first case's backup does not affect the second.
        TempFolder folder;
        folder.put("a.mld", docText("requirements_doc", "a"));
        folder.put("b.mld", docText("requirements_doc", "b"));
        if (c.olderBackup) folder.put("b._json", "older");
        const std::string a = folder / "a.mld", b = folder / "b.mld", project = folder / "p.mlproj";
        native.openManyAnswers.push_back(Strings{a, b});
        native.saveAnswers.push_back(project);
        // Cleared so index 0 is the open-many dialog and index 1 the save dialog.
        native.dialogs.clear();

        Outcome gathered;
        files->gatherFilesIntoProject(gathered.sink());
        const FileOpResult& r = gathered.done();
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.savedPath, project);
        EXPECT_EQ(r.warnings, (Strings{"スロット requirements に複数の文書が指定されたため後の文書で上書きしました",
                                       "退避: " + b + " → " + (folder / c.backupName)}));
        EXPECT_EQ(native.dialogs.at(0).kind, FileDialogCall::OpenMany);
        // An empty title offers "project.mlproj", with the project filters.
        EXPECT_EQ(native.dialogs.at(1).defaultPath, "project.mlproj");
        EXPECT_EQ(native.dialogs.at(1).filters, projectSaveFilters());

        EXPECT_EQ(folder.read("a.mld"), docText("requirements_doc", "a"));
        EXPECT_FALSE(folder.has("b.mld"));
        EXPECT_EQ(folder.read(c.backupName), docText("requirements_doc", "b"));
        if (c.olderBackup) {
            EXPECT_EQ(folder.read("b._json"), "older");
        }

        EXPECT_EQ(store.state().filePath, project);
        EXPECT_FALSE(store.state().dirty());
        EXPECT_EQ(slotOrigin("requirements"), "b");
        // The project file holds the store's project serialisation.
        EXPECT_EQ(folder.read("p.mlproj"), projectText(store.state().project()));
    }
}

TEST_F(Lifecycle, GatheringOntoOneOfTheLooseFilesOverwritesItAndDoesNotSetItAside) {
    const std::string a = put("a.mld", docText("requirements_doc", "a"));
    const std::string c = put("c.mld", docText("basic_design", "c"));
    native.openManyAnswers.push_back(Strings{a, c});
    // The project is saved onto one of the inputs.
    native.saveAnswers.push_back(a);
    Outcome gathered;
    files->gatherFilesIntoProject(gathered.sink());

    // Only c is set aside: one rename, and a.mld now holds the project without a backup of its
    // own.
    EXPECT_EQ(gathered.done().warnings, Strings{"退避: " + c + " → " + (dir / "c._json")});
    EXPECT_EQ(native.renames.size(), 1u);
    EXPECT_TRUE(isProjectValue(parsed(*dir.read("a.mld"))));
    EXPECT_EQ(slotOrigin("requirements"), "a");
    EXPECT_EQ(slotOrigin("basic_design"), "c");
    EXPECT_FALSE(dir.has("a._json"));
}

TEST_F(Lifecycle, GatheringComparesFilesNotSpellings) {
    std::filesystem::create_directory(dir / "sub");
    struct Case {
        const char* name;
        std::string chosen;  // the project path, another spelling of a.mld
    } cases[] = {
        {"with ./", dir / "./a.mld"},
        {"through a folder and back", dir / "sub/../a.mld"},
        {"a link to it", dir / "link.mlproj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so each case sets c aside under the same free name, and so the link can be
        // created again under its name.
        std::filesystem::remove(dir / "c._json");
        std::filesystem::remove(dir / "link.mlproj");
        const std::string a = put("a.mld", docText("requirements_doc", "a"));
        const std::string cd = put("c.mld", docText("basic_design", "c"));
        // A link named like a project that points at a.mld.
        std::filesystem::create_symlink("a.mld", dir / "link.mlproj");
        native.openManyAnswers.push_back(Strings{a, cd});
        native.saveAnswers.push_back(c.chosen);
        native.renames.clear();
        Outcome gathered;
        files->gatherFilesIntoProject(gathered.sink());

        // The project landed in a.mld, which is not set aside; only c.mld is.
        EXPECT_EQ(gathered.done().warnings, Strings{"退避: " + cd + " → " + (dir / "c._json")});
        EXPECT_EQ(native.renames.size(), 1u);
        EXPECT_TRUE(isProjectValue(parsed(*dir.read("a.mld"))));
        EXPECT_FALSE(dir.has("a._json"));
        EXPECT_EQ(slotOrigin("requirements"), "a");
    }
}

TEST_F(Lifecycle, GatheringNeverLandsOnAnInputItDoesNotCarry) {
    struct Case {
        const char* name;
        std::string kept;  // the input the project would have replaced
        std::string bytes;
    } cases[] = {
        {"missing template", "plugin.mld", docText("plugin_x", "x")},
        {"not readable as JSON", "broken.mld", "{\"groups\": ["},
        {"replaced by a later file of its slot", "first.mld", docText("requirements_doc", "first")},
        {"no slot for its template", "w.mld", docText("work_procedure", "w")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = put(c.kept, c.bytes);
        const std::string later = put("later.mld", docText("requirements_doc", "later"));
        native.openManyAnswers.push_back(Strings{input, later});
        // A "./" spelling, so the refusal matches the file, not the text.
        native.saveAnswers.push_back(dir / ("./" + c.kept));
        Outcome gathered;
        files->gatherFilesIntoProject(gathered.sink());
        ASSERT_TRUE(gathered.result && !gathered.result->ok());
        // The message starts with the path as chosen, spelling included.
        EXPECT_EQ(gathered.result->error().message,
                  dir / ("./" + c.kept) +
                      " は取り込まれなかった入力ファイルです。上書きすると内容が失われるため、別の保存先を選んでください。");
        EXPECT_EQ(dir.read(c.kept), c.bytes);
        EXPECT_TRUE(dir.has("later.mld"));
        // Refused before any write or rename, and no project is left in the store.
        EXPECT_TRUE(native.writes.empty());
        EXPECT_TRUE(native.renames.empty());
        EXPECT_FALSE(store.state().hasProject());
    }
}

TEST_F(Lifecycle, GatheringSkipsWhatIsNoSlotDocument) {
    const std::string p = put("p.mlproj", projectFileText("", "{}"));
    const std::string m = put("m.mld", docText("plugin_x", "m"));
    const std::string bad = put("bad.mld", "{\"groups\": [");
    const std::string w = put("w.mld", docText("work_procedure", "w"));
    // A project file, a missing template, broken JSON and a template without a slot: none can fill
    // a slot.
    native.openManyAnswers.push_back(Strings{p, m, bad, w});
    Outcome gathered;
    files->gatherFilesIntoProject(gathered.sink());

    EXPECT_FALSE(gathered.done().ok);
    // One warning per input in input order, then a closing one that nothing remained; the
    // work_procedure warning carries no path.
    EXPECT_EQ(gathered.done().warnings,
              (Strings{p + ": プロジェクトファイルのため取り込めません（スキップ）",
                       m + ": このファイルには追加モジュールが必要です（template_id: plugin_x）。",
                       bad + ": 読み込みに失敗しました（" + parseError("{\"groups\": [") + "）",
                       "テンプレート \"work_procedure\" はプロジェクトのスロットに対応しないため取り込めません",
                       "スロット対象（要件/基本/詳細/課題）の文書がありませんでした。"}));
    // With nothing to gather no save dialog opens, and the reads use file access alone.
    EXPECT_EQ(native.dialogs.size(), 1u);  // no save dialog
    EXPECT_EQ(hostCalls, Strings{});       // file access only
    EXPECT_FALSE(store.state().hasProject());
}

TEST_F(Lifecycle, AFileThatCannotBeSetAsideIsAWarningAndTheGatherGoesOn) {
    const std::string r = put("r.mld", docText("requirements_doc", "r"));
    const std::string d = put("d.mld", docText("detail_design", "d"));
    // The rename of r fails, so r stays in place.
    native.renameFailures[r] = "使用中です";
    native.openManyAnswers.push_back(Strings{r, d});
    native.saveAnswers.push_back(dir / "p.mlproj");
    files->gatherFilesIntoProjectAndReport();

    // The failure and the set-aside notice arrive in one message, joined by a line break.
    EXPECT_EQ(native.messages, Strings{"退避に失敗しました（無視して継続）: " + r + "（使用中です）\n退避: " + d + " → " +
                                       (dir / "d._json")});
    EXPECT_TRUE(dir.has("r.mld"));
    // The project is still saved and opened under its path.
    EXPECT_EQ(store.state().filePath, dir / "p.mlproj");
}

TEST_F(Lifecycle, AGatherStoppedBeforeSettingAsideLeavesTheLooseFiles) {
    const std::string a = put("a.mld", docText("requirements_doc", "a"));
    const std::string project = dir / "p.mlproj";

    // The save dialog cancelled: the warnings so far, nothing written.
    native.openManyAnswers.push_back(Strings{a, a});
    native.saveAnswers.push_back(std::nullopt);
    Outcome cancelled;
    files->gatherFilesIntoProject(cancelled.sink());
    // A cancelled save dialog: not ok, but the warnings gathered so far are kept.
    EXPECT_FALSE(cancelled.done().ok);
    EXPECT_EQ(cancelled.done().warnings,
              Strings{"スロット requirements に複数の文書が指定されたため後の文書で上書きしました"});

    // The project file cannot be written: a failure for the caller, reported with its prefix.
    native.openManyAnswers.push_back(Strings{a});
    native.saveAnswers.push_back(project);
    native.writeFailures[project] = "書き込めません";
    files->gatherFilesIntoProjectAndReport();
    // A failed project write is a failure, reported with the gather-failure prefix.
    EXPECT_EQ(native.messages, Strings{std::string(kGatherFailed) + "書き込めません"});

    // The open-many dialog cancelled.
    native.openManyAnswers.push_back(std::nullopt);
    Outcome none;
    files->gatherFilesIntoProject(none.sink());
    EXPECT_FALSE(none.done().ok);
    EXPECT_TRUE(none.done().warnings.empty());

    // Across all three stops nothing was renamed or written, and a.mld keeps its bytes.
    EXPECT_TRUE(native.renames.empty());
    EXPECT_TRUE(native.writes.empty());
    EXPECT_EQ(dir.read("a.mld"), docText("requirements_doc", "a"));
    EXPECT_FALSE(store.state().hasProject());
}

// ---- importing into the open project --------------------------------------------------------

TEST_F(Lifecycle, ImportingAWorkProcedureIsRefused) {
    store.newProject();
    const Value before = store.state().project();
    native.openAnswers.push_back(put("w.mld", docText("work_procedure", "w")));
    // A template without a slot is refused before any question.
    auto imported = files->importDocumentIntoProject();
    ASSERT_TRUE(imported.ok());
    EXPECT_FALSE(imported.value().ok);
    EXPECT_EQ(imported.value().warnings,
              Strings{"テンプレート \"work_procedure\" はプロジェクトのスロット（要件/基本/詳細/課題）に対応しないため追加できません。"});
    EXPECT_TRUE(same(store.state().project(), before));
    EXPECT_TRUE(native.questions.empty());
}

TEST_F(Lifecycle, ImportingIntoAFilledSlotAsksFirst) {
    const std::string path = put("r.mld", docText("requirements_doc", "loose"));
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // A new project starts with a requirements document, so the import meets a filled slot.
        store.newProject();
        // Another slot is active, to show that a yes switches to the imported slot.
        store.selectActiveSlot(SlotKey::BasicDesign);
        const Value before = store.state().project();
        native.questions.clear();
        native.openAnswers.push_back(path);
        native.yesNoAnswers.push_back(yes);
        auto imported = files->importDocumentIntoProject();
        ASSERT_TRUE(imported.ok());
        EXPECT_EQ(native.questions, Strings{"「要件定義」は既にプロジェクトにあります。取り込んだ文書で上書きしますか？"});
        EXPECT_EQ(imported.value().ok, yes);
        if (yes) {
            EXPECT_EQ(store.state().activeSlot(), SlotKey::Requirements);
            EXPECT_EQ(origin(), "loose");
            // The imported document is shown and the project is dirty.
            EXPECT_TRUE(store.state().dirty());
        } else {
            EXPECT_TRUE(same(store.state().project(), before));
            // A no changes neither the project nor the active slot.
            EXPECT_EQ(store.state().activeSlot(), SlotKey::BasicDesign);
        }
    }
    // The loose file is read, never touched.
    EXPECT_EQ(dir.read("r.mld"), docText("requirements_doc", "loose"));
    EXPECT_TRUE(native.writes.empty());
    EXPECT_TRUE(native.renames.empty());
}

TEST_F(Lifecycle, ImportingIntoAnEmptySlotCarriesTheLoadingWarnings) {
    // A project with no documents, so the issue tracker slot is empty.
    store.loadProjectParsed(parsed(projectFileText("", "{}")), std::nullopt);
    // An older template version: loaded, with its version warning.
    const std::string path =
        put("i.mld", R"({"template_id": "issue_tracker_simple", "template_version": "0.0.1", "origin": "i"})");
    native.openAnswers.push_back(path);
    auto imported = files->importDocumentIntoProject();
    ASSERT_TRUE(imported.ok());
    EXPECT_TRUE(imported.value().ok);
    ASSERT_EQ(imported.value().warnings.size(), 1u);
    EXPECT_NE(imported.value().warnings[0].find("テンプレートのバージョンが一致しません"), std::string::npos);
    EXPECT_EQ(store.state().activeSlot(), SlotKey::IssueTracker);
    // An empty slot needs no question, and the imported slot becomes active.
    EXPECT_TRUE(native.questions.empty());
}

TEST_F(Lifecycle, ImportRefusals) {
    const std::string project = put("p.mlproj", projectFileText("", "{}"));
    const std::string broken = put("broken.mld", "[");
    const std::string plugin = put("plugin.mld", docText("plugin_x", "x"));
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        Strings warnings;
    } cases[] = {
        {"dialog cancelled", std::nullopt, {}},
        {"a project", project, {"プロジェクトファイルは取り込めません。単一文書を選んでください。"}},
        {"unreadable", broken, {"読み込みに失敗しました（" + parseError("[") + "）"}},
        {"missing template", plugin, {"このファイルには追加モジュールが必要です（template_id: plugin_x）。"}},
    };
    // One project for all cases, so each refusal is checked to leave it unchanged.
    store.newProject();
    const Value before = store.state().project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is optional: an empty one cancels the dialog.
        native.openAnswers.push_back(c.chosen);
        auto imported = files->importDocumentIntoProject();
        ASSERT_TRUE(imported.ok());
        EXPECT_FALSE(imported.value().ok);
        EXPECT_EQ(imported.value().warnings, c.warnings);
    }
    EXPECT_TRUE(same(store.state().project(), before));
    // Imports read through file access only.
    EXPECT_EQ(hostCalls, Strings{});

    // Without a project nothing is asked at all.
    store.closeDocument();
    native.dialogs.clear();
    // Without a project the refusal comes at once, before any dialog.
    auto refused = files->importDocumentIntoProject();
    EXPECT_EQ(refused.value().warnings, Strings{"プロジェクトを開いていません。"});
    EXPECT_TRUE(native.dialogs.empty());
}

// ---- start-up open --------------------------------------------------------------------------

TEST_F(Lifecycle, StartUpOpensTheCommandLineFileOnce) {
    const std::string path = put("start.mld", docText("basic_design", "start"));
    startup = std::make_unique<host::StartupPath>(path);
    // The host hands out the path; the title follows the opened file.
    files->startupOpen();
    EXPECT_EQ(origin(), "start");
    EXPECT_EQ(native.titles.back(), titled("start.mld"));

    // The host hands the path out once; a second start opens nothing.
    store.closeDocument();
    // The second call finds no path to take, so nothing opens and nothing is told.
    files->startupOpen();
    EXPECT_FALSE(store.state().hasDocument());
    EXPECT_TRUE(native.messages.empty());
}

TEST_F(Lifecycle, StartUpReports) {
    const std::string plugin = put("plugin.mld", docText("plugin_x", "x"));
    struct Case {
        const char* name;
        std::optional<std::string> argument;
        Strings messages;
    } cases[] = {
        {"no argument", std::nullopt, {}},
        {"empty argument", "", {}},
        {"missing template", plugin, {"このファイルには追加モジュールが必要です（template_id: plugin_x）。"}},
        {"missing file", dir / "gone.mld",
         {std::string(kStartupOpenFailed) + "ファイルの読み込みに失敗しました: No such file or directory (os error 2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        native.messages.clear();
        // Each case gets its own start-up path, seen by the fixture's files at its next host call.
        startup = std::make_unique<host::StartupPath>(c.argument);
        files->startupOpen();
        EXPECT_EQ(native.messages, c.messages);
        EXPECT_FALSE(store.state().hasDocument());
    }
}

TEST_F(Lifecycle, AFailedStartUpPathCommandIsSilent) {
    // A second lifecycle over the same store whose host callback always fails.
    auto quiet = std::make_unique<FileLifecycle>(store, native, decision, [](std::string_view, const Value&) {
        return Result<Value>(Error{"接続できません"});
    });
    // When the start-up path cannot even be asked for, nothing is told.
    quiet->startupOpen();
    EXPECT_TRUE(native.messages.empty());
}

// ---- closing the window ---------------------------------------------------------------------

TEST_F(Lifecycle, AWindowWithoutUnsavedChangesClosesAtOnce) {
    store.newDocument(*findTemplate("basic_design"));
    // True means the window may close now; with no unsaved changes no decision opens.
    EXPECT_TRUE(files->closeRequested());
    EXPECT_FALSE(decision.isOpen());
}

TEST_F(Lifecycle, ClosingWithUnsavedChanges) {
    dirtyNewDocument();
    // "キャンセル": the window stays.
    EXPECT_FALSE(files->closeRequested());
    EXPECT_TRUE(decision.isOpen());
    decision.answer(UnsavedChoice::Cancel);
    // Cancel neither destroys the window nor marks it closing.
    EXPECT_EQ(native.destroyed, 0);
    EXPECT_FALSE(files->closing());

    // "保存しない": destroyed, nothing written.
    EXPECT_FALSE(files->closeRequested());
    // Discard destroys the window through native ops, and nothing is written.
    decision.answer(UnsavedChoice::Discard);
    EXPECT_EQ(native.destroyed, 1);
    EXPECT_TRUE(native.writes.empty());
    EXPECT_TRUE(files->closing());

    // The window's own close that follows passes without asking again.
    EXPECT_TRUE(files->closeRequested());
    EXPECT_FALSE(decision.isOpen());
}

TEST_F(Lifecycle, ASecondCloseRequestWhileTheDecisionIsOpenLeavesTheFirstAlone) {
    dirtyNewDocument();
    EXPECT_FALSE(files->closeRequested());
    // A request while the decision is open is turned down without replacing the pending decision.
    EXPECT_FALSE(files->closeRequested());  // answered "cancel" by the decision at once
    EXPECT_TRUE(decision.isOpen());
    EXPECT_EQ(native.destroyed, 0);
    // The first decision still works: one destroy.
    decision.answer(UnsavedChoice::Discard);
    EXPECT_EQ(native.destroyed, 1);
}

TEST_F(Lifecycle, ClosingAfterSavingWritesFirst) {
    const std::string path = put("c.mld", docText("basic_design", "c"));
    ASSERT_TRUE(files->openPath(path).ok());
    store.addGroup();
    EXPECT_FALSE(files->closeRequested());
    decision.answer(UnsavedChoice::Save);
    // Save writes to the file's own path before the window is destroyed.
    EXPECT_EQ(writtenPaths(), Strings{path});
    EXPECT_EQ(native.destroyed, 1);
}

TEST_F(Lifecycle, AWindowThatCouldNotBeDestroyedAsksAgainNextTime) {
    dirtyNewDocument();
    // The destroy fails, so the window stays.
    native.destroyFailure = "破棄できません";
    EXPECT_FALSE(files->closeRequested());
    decision.answer(UnsavedChoice::Discard);
    // Not closing, so the next close request opens the decision again.
    EXPECT_FALSE(files->closing());
    EXPECT_FALSE(files->closeRequested());
    EXPECT_TRUE(decision.isOpen());
    // Answered so the test leaves no decision waiting.
    decision.answer(UnsavedChoice::Cancel);
}

TEST_F(Lifecycle, ADecisionAnsweredAfterTheRootViewEndedDoesNothing) {
    dirtyNewDocument();
    EXPECT_FALSE(files->closeRequested());
    // The lifecycle ends while its decision is still open.
    files.reset();
    decision.answer(UnsavedChoice::Discard);
    // The late answer neither destroys the window nor saves or discards anything.
    EXPECT_EQ(native.destroyed, 0);
    EXPECT_TRUE(store.state().dirty());
}

// ---- the window title -----------------------------------------------------------------------

TEST(WindowTitle, FromTheStoreState) {
    // dirty() compares the saved workspace with the open one: an empty array saved against an
    // empty object open counts as unsaved changes.
    auto state = [](bool document, bool dirty, std::optional<std::string> path) {
        DocumentState s;
        if (document) s.workspace = Workspace::ofDocument(Value::emptyObject(), nullptr);
        // Unsaved changes: what was saved is not what is open.
        s.saved = dirty ? Workspace::ofDocument(Value::emptyArray(), nullptr) : s.workspace;
        EXPECT_EQ(s.dirty(), dirty);
        s.filePath = std::move(path);
        return s;
    };
    const std::string product(kProductTitle);
    struct Case {
        DocumentState state;
        std::string title;
    } cases[] = {
        {state(false, false, std::nullopt), product},
        {state(false, true, "/p/a.mlproj"), product},
        {state(true, false, std::nullopt), "（無題） — " + product},
        {state(true, true, std::nullopt), "● （無題） — " + product},
        {state(true, true, "C:\\文書\\計画.mld"), "● 計画.mld — " + product},
        {state(true, false, "/home/u/docs/a.proj.json"), "a.proj.json — " + product},
        {state(true, false, "C:\\x/y\\z.mld"), "z.mld — " + product},
        {state(true, false, "plain.mld"), "plain.mld — " + product},
    };
    for (const Case& c : cases) EXPECT_EQ(windowTitle(c.state), c.title);
    // Pins the product title the other expectations build on.
    EXPECT_EQ(product, "ORVIK QUILD 手順書エディター");
}

TEST_F(Lifecycle, TheTitleFollowsTheStore) {
    const std::string product(kProductTitle);
    store.newDocument(*findTemplate("basic_design"));
    store.addGroup();
    // Selecting changes no title, so no entry is added.
    store.select(Address::group(0));  // no title change: the title does not read the selection
    store.markSaved();
    // One title per change: the starting bare title, the new untitled document, the mark after the
    // edit, and the mark gone after markSaved.
    EXPECT_EQ(native.titles, (Strings{product, titled("（無題）"), "● " + titled("（無題）"), titled("（無題）")}));
}

TEST_F(Lifecycle, AProjectWhoseEverySlotFailedHasTheBareTitle) {
    const std::string path = put("all-failed.mlproj",
                                 projectFileText("", R"({"requirements": [], "issue_tracker": {"template_id": "plugin_x"}})"));
    store.newDocument(*findTemplate("basic_design"));
    auto opened = files->openPath(path);
    ASSERT_TRUE(opened.ok());
    // The open still succeeds, with one warning per slot.
    EXPECT_TRUE(opened.value().ok);
    EXPECT_EQ(opened.value().warnings.size(), 2u);
    EXPECT_TRUE(store.state().hasProject());
    EXPECT_FALSE(store.state().hasDocument());
    // A project without a document shows the bare product title.
    EXPECT_EQ(native.titles.back(), std::string(kProductTitle));
}

}  // namespace
