// Recovery snapshots of what the user types on the item page, with the writer's clock and thread
// driven by hand: nothing is written while the user is still at it, the snapshot follows once the
// user has stopped, and a save takes it away.
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include "core/recovery/recovery_snapshot.h"
#include "fake_recovery_clock.h"
#include "layout_fixture.h"
#include "shell/recovery_writer.h"
#include "shell/views/pending_edit.h"
#include "views/caption_editor.h"

namespace quild::views::testing {
namespace {

using shell::RecoveryWriter;
using shell::views::HeaderAction;

const std::string kDocument =
    documentText("requirements_doc", R"([{"major_category": "機能", "group_meta": {},
    "items": [{"title": "一", "tables": [{"table_no": "", "table_name": "勤怠",
        "columns": [{"label": "A", "width_cm": 3, "align": "w"}], "rows": [["a1"]]}]}]}])");

TEST(RecoveryTyping, TheSnapshotFollowsTheTypedTableNameOnceTheUserStopsAndGoesWithTheSave) {
    LayoutUnderTest ui;
    const std::string path = ui.dir / "doc.mld";
    const std::string folder = ui.dir / "recovery";
    ui.native.recoveryFolderPath = folder;
    ASSERT_TRUE(ui.native.recoveryFolder().ok());
    ui.dir.put("doc.mld", kDocument);
    ASSERT_TRUE(ui.documents.loadParsed(json::parse(kDocument).value(), path).ok());
    shell::testing::FakeRecoveryClock clock;
    shell::testing::HandThread thread;
    auto place = shell::claimRecoveryPlace(ui.native, folder, 1, clock.now);
    ASSERT_TRUE(place.ok());
    RecoveryWriter writer(ui.documents, ui.native, clock, thread.runner(),
                          std::move(place).value());
    const std::string snapshot = writer.snapshotPath();
    QApplication::setActiveWindow(&ui.window);
    ui.documents.selectItem(0);
    ui.settle();

    CaptionEditor* name = nullptr;
    for (auto* e : ui.page()->findChildren<CaptionEditor*>())
        if (e->placeholderText() == QStringLiteral("表名")) name = e;
    ASSERT_NE(name, nullptr);
    // Typed in two goes, each committed with Enter, a second apart.
    auto typeAndCommit = [&](const QString& text) {
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, Qt::Key_End);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(name, &commit);
        QTest::keyClick(name, Qt::Key_Return);
        ui.settle();
    };
    typeAndCommit(QStringLiteral("表"));
    clock.advance(1000);
    typeAndCommit(QStringLiteral("データ"));
    ASSERT_TRUE(ui.documents.state().dirty());

    // Not while the user may still be typing.
    clock.advance(RecoveryWriter::kQuietMs - 1);
    thread.runAll();
    EXPECT_FALSE(ui.dir.has("recovery/" + std::string(shell::fileNameOf(snapshot))));
    clock.advance(1);
    thread.runAll();
    auto text = ui.native.readTextFile(snapshot);
    ASSERT_TRUE(text.ok()) << text.error().message;
    auto recovered = readRecoverySnapshot(text.value());
    ASSERT_TRUE(recovered.ok()) << recovered.error().message;
    EXPECT_EQ(recovered->filePath, path);
    EXPECT_EQ(documentGroups(recovered->content)[0]["items"][0]["tables"][0]["table_name"].str(),
              "勤怠表データ");

    ui.click(HeaderAction::Save);
    thread.runAll();
    EXPECT_FALSE(ui.native.exists(snapshot).value());
    EXPECT_NE(ui.dir.read("doc.mld")->find("勤怠表データ"), std::string::npos);
}

// Text typed into a table's name or a column heading and neither committed with Enter nor left is
// in the snapshot, as the window wires the writer; the document, its history and the field stay as
// they were. Nothing else is unsaved: the typing alone brings the snapshot.
struct UncommittedCase {
    const char* field;
    QLineEdit* (*find)(ItemPage&);
    std::string (*stored)(const json::Value& document);
    const char* expected;
};

const json::Value& firstTable(const json::Value& document) { return documentGroups(document)[0]["items"][0]["tables"][0]; }

const UncommittedCase kUncommitted[] = {
    {"table name",
     [](ItemPage& page) -> QLineEdit* {
         for (auto* e : page.findChildren<CaptionEditor*>())
             if (e->placeholderText() == QStringLiteral("表名")) return e;
         return nullptr;
     },
     [](const json::Value& document) -> std::string { return std::string(firstTable(document)["table_name"].str()); }, "勤怠表"},
    {"column heading",
     [](ItemPage& page) { return page.findChild<QLineEdit*>(QStringLiteral("headingEditor")); },
     [](const json::Value& document) -> std::string { return std::string(firstTable(document)["columns"][0]["label"].str()); }, "A表"},
};

TEST(RecoveryTyping, TextTypedAndNotCommittedIsInTheSnapshotWithoutAnUndoStep) {
    for (const UncommittedCase& c : kUncommitted) {
        SCOPED_TRACE(c.field);
        LayoutUnderTest ui;
        const std::string path = ui.dir / "doc.mld";
        const std::string folder = ui.dir / "recovery";
        ui.native.recoveryFolderPath = folder;
        ASSERT_TRUE(ui.native.recoveryFolder().ok());
        ui.dir.put("doc.mld", kDocument);
        ASSERT_TRUE(ui.documents.loadParsed(json::parse(kDocument).value(), path).ok());
        shell::testing::FakeRecoveryClock clock;
        shell::testing::HandThread thread;
        auto place = shell::claimRecoveryPlace(ui.native, folder, 1, clock.now);
        ASSERT_TRUE(place.ok());
        RecoveryWriter writer(ui.documents, ui.native, clock, thread.runner(), std::move(place).value());
        writer.setPendingEdits(
            [&ui](const Workspace& workspace) { return shell::views::withPendingEdits(&ui.window, workspace); });
        shell::views::PendingEditWatch typing(&ui.window, [&writer] { writer.pendingEditsChanged(); });
        QApplication::setActiveWindow(&ui.window);
        ui.documents.selectItem(0);
        ui.settle();
        const json::Value before = ui.documents.state().document();

        QLineEdit* field = c.find(*ui.page());
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_End);
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("表"));
        QApplication::sendEvent(field, &typed);
        ui.settle();
        ASSERT_FALSE(ui.documents.state().dirty());

        clock.advance(RecoveryWriter::kQuietMs);
        thread.runAll();
        auto text = ui.native.readTextFile(writer.snapshotPath());
        ASSERT_TRUE(text.ok()) << text.error().message;
        auto recovered = readRecoverySnapshot(text.value());
        ASSERT_TRUE(recovered.ok()) << recovered.error().message;
        EXPECT_EQ(c.stored(recovered->content), c.expected);

        const DocumentState& state = ui.documents.state();
        EXPECT_TRUE(same(state.document(), before));
        EXPECT_EQ(state.undoSteps, 0u);
        EXPECT_EQ(field->text().toStdString(), c.expected);
        EXPECT_TRUE(field->hasFocus());

        // Typed back to what is stored: the snapshot of the text that was there goes.
        QTest::keyClick(field, Qt::Key_Backspace);
        ui.settle();
        clock.advance(RecoveryWriter::kQuietMs);
        thread.runAll();
        EXPECT_FALSE(ui.native.exists(writer.snapshotPath()).value());
    }
}

}  // namespace
}  // namespace quild::views::testing
