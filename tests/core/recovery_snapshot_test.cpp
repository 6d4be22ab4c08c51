/*
 * Tests the recovery snapshot. recoveryContentOf captures a DocumentState together with a save
 * time, recoverySnapshotText writes it as JSON text, and readRecoverySnapshot reads it back into a
 * RecoveredWorkspace or an error with a reason. The other functions name the files a session
 * leaves in the recovery folder, sort those names into snapshot and lock sessions, and word the
 * question put to the user.
 */
#include "core/recovery/recovery_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/project/project.h"
#include "core/store/document_store.h"

using namespace quild;

namespace {

// A fixed time in milliseconds keeps the saved time and its text the same on every run.
constexpr std::int64_t kMoment = 1'700'000'000'000;

std::string projectFile() {
    // The issue_tracker slot names no_such_template, which makes it the slot that could not be
    // read. The test checks that it comes back exactly as written.
    return R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "project_meta": {"title": "計画"},
  "documents": {
    "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "要件", "items": [{"title": "一"}]}]},
    "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "設計", "items": [{"title": "甲"}, {"title": "乙"}]}]},
    "issue_tracker": {"template_id": "no_such_template", "groups": []}}})";
}

}  // namespace

TEST(RecoverySnapshot, AProjectComesBackAsTheSaveWouldHaveWrittenIt) {
    UiStore ui;
    DocumentStore store(ui);
    (void)store.loadProjectParsed(json::parse(projectFile()).value(), "/tmp/計画.mlproj");
    store.selectActiveSlot(SlotKey::BasicDesign);
    // An edit and a selection give the snapshot a changed document, an active slot and a selection
    // to carry.
    store.patchDocument({{"report_title", Value("変更後")}});
    store.select(Address::item(0, std::nullopt, 1));
    const DocumentState& state = store.state();

    RecoveryContent content = recoveryContentOf(state, kMoment);
    // Above the largest signed integer: JSON keeps it whole.
    content.fileHash = 0xF00DCAFEDEADBEEFull;
    const std::string text = recoverySnapshotText(content);
    auto read = readRecoverySnapshot(text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read->isProject);
    EXPECT_EQ(read->filePath, "/tmp/計画.mlproj");
    EXPECT_EQ(read->activeSlot, SlotKey::BasicDesign);
    EXPECT_EQ(read->selection, Address::item(0, std::nullopt, 1));
    EXPECT_EQ(read->savedAtMs, kMoment);
    EXPECT_EQ(read->fileHash, 0xF00DCAFEDEADBEEFull);
    // The content, the slot that could not be read included, is what saving writes.
    EXPECT_EQ(read->content, json::parse(projectText(state.project(), state.keptSlots())).value());
    EXPECT_NE(text.find(R"("issue_tracker": {"template_id": "no_such_template", "groups": []})"),
              std::string::npos);
    EXPECT_NE(projectText(read->content).find("no_such_template"), std::string::npos);
}

TEST(RecoverySnapshot, ADocumentWithoutAFileComesBackWithoutOne) {
    UiStore ui;
    DocumentStore store(ui);
    store.newDocument(*findTemplate("requirements_doc"));
    // With no file and the selection cleared, every optional field of the snapshot stays empty.
    store.select(std::nullopt);
    auto read =
        readRecoverySnapshot(recoverySnapshotText(recoveryContentOf(store.state(), kMoment)));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_FALSE(read->isProject);
    EXPECT_FALSE(read->filePath.has_value());
    EXPECT_FALSE(read->activeSlot.has_value());
    EXPECT_FALSE(read->selection.has_value());
    EXPECT_FALSE(read->fileHash.has_value());
    EXPECT_EQ(json::fileFormText(read->content), json::fileFormText(store.state().document()));
}

