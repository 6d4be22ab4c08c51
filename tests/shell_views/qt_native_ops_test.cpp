/*
 * Checks the Qt side of the native layer. File filters become the strings Qt file dialogs take,
 * and a selected filter's text maps back to an index. Message boxes are built by kind. The main
 * window carries the document title and holds back a close while the unsaved question is open. The
 * folder last used is remembered per kind of dialog, across runs, through an INI settings file.
 */
#include "shell/qt/qt_native_ops.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include "core/catalogue/catalogue.h"
#include "shell/qt/remembered_folders.h"
#include "shell/views/main_window.h"
#include "shell/views/root_view.h"
#include "shell/views/unsaved_dialog.h"
#include "shell_fixture.h"

using namespace quild;
using namespace quild::shell;

TEST(ShellQtNativeOps, FiltersInTheFormQtDialogsTake) {
    struct Case {
        FileFilters filters;
        const char* expected;
    };
    // Each filter becomes "label (*.ext *.ext)" and filters are joined by ";;"; an empty list
    // gives an empty string.
    const Case cases[] = {
        {openFilters(), "Marlowen 文書 / プロジェクト (*.mld *.mlproj);;旧形式 (JSON / proj.json) (*.json)"},
        {projectSaveFilters(), "Marlowen プロジェクト (*.mlproj);;旧形式 (JSON) (*.json)"},
        {{{"Word", {"docx"}}}, "Word (*.docx)"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(qtFilterString(c.filters).toStdString(), c.expected);
}

// Only an exact match with a filter's text gives that filter's index; empty or unknown text falls
// back to 0, the first filter.
TEST(ShellQtNativeOps, TheSelectedFilterIsFoundByItsText) {
    struct Case {
        const char* selected;
        std::size_t index;
    } cases[] = {
        {"Marlowen プロジェクト (*.mlproj)", 0},
        {"旧形式 (JSON) (*.json)", 1},
        {"", 0},
        {"Other (*.txt)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtFilterIndex(projectSaveFilters(), QString::fromUtf8(c.selected)), c.index) << c.selected;
}

TEST(ShellQtNativeOps, MessageBoxesShowTheIconOfTheirKindUnderTheProductTitle) {
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
    } cases[] = {
        {MessageKind::Information, QMessageBox::Information},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
    };
    // One parent for all three boxes, so each box's parentWidget can be compared with it.
    QWidget window;
    for (const Case& c : cases) {
        // Error maps to Qt's Critical icon; Information and Warning keep icons of the same name,
        // and every box has only an Ok button.
        auto box = qtMessageBox(c.kind, QStringLiteral("保存できませんでした: 満杯"), &window);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("ORVIK QUILD 手順書エディター"));
        EXPECT_EQ(box->text(), QStringLiteral("保存できませんでした: 満杯"));
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box->parentWidget(), &window);
    }
}

TEST(ShellQtNativeOps, TheTitleGoesOnTheWindowAndDestroyClosesItForReal) {
    views::testing::MemoryPreferences preferences;
    appearance::AppearanceStore look(preferences);
    UnsavedDecision decision;
    UiStore ui;
    DocumentStore documents(ui);
    views::MainWindow window;
    QtNativeOps native(window);
    FileLifecycle lifecycle(documents, native, decision, {});
    // Parented to the window, so Qt deletes the root view along with the window at the end of the
    // test.
    auto* root = new views::RootView({documents, ui, look, native, decision, {}}, lifecycle,
                                     app::editorWiring(lifecycle), &window);
    window.setRootView(root);
    window.show();

    documents.newDocument(*findTemplate("work_procedure"));
    documents.addGroup();
    // addGroup makes the document dirty, so the title gains the leading dot; with no path the name
    // shows as （無題）.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("● （無題） — ORVIK QUILD 手順書エディター"));

    // Held back while the question is open; "保存しない" lets the close through.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    root->unsavedDialog()->button(UnsavedChoice::Discard)->click();
    EXPECT_FALSE(window.isVisible());
    // Discard lets the held close go through: the window hides and the lifecycle is left closing.
    EXPECT_TRUE(lifecycle.closing());
}

TEST(ShellRememberedFolders, EachKindOfDialogIsKnownByTheTypesItOffers) {
    struct Case {
        FileFilters filters;
        FolderKind kind;
    };
    // Filters offering document or project types, or none at all, map to Documents; image types
    // map to Images; .docx, .xlsx and .csv map to Exports.
    const Case cases[] = {
        {openFilters(), FolderKind::Documents},
        {documentSaveFilters(), FolderKind::Documents},
        {projectSaveFilters(), FolderKind::Documents},
        {{{"画像", {"png", "jpg", "jpeg", "gif", "bmp", "webp"}}}, FolderKind::Images},
        {{{"Word", {"docx"}}}, FolderKind::Exports},
        {{{"Excel", {"xlsx"}}, {"CSV", {"csv"}}}, FolderKind::Exports},
        {{}, FolderKind::Documents},
    };
    for (const Case& c : cases) EXPECT_EQ(folderKindOf(c.filters), c.kind) << qtFilterString(c.filters).toStdString();
}

TEST(ShellRememberedFolders, EachKindOpensWhereItWasLastUsedInThisRunAndTheNext) {
    shell::testing::TempFolder dir;
    // Settings go to an INI file in a temporary folder, so a second RememberedFolders can read
    // what the first wrote.
    const QString settings = QString::fromStdString(dir / "settings.ini");
    const QString documents = QString::fromStdString(dir / "文書");
    const QString images = QString::fromStdString(dir / "画像");
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(images));
    {
        RememberedFolders folders(settings, QSettings::IniFormat);
        EXPECT_TRUE(folders.folder(FolderKind::Documents).isEmpty()) << "nothing chosen yet: the dialog's own choice";
        // With no folder known, the suggested name is returned unchanged.
        EXPECT_EQ(folders.savePath(FolderKind::Documents, QStringLiteral("無題.mld")), QStringLiteral("無題.mld"));
        // remember takes a file path and keeps its folder: documents + "/設計.mld" is read back as
        // documents.
        folders.remember(FolderKind::Documents, documents + QStringLiteral("/設計.mld"));
        folders.remember(FolderKind::Images, images + QStringLiteral("/図.png"));
        EXPECT_EQ(folders.folder(FolderKind::Documents), documents);
        EXPECT_EQ(folders.folder(FolderKind::Images), images);
        EXPECT_TRUE(folders.folder(FolderKind::Exports).isEmpty()) << "the kinds are kept apart";
    }
    // The next run.
    RememberedFolders again(settings, QSettings::IniFormat);
    EXPECT_EQ(again.folder(FolderKind::Documents), documents);
    EXPECT_EQ(again.folder(FolderKind::Images), images);
    // A bare name is offered in the folder; a file that has a place keeps it.
    EXPECT_EQ(again.savePath(FolderKind::Documents, QStringLiteral("無題.mld")), documents + QStringLiteral("/無題.mld"));
    EXPECT_EQ(again.savePath(FolderKind::Documents, QStringLiteral("/data/設計.mld")), QStringLiteral("/data/設計.mld"));
    // A folder removed since is not offered.
    ASSERT_TRUE(QDir(images).removeRecursively());
    // A remembered folder that no longer exists reads back as empty.
    EXPECT_TRUE(again.folder(FolderKind::Images).isEmpty());
}
