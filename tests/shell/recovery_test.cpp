// Recovery snapshots from the editor's side: when the writer writes and removes them, and what the
// next start offers and does with them. Each "editor" is a store, a file lifecycle and a writer
// over one recovery folder; destroying one without saving is what a killed editor leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/model/document_model.h"
#include "fake_native_ops.h"
#include "fake_recovery_clock.h"
#include "shell/background_queue.h"
#include "shell/file_lifecycle.h"
#include "shell/recovery_decision.h"
#include "shell/recovery_offers.h"
#include "shell/recovery_writer.h"

using namespace quild;
using namespace quild::shell;
using quild::shell::testing::FakeNativeOps;
using quild::shell::testing::FakeRecoveryClock;
using quild::shell::testing::HandThread;
using quild::shell::testing::TempFolder;

namespace {

std::string docText(std::string_view title) {
    return R"({"template_id": "requirements_doc", "report_title": ")" + std::string(title) +
           R"(", "groups": [{"major_category": "G", "items": [{"title": "一"}, {"title": "二"}]}]})";
}

std::string projectText(std::string_view title) {
    return R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "project_meta": {"title": ")" +
           std::string(title) + R"("}, "documents": {"requirements": )" + docText("要件") +
           R"(, "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "B", "items": [{"title": "設計一"}, {"title": "設計二"}]}]}}})";
}

// One editor over the shared platform, clock, writing thread and recovery folder.
struct Editor {
    UiStore ui;
    DocumentStore store{ui};
    UnsavedDecision unsaved;
    FileLifecycle files;
    std::unique_ptr<RecoveryWriter> writer;
    RecoveryDecision question;
    std::unique_ptr<RecoveryOffers> offers;

    Editor(FakeNativeOps& native, FakeRecoveryClock& clock, HandThread& thread,
           const std::string& folder, int pid)
        : files(store, native, unsaved, nullptr) {
        auto place = claimRecoveryPlace(native, folder, pid, clock.now);
        EXPECT_TRUE(place.ok());
        writer = std::make_unique<RecoveryWriter>(store, native, clock, thread.runner(),
                                                  std::move(place).value());
        files.setOnChangesDiscarded([this] { writer->changesDiscarded(); });
        writer->setFileFingerprint(
            [this](const std::string& path) { return files.knownContentHash(path); });
        offers = std::make_unique<RecoveryOffers>(store, native, files, question, *writer, folder);
    }

    // The title of the document (in a project: the active slot's), typed as a user's edit.
    void type(std::string_view title) { store.patchDocument({{"report_title", Value(title)}}); }
    std::string title() const {
        return std::string(store.state().document()["report_title"].str());
    }
};

class Recovery : public ::testing::Test {
protected:
    TempFolder dir;
    FakeNativeOps native;
    FakeRecoveryClock clock;
    HandThread thread;
    std::string folder = dir / "recovery";

    void SetUp() override {
        native.recoveryFolderPath = folder;
        ASSERT_TRUE(native.recoveryFolder().ok());
    }

    std::unique_ptr<Editor> start(int pid) {
        return std::make_unique<Editor>(native, clock, thread, folder, pid);
    }
    // An editor with the file at `name` open.
    std::unique_ptr<Editor> startWith(int pid, const std::string& name, const std::string& text) {
        dir.put(name, text);
        auto editor = start(pid);
        EXPECT_TRUE(editor->files.openPath(dir / name).ok());
        return editor;
    }