TEST(RecoverySnapshot, WhatIsNoSnapshotOfThisFormatIsRefusedWithItsReason) {
    const std::string doc = R"({"template_id": "requirements_doc", "groups": []})";
    auto snapshot = [&](std::string_view head, std::string_view content) {
        return "{" + std::string(head) + R"(, "kind": "document", "content": )" +
               std::string(content) + "}";
    };
    // Empty or cut-off text fails as JSON, and an array or another format is not a snapshot. A
    // version written as a string cannot be read, and version 2 is newer than this reader. Content
    // that is not an object, or a document where kind says project, gives no document.
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "読み取れません"},
        {R"({"format": "orvikquild.recovery", "version": 1, "content": )", "読み取れません"},
        {"[]", "復元用のファイルではありません"},
        {snapshot(R"("format": "other", "version": 1)", doc), "復元用のファイルではありません"},
        {snapshot(R"("format": "orvikquild.recovery", "version": "1")", doc), "版が読み取れません"},
        {snapshot(R"("format": "orvikquild.recovery", "version": 2)", doc), "新しい版"},
        {snapshot(R"("format": "orvikquild.recovery", "version": 1)", "[1, 2]"),
         "文書がありません"},
        {R"({"format": "orvikquild.recovery", "version": 1, "kind": "project", "content": )" + doc +
             "}",
         "文書がありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = readRecoverySnapshot(c.text);
        ASSERT_FALSE(read.ok());
        // Each reason only has to appear somewhere inside the message.
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos) << read.error().message;
    }
    // A selection or slot that does not read is dropped; the work is what matters.
    auto odd = readRecoverySnapshot(snapshot(
        R"("format": "orvikquild.recovery", "version": 1, "selection": {"gi": -1}, "filePath": 3)",
        doc));
    ASSERT_TRUE(odd.ok());
    EXPECT_FALSE(odd->selection.has_value());
    EXPECT_FALSE(odd->filePath.has_value());
}

TEST(RecoverySnapshot, TheFolderNamesTellSnapshotsLocksAndSetAsideFilesApart) {
    // Session names come from a process id and a time, and each file name adds its suffix to the
    // session name.
    const std::string session = recoverySessionName(4242, kMoment);
    EXPECT_EQ(recoverySnapshotFileName(session), session + ".snapshot.json");
    EXPECT_EQ(recoveryLockFileName(session), session + ".lock");
    const std::vector<std::string> names = {"session-2-5.snapshot.json",
                                            "session-1-9.snapshot.json",
                                            "session-1-9.lock",
                                            "session-3-1.snapshot.json.broken",
                                            ".snapshot.json",
                                            "notes.txt",
                                            "session-4-4.lock"};
    // Only names ending exactly in .snapshot.json with something before the suffix count, so the
    // .broken file and the bare suffix are skipped. The sessions come out sorted, not in folder
    // order.
    EXPECT_EQ(snapshotSessions(names), (std::vector<std::string>{"session-1-9", "session-2-5"}));
    // A lock with no matching snapshot, session-4-4, still counts.
    EXPECT_EQ(lockSessions(names), (std::vector<std::string>{"session-1-9", "session-4-4"}));
    EXPECT_EQ(brokenSnapshotName("a.snapshot.json", 0), "a.snapshot.json.broken");
    // Attempt 0 gets a plain .broken suffix, and attempt 1 adds -2.
    EXPECT_EQ(brokenSnapshotName("a.snapshot.json", 1), "a.snapshot.json.broken-2");
}

TEST(RecoverySnapshot, TheQuestionNamesTheFileOrUntitledAndTheTime) {
    RecoveredWorkspace recovered;
    recovered.savedAtMs = kMoment;
    const std::string time = recoveryTimeText(kMoment);
    // Only the length of the time text is checked, not its digits.
    EXPECT_EQ(time.size(), std::string("2023/11/14 22:13").size()) << time;
    // With no file path, the question calls the document untitled (無題).
    EXPECT_EQ(recoveryQuestion(recovered),
              "前回、保存されていない変更が残っています（無題、" + time + "）。復元しますか？");
    // A path written with backslashes still shows only the file name.
    recovered.filePath = "C:\\仕事\\計画.mlproj";
    EXPECT_EQ(
        recoveryQuestion(recovered),
        "前回、保存されていない変更が残っています（計画.mlproj、" + time + "）。復元しますか？");
}
