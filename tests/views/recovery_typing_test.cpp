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

}  // namespace
}  // namespace quild::views::testing