    // The file names in the recovery folder that end with `ending`, sorted.
    std::vector<std::string> inFolder(std::string_view ending) {
        std::vector<std::string> out;
        const auto names = native.listFolder(folder);
        for (const std::string& name : names.value())
            if (name.ends_with(ending)) out.push_back(name);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> snapshots() { return inFolder(".snapshot.json"); }
    std::string snapshotText() {
        auto names = snapshots();
        return names.size() == 1 ? native.readTextFile(folder + "/" + names[0]).value()
                                 : std::string();
    }
    // The edit goes to a snapshot: its moment comes and the writing thread runs.
    void snapshotDue() {
        clock.advance(RecoveryWriter::kLatestMs);
        thread.runAll();
    }
};

// ---- writing ---------------------------------------------------------------------------------

TEST_F(Recovery, ASnapshotIsWrittenAfterTheUserStopsAndDuringSteadyTyping) {
    auto editor = startWith(1, "doc.mld", docText("元"));
    // Nothing unsaved: nothing written, however long it stays open.
    clock.advance(60'000);
    EXPECT_TRUE(thread.jobs.empty());

    // One change: written once the user has stopped for the quiet time, not before.
    editor->type("一回目");
    clock.advance(RecoveryWriter::kQuietMs - 1);
    EXPECT_TRUE(thread.jobs.empty());
    clock.advance(1);
    thread.runAll();
    EXPECT_NE(snapshotText().find("一回目"), std::string::npos);

    // Typing that never pauses for the quiet time is written no later than kLatestMs after its
    // first change: here 5 s after the first key, although the last one came only 1.4 s before.
    const std::int64_t step = 900;
    for (int i = 0; i < 5; ++i) {
        editor->type("打鍵" + std::to_string(i));
        clock.advance(step);
        thread.runAll();
    }
    EXPECT_EQ(snapshotText().find("打鍵"), std::string::npos) << "written before its time";
    clock.advance(RecoveryWriter::kLatestMs - 5 * step);
    thread.runAll();
    EXPECT_NE(snapshotText().find("打鍵4"), std::string::npos);

    // A change of selection alone writes nothing.
    const std::size_t writes = native.writes.size();
    editor->store.selectItem(1);
    snapshotDue();
    EXPECT_EQ(native.writes.size(), writes);
}

TEST_F(Recovery, TheNewestSnapshotReplacesOneStillWaitingForTheWritingThread) {
    auto editor = startWith(1, "doc.mld", docText("元"));
    editor->type("古い");
    clock.advance(RecoveryWriter::kLatestMs);
    editor->type("新しい");
    clock.advance(RecoveryWriter::kLatestMs);
    // One drain for the file, holding the newest content only.
    ASSERT_EQ(thread.jobs.size(), 1u);
    thread.runAll();
    ASSERT_EQ(native.writes.size(), 1u);
    EXPECT_NE(native.writes[0].second.find("新しい"), std::string::npos);
    EXPECT_EQ(native.writes[0].second.find("古い"), std::string::npos);
}

TEST_F(Recovery, TheSnapshotGoesWhenTheWorkIsSavedDiscardedOrReplacedByAnotherFile) {
    struct Case {
        const char* what;
        std::function<void(Editor&, const TempFolder&)> act;
    } cases[] = {
        {"save", [](Editor& e, const TempFolder&) { EXPECT_TRUE(e.files.saveCurrent().ok()); }},
        // The window's close, answered "保存しない": the store keeps the changes until the window
        // goes, the snapshot goes at once.
        {"close without saving",
         [](Editor& e, const TempFolder&) {
             EXPECT_FALSE(e.files.closeRequested());
             e.unsaved.answer(UnsavedChoice::Discard);
         }},
        {"another file opened",
         [](Editor& e, const TempFolder& dir) {
             dir.put("other.mld", docText("別"));
             e.files.openPathWithGate(dir / "other.mld", {});
             e.unsaved.answer(UnsavedChoice::Discard);
             EXPECT_EQ(e.title(), "別");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto editor = startWith(1, "doc.mld", docText("元"));
        editor->type("変更");
        snapshotDue();
        ASSERT_EQ(snapshots().size(), 1u);
        c.act(*editor, dir);
        thread.runAll();
        EXPECT_TRUE(snapshots().empty());
        // Nothing comes back from a wake-up that was waiting.
        snapshotDue();
        EXPECT_TRUE(snapshots().empty());
        editor.reset();
        EXPECT_TRUE(inFolder(".lock").empty()) << "an editor that ends takes its lock file with it";
    }
}

TEST_F(Recovery, ASnapshotThatCannotBeWrittenIsReportedOnceAndTriedAgainAtTheNextChange) {
    auto editor = startWith(1, "doc.mld", docText("元"));
    native.writeFailures[editor->writer->snapshotPath()] = "デバイスに空き領域がありません";
    editor->type("一");
    snapshotDue();
    EXPECT_TRUE(snapshots().empty());
    EXPECT_TRUE(native.messages.empty());
    // The next pause in the typing tells the user, once.
    for (const char* typed : {"二", "三"}) {
        editor->type(typed);
        snapshotDue();
    }
    ASSERT_EQ(native.messages.size(), 1u);
    EXPECT_EQ(native.messages[0],
              std::string(kRecoveryWriteFailed) + "デバイスに空き領域がありません");
    EXPECT_EQ(native.messageKinds[0], MessageKind::Warning);
    // With room again, the next change is written.
    native.writeFailures.clear();
    editor->type("四");
    snapshotDue();
    EXPECT_NE(snapshotText().find("四"), std::string::npos);
    EXPECT_EQ(native.messages.size(), 1u);
}

// ---- the next start --------------------------------------------------------------------------

TEST_F(Recovery, RestoringOpensTheWorkAsItWasUnsavedAndASaveWritesTheOriginalFile) {
    const std::string plan = dir / "plan.mlproj";
    {
        auto crashed = startWith(1, "plan.mlproj", projectText("計画"));
        crashed->store.selectActiveSlot(SlotKey::BasicDesign);
        crashed->type("設計の変更");
        crashed->store.select(Address::item(0, std::nullopt, 1));
        snapshotDue();
    }  // killed: the snapshot stays, its lock is nobody's

    auto editor = start(2);
    editor->offers->start();
    ASSERT_TRUE(editor->question.isOpen());
    EXPECT_TRUE(editor->question.text().starts_with(
        "前回、保存されていない変更が残っています（plan.mlproj、"))
        << editor->question.text();
    EXPECT_TRUE(editor->question.text().ends_with("）。復元しますか？"));
    editor->question.answer(RecoveryChoice::Restore);

    const DocumentState& state = editor->store.state();
    EXPECT_TRUE(state.hasProject());
    EXPECT_TRUE(state.dirty());
    EXPECT_EQ(state.filePath, plan);
    EXPECT_EQ(state.activeSlot(), SlotKey::BasicDesign);
    EXPECT_EQ(state.selection, Address::item(0, std::nullopt, 1));
    EXPECT_EQ(editor->title(), "設計の変更");
    EXPECT_FALSE(editor->question.isOpen());
    // Until it is saved, the restored work stays safe in the snapshot this editor now writes.
    EXPECT_EQ(snapshots().size(), 1u);

    ASSERT_TRUE(editor->files.saveCurrent().ok());
    thread.runAll();
    EXPECT_NE(dir.read("plan.mlproj")->find("設計の変更"), std::string::npos);
    EXPECT_TRUE(snapshots().empty());
}

TEST_F(Recovery, SavingRestoredWorkAsksBeforeReplacingWhatAnotherProgramWroteSince) {
    {
        auto crashed = startWith(1, "doc.mld", docText("元"));
        crashed->type("私の変更");
        snapshotDue();
    }
    dir.put("doc.mld", docText("他のプログラムの変更"));
    auto editor = start(2);
    editor->offers->start();
    editor->question.answer(RecoveryChoice::Restore);
    native.yesNoAnswers = {false};
    EXPECT_FALSE(editor->files.saveCurrent().value());
    EXPECT_EQ(native.questions, std::vector<std::string>{std::string(kChangedOnDisk)});
    EXPECT_NE(dir.read("doc.mld")->find("他のプログラムの変更"), std::string::npos);
    EXPECT_TRUE(editor->store.state().dirty());
}

TEST_F(Recovery, AnUntitledDocumentComesBackUntitledAndUnsaved) {
    {
        auto crashed = start(1);
        crashed->store.newDocument(*findTemplate("requirements_doc"));
        crashed->type("無題の作業");
        snapshotDue();
    }
    auto editor = start(2);
    editor->offers->start();
    ASSERT_TRUE(editor->question.isOpen());
    EXPECT_TRUE(
        editor->question.text().starts_with("前回、保存されていない変更が残っています（無題、"));
    editor->question.answer(RecoveryChoice::Restore);
    EXPECT_EQ(editor->title(), "無題の作業");
    EXPECT_TRUE(editor->store.state().dirty());
    EXPECT_FALSE(editor->store.state().filePath.has_value());
}

TEST_F(Recovery, TwoSnapshotsAreOfferedOneAfterTheOtherAndEachAnswerIsKept) {
    for (int pid : {1, 2}) {
        auto crashed = startWith(pid, "doc" + std::to_string(pid) + ".mld", docText("元"));
        crashed->type("作業" + std::to_string(pid));
        snapshotDue();
    }
    ASSERT_EQ(snapshots().size(), 2u);

    auto editor = start(3);
    editor->offers->start();
    EXPECT_EQ(editor->offers->waiting(), 2u);
    ASSERT_TRUE(editor->question.isOpen());
    EXPECT_NE(editor->question.text().find("doc1.mld"), std::string::npos);
    // "後で": kept for the next start, and the next question follows.
    editor->question.answer(RecoveryChoice::Later);
    ASSERT_TRUE(editor->question.isOpen());
    EXPECT_NE(editor->question.text().find("doc2.mld"), std::string::npos);
    // "破棄": removed.
    editor->question.answer(RecoveryChoice::Discard);
    EXPECT_FALSE(editor->question.isOpen());
    EXPECT_FALSE(editor->store.state().hasDocument());
    ASSERT_EQ(snapshots().size(), 1u);
    EXPECT_NE(snapshotText().find("作業1"), std::string::npos);

    // The next start offers the one kept.
    editor.reset();
    auto next = start(4);
    next->offers->start();
    EXPECT_EQ(next->offers->waiting(), 1u);
    EXPECT_NE(next->question.text().find("doc1.mld"), std::string::npos);
}

TEST_F(Recovery, RestoringASecondSnapshotAsksAboutTheFirstRestoredWorkFirst) {
    for (int pid : {1, 2}) {
        auto crashed = startWith(pid, "doc" + std::to_string(pid) + ".mld", docText("元"));
        crashed->type("作業" + std::to_string(pid));
        snapshotDue();
    }
    auto editor = start(3);
    editor->offers->start();
    editor->question.answer(RecoveryChoice::Restore);
    EXPECT_EQ(editor->title(), "作業1");
    editor->question.answer(RecoveryChoice::Restore);
    // The first restored work is unsaved: the unsaved-changes question comes between.
    ASSERT_TRUE(editor->unsaved.isOpen());
    editor->unsaved.answer(UnsavedChoice::Save);
    thread.runAll();
    EXPECT_NE(dir.read("doc1.mld")->find("作業1"), std::string::npos);
    EXPECT_EQ(editor->title(), "作業2");
    EXPECT_EQ(editor->store.state().filePath, dir / "doc2.mld");
    // Only the second one's snapshot is left, now this editor's.
    ASSERT_EQ(snapshots().size(), 1u);
    EXPECT_NE(snapshotText().find("作業2"), std::string::npos);
}

TEST_F(Recovery, ASnapshotThatCannotBeReadIsSetAsideAndReportedOnce) {
    const std::string broken = "session-9-1.snapshot.json";
    dir.put("recovery/" + broken, "{\"format\": \"orvikquild.recovery\", ");
    auto editor = start(2);
    editor->offers->start();
    EXPECT_FALSE(editor->question.isOpen());
    ASSERT_EQ(native.messages.size(), 1u);
    EXPECT_TRUE(native.messages[0].starts_with(kRecoverySetAside)) << native.messages[0];
    EXPECT_NE(native.messages[0].find(broken + ".broken"), std::string::npos) << native.messages[0];
    EXPECT_TRUE(snapshots().empty());
    EXPECT_EQ(inFolder(".broken"), std::vector<std::string>{broken + ".broken"});

    // Never again: the next start sees nothing to report, and a second broken one takes another
    // name.
    dir.put("recovery/" + broken, "not json");
    auto next = start(3);
    next->offers->start();
    ASSERT_EQ(native.messages.size(), 2u);
    EXPECT_NE(native.messages[1].find(broken + ".broken-2"), std::string::npos)
        << native.messages[1];
    auto third = start(4);
    third->offers->start();
    EXPECT_EQ(native.messages.size(), 2u);
    EXPECT_EQ(inFolder(".broken").size() + inFolder(".broken-2").size(), 2u);
}

TEST_F(Recovery, TheSnapshotOfARunningEditorIsNotOffered) {
    auto running = startWith(1, "doc.mld", docText("元"));
    running->type("作業中");
    snapshotDue();

    auto other = start(2);
    other->offers->start();
    EXPECT_FALSE(other->question.isOpen());
    EXPECT_EQ(other->offers->waiting(), 0u);

    // Once it has ended without saving, its snapshot is offered.
    running.reset();
    auto later = start(3);
    later->offers->start();
    EXPECT_TRUE(later->question.isOpen());
}

TEST_F(Recovery, AnEditorDoesNotOfferItsOwnSnapshotAndAStaleLockFileIsCleared) {
    auto editor = startWith(1, "doc.mld", docText("元"));
    editor->type("作業中");
    snapshotDue();
    // A lock file with no snapshot, left by an editor long gone.
    dir.put("recovery/session-7-7.lock", "pid 7\n");
    editor->offers->start();
    EXPECT_FALSE(editor->question.isOpen());
    EXPECT_EQ(inFolder(".lock").size(), 1u);
}

// The writing thread of the running program: the jobs in order, each after the one before, and
// those still waiting when it ends are done before it goes.
TEST(BackgroundQueue, RunsTheJobsInOrderAwayFromTheCallerAndFinishesThemBeforeItEnds) {
    std::vector<int> order;
    std::thread::id caller = std::this_thread::get_id(), worker;
    {
        BackgroundQueue queue;
        OffThread run = queue.runner();
        for (int i = 0; i < 100; ++i)
            run([&, i] {
                order.push_back(i);
                worker = std::this_thread::get_id();
            });
    }
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_NE(worker, caller);
}

}  // namespace
