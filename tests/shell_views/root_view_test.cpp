/*
 * Drives the whole shell through ShellUnderTest. It follows the header's buttons and the
 * project-view menu as the store moves between no document, a single document and a project, and
 * which body the root view shows. It covers dialogs opened through UiStore and closed by button or
 * Escape, the theme switch, and the welcome screen's template cards and spreadsheet import. It
 * checks the unsaved-changes question in front of New and close. Last, it follows how the header
 * gives up its word mark, then button labels, then the file name as the window narrows. Each
 * action is followed by settle, so queued updates land before checks.
 */
#include "shell/views/root_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "dialogs/theme_settings_dialog.h"
#include "document_body_placeholder.h"
#include "shell_fixture.h"
#include "shell/views/unsaved_dialog.h"
#include "shell/views/text_runs.h"
#include "shell/views/welcome_screen.h"

using namespace quild;
using namespace quild::shell::views;
using quild::shell::views::testing::qs;
using quild::shell::views::testing::ShellUnderTest;

namespace {

// The accessible names of the header's visible buttons.
QSet<QString> visibleButtons(const ShellUnderTest& shell) {
    // Hidden buttons are left out, so the set shows only what the state puts on screen. Accessible
    // names are used, not visible text, so an icon-only button still counts.
    QSet<QString> out;
    for (QToolButton* b : shell.header().findChildren<QToolButton*>())
        if (b->isVisible()) out.insert(b->accessibleName());
    return out;
}

// The shell's own stand-ins in place of the editor's bodies.
void withPlaceholders(RootWiring& wiring) { wiring.bodies = quild::shell::views::testing::placeholderBodies(); }

// Visible in every state, so each expected set is unioned with these three.
const QSet<QString> kToolButtons = {QStringLiteral("表示設定（テーマ）"), QStringLiteral("ライトテーマに切替"),
                                    QStringLiteral("ヘルプを開く")};

}  // namespace

TEST(ShellHeader, ShowsTheToolbarAndItsProjectGroupByState) {
    struct Case {
        const char* name;
        std::function<void(ShellUnderTest&)> setUp;
        QSet<QString> buttons;  // beyond the three tool buttons
        BodyKind body;
    };
    // The file commands shown whenever a single document is open.
    const QSet<QString> singleDocument = {QStringLiteral("新規"), QStringLiteral("開く"), QStringLiteral("保存"),
                                          QStringLiteral("別名保存"), QStringLiteral("文書情報"),
                                          QStringLiteral("ラベル"), QStringLiteral("Word出力"),
                                          QStringLiteral("Excel出力"), QStringLiteral("比較…"), QStringLiteral("元に戻す"),
                                          QStringLiteral("やり直し")};
    // The project views are the entries of one menu button.
    QSet<QString> project = singleDocument;
    // A project adds only the trace menu button to what a single document shows.
    project << QStringLiteral("トレース");
    const Case cases[] = {
        {"no document: only the word mark and the tool buttons", [](ShellUnderTest&) {}, {}, BodyKind::Welcome},
        {"a single document: no project buttons", [](ShellUnderTest& s) { s.newDocument("requirements_doc"); },
         singleDocument, BodyKind::Document},
        {"a project: the trace menu", [](ShellUnderTest& s) { s.documents.newProject(); }, project,
         BodyKind::Document},
        {"closed again: back to the welcome screen",
         [](ShellUnderTest& s) {
             s.documents.newProject();
             s.documents.closeDocument();
         },
         {}, BodyKind::Welcome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellUnderTest shell;
        c.setUp(shell);
        ShellUnderTest::settle();
        // Set union: the state's own buttons plus the three tool buttons, compared as sets
        // regardless of order.
        EXPECT_EQ(visibleButtons(shell), c.buttons + kToolButtons);
        // The file toolbar is shown exactly when the state has buttons beyond the tool buttons,
        // that is, while a document or project is open.
        EXPECT_EQ(shell.header().fileToolbar()->isVisible(), !c.buttons.isEmpty());
        if (c.buttons.isEmpty()) {
            // The word mark is only required when nothing is open; when a document is open its
            // visibility depends on the width.
            EXPECT_TRUE(shell.header().findChild<QWidget*>(QStringLiteral("wordMark"))->isVisible());
        }
        ASSERT_TRUE(shell.root->bodyKind().has_value());
        EXPECT_EQ(*shell.root->bodyKind(), c.body);
        // Only the welcome body is a WelcomeScreen, so the cast fails for a document body.
        EXPECT_EQ(dynamic_cast<WelcomeScreen*>(shell.root->body()) != nullptr, c.body == BodyKind::Welcome);
        // The menu holds the three project views in this order, to be chosen only in a project.
        const QMenu* menu = shell.header().traceButton()->menu();
        ASSERT_NE(menu, nullptr);
        QStringList entries;
        for (const QAction* entry : menu->actions()) {
            entries << entry->text();
            // Entries are enabled only in the project case, the one whose set holds トレース.
            EXPECT_EQ(entry->isEnabled(), c.buttons.contains(QStringLiteral("トレース"))) << entry->text().toStdString();
        }
        EXPECT_EQ(entries, (QStringList{"リンク編集（要件↔基本↔詳細）", "影響一覧（依存チェック）",
                                        "トレース表（要件→基本設計→詳細設計）"}));
        // Each project-view HeaderAction is one of the menu's own actions, so clicking it and
        // choosing the entry are the same.
        for (HeaderAction a : {HeaderAction::LinkEditor, HeaderAction::ImpactView, HeaderAction::TraceMatrix})
            EXPECT_TRUE(menu->actions().contains(shell.header().menuAction(a)));
    }
}

TEST(ShellHeader, FileNameAndDotFollowTheStore) {
    ShellUnderTest shell;
    shell.newDocument("basic_design");
    // A new document has no path, so the name reads （未保存）, its tooltip says 未保存, and the dot is
    // hidden until something changes.
    EXPECT_EQ(shell.fileNameText(), QStringLiteral("（未保存）"));
    EXPECT_EQ(shell.header().findChild<QLabel*>(QStringLiteral("fileName"))->toolTip(), QStringLiteral("未保存"));
    ASSERT_NE(shell.dirtyDot(), nullptr);
    EXPECT_FALSE(shell.dirtyDot()->isVisible());

    shell.documents.addGroup();
    ShellUnderTest::settle();
    EXPECT_TRUE(shell.dirtyDot()->isVisible());
    EXPECT_EQ(shell.dirtyDot()->toolTip(), QStringLiteral("未保存の変更があります"));
    // titles records each title the native layer was given; the latest has the dot and （無題） while
    // there is no path.
    EXPECT_EQ(shell.native.titles.back(), "● （無題） — ORVIK QUILD 手順書エディター");

    const std::string path = shell.dir / "設計.mld";
    // Save with no path asks where to save. The queued answer is taken, and the name, tooltip and
    // title switch to the file while the dot clears.
    shell.native.saveAnswers.push_back(path);
    shell.click(HeaderAction::Save);
    EXPECT_EQ(shell.fileNameText(), QStringLiteral("設計.mld"));
    EXPECT_EQ(shell.header().findChild<QLabel*>(QStringLiteral("fileName"))->toolTip(), qs(path));
    EXPECT_FALSE(shell.dirtyDot()->isVisible());
    EXPECT_EQ(shell.native.titles.back(), "設計.mld — ORVIK QUILD 手順書エディター");
    EXPECT_TRUE(shell.dir.has("設計.mld"));
    // Every queued answer was used.
    EXPECT_TRUE(shell.native.allAnswersTaken());
}

TEST(ShellHeader, ThePlaceholderNamesTheOpenDocument) {
    ShellUnderTest shell(withPlaceholders);
    shell.newDocument("requirements_doc");
    // patchDocument sets report_title; the placeholder reads its title from the open document.
    shell.documents.patchDocument({{"report_title", Value("勤怠システム 要件定義書")}});
    ShellUnderTest::settle();
    auto* placeholder = dynamic_cast<quild::shell::views::testing::DocumentBodyPlaceholder*>(shell.root->body());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->titleText(), QStringLiteral("勤怠システム 要件定義書"));
}

TEST(ShellHeader, TheBodyTableAndTheTabsPlugIn) {
    QWidget* tabs = nullptr;
    std::vector<BodyKind> asked;
    ShellUnderTest shell([&](RootWiring& wiring) {
        // Called while the root view is built, so tabs is set by the time the constructor returns.
        wiring.tabs = [&tabs](ShellContext&, QWidget* parent) {
            tabs = new QWidget(parent);
            tabs->setFixedHeight(30);
            return tabs;
        };
        // IncompleteList is wired too but never opened here, so it must not show up in asked.
        for (BodyKind kind : {BodyKind::Document, BodyKind::LinkEditor, BodyKind::ImpactView, BodyKind::IncompleteList})
            wiring.bodies[kind] = [&asked, kind](ShellContext&, QWidget* parent) {
                asked.push_back(kind);
                auto* w = new QWidget(parent);
                w->setObjectName(QStringLiteral("plugged"));
                return w;
            };
    });
    ASSERT_NE(tabs, nullptr);
    // No project yet, so the tabs stay hidden.
    EXPECT_FALSE(tabs->isVisible());
    shell.documents.newProject();
    shell.click(HeaderAction::LinkEditor);
    shell.click(HeaderAction::ImpactView);
    // Bodies are built when first needed: the document body when the project opens, then one for
    // each view clicked.
    EXPECT_EQ(asked, (std::vector<BodyKind>{BodyKind::Document, BodyKind::LinkEditor, BodyKind::ImpactView}));
    EXPECT_TRUE(tabs->isVisible());
    // The tabs sit directly above the body. QRect::bottom() is the last pixel row, so bottom()+1
    // must equal the body's top in root coordinates.
    EXPECT_EQ(tabs->geometry().bottom() + 1, shell.root->body()->mapTo(shell.root, QPoint(0, 0)).y());
    EXPECT_EQ(shell.root->body()->objectName(), QStringLiteral("plugged"));
    // Opening the impact view closed the link editor: only the impact view is left open.
    EXPECT_FALSE(shell.ui.state().linkEditorOpen);
    EXPECT_TRUE(shell.ui.state().impactViewOpen);
}

TEST(ShellHeader, AProjectViewNotBuiltYetClosesByItsButtonOrEscape) {
    struct Case {
        const char* name;
        HeaderAction open;
        BodyKind body;
        bool byEscape;
    };
    const Case cases[] = {
        {"link editor, closed by its button", HeaderAction::LinkEditor, BodyKind::LinkEditor, false},
        {"link editor, closed by Escape", HeaderAction::LinkEditor, BodyKind::LinkEditor, true},
        {"impact view, closed by its button", HeaderAction::ImpactView, BodyKind::ImpactView, false},
        {"impact view, closed by Escape", HeaderAction::ImpactView, BodyKind::ImpactView, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellUnderTest shell(withPlaceholders);
        QApplication::setActiveWindow(&shell.window);
        shell.documents.newProject();
        shell.click(c.open);
        ASSERT_EQ(shell.root->bodyKind(), std::optional<BodyKind>(c.body));
        auto* placeholder = dynamic_cast<quild::shell::views::testing::ProjectViewPlaceholder*>(shell.root->body());
        ASSERT_NE(placeholder, nullptr);
        // A project view's placeholder body carries its own close button.
        EXPECT_EQ(placeholder->closeButton()->text(), QStringLiteral(" 閉じる"));
        // Escape belongs to a dialog while one is open.
        shell.click(HeaderAction::Help);
        QTest::keyClick(&shell.window, Qt::Key_Escape);
        ShellUnderTest::settle();
        EXPECT_FALSE(shell.ui.state().dialog.has_value());
        ASSERT_EQ(shell.root->bodyKind(), std::optional<BodyKind>(c.body));

        // With no dialog open, Escape now reaches the project view.
        if (c.byEscape)
            QTest::keyClick(&shell.window, Qt::Key_Escape);
        else
            placeholder->closeButton()->click();
        ShellUnderTest::settle();
        EXPECT_FALSE(shell.ui.state().linkEditorOpen);
        EXPECT_FALSE(shell.ui.state().impactViewOpen);
        // Either way of closing clears both open flags and goes back to the document body.
        EXPECT_EQ(shell.root->bodyKind(), std::optional<BodyKind>(BodyKind::Document));
    }
}

TEST(ShellDialogs, OnlyKnownKindsShowADialog) {
    struct Case {
        const char* name;
        DialogKind kind;
        QString title;  // empty: no dialog
    };
    const Case cases[] = {
        {"help", DialogKind::Help, QStringLiteral("ヘルプ / バージョン情報")},
        {"theme settings", DialogKind::ThemeSettings, QStringLiteral("表示設定（テーマ）")},
        {"a group, from the editor's dialogs", DialogKind::GroupAdd, QStringLiteral("グループ追加")},
        {"document information", DialogKind::DocInfo, QStringLiteral("文書情報")},
        {"label settings", DialogKind::Labels, QStringLiteral("ラベル設定（列見出しの上書き）")},
        {"a kind the shell does not know", static_cast<DialogKind>(99), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellUnderTest shell;
        shell.newDocument("work_procedure");
        // The request goes through the UI store; the dialog appears only after settle.
        shell.ui.openDialog(DialogRequest{c.kind});
        ShellUnderTest::settle();
        auto shown = shell.shownDialogs();
        if (c.title.isEmpty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        // A shown dialog is identified by its box's accessible name, which carries the title.
        EXPECT_EQ(shown.front()->box()->accessibleName(), c.title);
        // Its close button closes it through the store.
        shown.front()->closeButton()->click();
        ShellUnderTest::settle();
        // Closing clears the store's dialog, and the dialog leaves the screen.
        EXPECT_FALSE(shell.ui.state().dialog.has_value());
        EXPECT_TRUE(shell.shownDialogs().empty());
    }
}

TEST(ShellDialogs, ARequestNothingShowsIsWithdrawnAndTheShortcutsWorkAgain) {
    // Every shortcut after every kind that has no dialog here: each must reach its command.
    struct Shortcut {
        const char* name;
        QKeySequence keys;
        std::function<bool(const ShellUnderTest&)> reached;
    };
    const Shortcut shortcuts[] = {
        {"Ctrl+S asks where to save the new document", QKeySequence(Qt::CTRL | Qt::Key_S),
         [](const ShellUnderTest& s) { return s.native.dialogs.size() == 1; }},
        {"Ctrl+Shift+S asks where to save", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         [](const ShellUnderTest& s) { return s.native.dialogs.size() == 1; }},
        {"Ctrl+O asks what to open", QKeySequence(Qt::CTRL | Qt::Key_O),
         [](const ShellUnderTest& s) { return s.native.dialogs.size() == 1; }},
        {"F1 opens the help", QKeySequence(Qt::Key_F1),
         [](const ShellUnderTest& s) { return s.ui.state().dialog && s.ui.state().dialog->kind == DialogKind::Help; }},
    };
    // Kinds this shell shows no dialog for; each request must be withdrawn so the keys reach the
    // window's shortcuts again.
    const DialogKind kinds[] = {DialogKind::ProjectAddDoc, DialogKind::ProjectDupDoc, static_cast<DialogKind>(99)};
    for (const DialogKind kind : kinds) {
        for (const Shortcut& shortcut : shortcuts) {
            SCOPED_TRACE(std::string(dialogKindName(kind)) + ": " + shortcut.name);
            ShellUnderTest shell;
            QApplication::setActiveWindow(&shell.window);
            shell.newDocument("work_procedure");
            // Both native dialogs answer with nothing, so a shortcut that reaches its command
            // shows up as one native dialog and changes nothing else.
            shell.native.openAnswers = {std::nullopt};
            shell.native.saveAnswers = {std::nullopt};
            shell.ui.openDialog(DialogRequest{kind});
            ShellUnderTest::settle();
            // The request nothing shows is gone from the store once the event loop has run.
            EXPECT_FALSE(shell.ui.state().dialog.has_value());
            EXPECT_TRUE(shell.shownDialogs().empty());
            QTest::keySequence(&shell.window, shortcut.keys);
            ShellUnderTest::settle();
            EXPECT_TRUE(shortcut.reached(shell));
        }
    }
}

TEST(ShellDialogs, ToolButtonsAndF1OpenTheirDialogs) {
    ShellUnderTest shell;
    shell.click(HeaderAction::Help);
    ASSERT_TRUE(shell.ui.state().dialog.has_value());
    EXPECT_EQ(shell.ui.state().dialog->kind, DialogKind::Help);
    // Closed through the store directly, without a button.
    shell.ui.closeDialog();

    shell.click(HeaderAction::ThemeSettings);
    ASSERT_TRUE(shell.ui.state().dialog.has_value());
    EXPECT_EQ(shell.ui.state().dialog->kind, DialogKind::ThemeSettings);
    ASSERT_EQ(shell.shownDialogs().size(), 1u);
    // ThemeSettings is shown by the dialogs module's ThemeSettingsDialog.
    EXPECT_NE(dynamic_cast<dialogs::ThemeSettingsDialog*>(shell.shownDialogs().front()), nullptr);
    shell.ui.closeDialog();
    ShellUnderTest::settle();

    // F1 is delivered to the active window, so the shell window is activated first.
    QApplication::setActiveWindow(&shell.window);
    QTest::keyClick(&shell.window, Qt::Key_F1);
    ShellUnderTest::settle();
    ASSERT_TRUE(shell.ui.state().dialog.has_value());
    EXPECT_EQ(shell.ui.state().dialog->kind, DialogKind::Help);
}

TEST(ShellDialogs, TheThemeSwitchTogglesAndRelabels) {
    ShellUnderTest shell;
    QToolButton* toggle = shell.button(HeaderAction::ToggleTheme);
    shell.click(HeaderAction::ToggleTheme);
    EXPECT_EQ(shell.appearance.state().theme, appearance::Theme::Light);
    // The choice is kept in the preferences as "light".
    EXPECT_EQ(shell.preferences.values["orvikquild.theme"], "light");
    // The button names the theme it switches to, so after going light it offers dark, in both
    // accessible name and tooltip.
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("ダークテーマに切替"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("ダークテーマに切替"));
    shell.click(HeaderAction::ToggleTheme);
    EXPECT_EQ(shell.appearance.state().theme, appearance::Theme::Dark);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("ライトテーマに切替"));
}

TEST(ShellWelcome, ACardStartsADocumentOfItsTemplate) {
    ShellUnderTest shell;
    auto* welcome = dynamic_cast<WelcomeScreen*>(shell.root->body());
    ASSERT_NE(welcome, nullptr);
    std::vector<std::string> names;
    for (TemplateCard* card : welcome->cards()) names.push_back(card->accessibleName().toStdString());
    // One card per template, in listTemplates order, each named by its template's name.
    ASSERT_EQ(names.size(), listTemplates().size());
    EXPECT_EQ(names.front(), std::string(listTemplates().front()["name"].str()));

    // Clicking the last card starts a detail_design document.
    TemplateCard* detail = welcome->cards().back();
    // Clicked at its centre so the press lands on the card itself.
    QTest::mouseClick(detail, Qt::LeftButton, {}, detail->rect().center());
    ShellUnderTest::settle();
    ASSERT_TRUE(shell.documents.state().hasDocument());
    EXPECT_EQ(shell.documents.state().document()["template_id"].str(), "detail_design");
}

TEST(ShellWelcome, ExcelImportAsksTheTemplateThenMakesAnUnsavedDocumentOfIt) {
    ShellUnderTest shell;
    auto* welcome = dynamic_cast<WelcomeScreen*>(shell.root->body());
    ASSERT_NE(welcome, nullptr);
    QPushButton* button = welcome->importSheetButton();
    EXPECT_EQ(button->text(), QStringLiteral("Excelから取り込み…"));
    ASSERT_NE(button->menu(), nullptr);
    // The import button's menu lists every template; choosing one fixes the template before the
    // file is asked for.
    const QList<QAction*> templates = button->menu()->actions();
    ASSERT_EQ(static_cast<std::size_t>(templates.size()), listTemplates().size());
    EXPECT_EQ(templates[1]->text().toStdString(), std::string(listTemplates()[1]["name"].str()));

    // A CSV with three headed columns; 備考 is the one reported as not taken in.
    shell.dir.put("課題.csv", "確認事項,起票者,備考\nログインできない,山田,x\n");
    shell.native.openAnswers = {shell.dir / "課題.csv"};
    templates[1]->trigger();  // 課題管理表（簡易版）
    ShellUnderTest::settle();
    ASSERT_TRUE(shell.documents.state().hasDocument());
    EXPECT_EQ(shell.documents.state().document()["template_id"].str(), "issue_tracker_simple");
    // The imported document has no path and is dirty, so it must be saved like a new one.
    EXPECT_TRUE(shell.documents.state().dirty());
    EXPECT_EQ(shell.native.messages, (std::vector<std::string>{"取り込まなかった列: 備考"}));
}

TEST(ShellUnsaved, TheQuestionGuardsNewAndAnswersByButtonOrEscape) {
    ShellUnderTest shell;
    QApplication::setActiveWindow(&shell.window);
    shell.newDocument("work_procedure");
    shell.documents.addGroup();
    UnsavedChangesDialog* question = shell.root->unsavedDialog();
    EXPECT_FALSE(question->isVisible());

    // New with unsaved changes shows the question instead of acting.
    shell.click(HeaderAction::New);
    ASSERT_TRUE(question->isVisible());
    QStringList texts;
    for (QLabel* l : question->findChildren<QLabel*>()) texts << l->text();
    // The labels in child order: heading, question, then what discarding loses.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("未保存の変更"), QStringLiteral("保存されていない変更があります。保存しますか？"),
                                  QStringLiteral("保存しないと変更は失われます。")}));
    EXPECT_EQ(question->button(shell::UnsavedChoice::Discard)->text(), QStringLiteral("保存しない"));
    EXPECT_EQ(question->button(shell::UnsavedChoice::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(question->button(shell::UnsavedChoice::SaveAs)->text(), QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(question->button(shell::UnsavedChoice::Save)->text(), QStringLiteral("保存"));
    // Save holds the focus when the question opens.
    EXPECT_EQ(QApplication::focusWidget(), question->button(shell::UnsavedChoice::Save));
    // The box is at most 520 pixels wide.
    EXPECT_LE(question->box()->width(), 520);

    // Escape cancels even with the focus on Save: the question hides, the document stays, and
    // nothing is saved.
    QTest::keyClick(question->button(shell::UnsavedChoice::Save), Qt::Key_Escape);
    ShellUnderTest::settle();
    EXPECT_FALSE(question->isVisible());
    EXPECT_TRUE(shell.documents.state().hasDocument());

    shell.click(HeaderAction::New);
    ASSERT_TRUE(question->isVisible());
    // Discard goes on with New: the document closes to the welcome screen and no file is written.
    question->button(shell::UnsavedChoice::Discard)->click();
    ShellUnderTest::settle();
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(shell.documents.state().hasDocument());
    EXPECT_NE(dynamic_cast<WelcomeScreen*>(shell.root->body()), nullptr);
    EXPECT_TRUE(shell.native.writes.empty());
}

TEST(ShellUnsaved, AClickOnTheOverlayCancels) {
    ShellUnderTest shell;
    shell.newDocument("work_procedure");
    shell.documents.addGroup();
    shell.click(HeaderAction::New);
    UnsavedChangesDialog* question = shell.root->unsavedDialog();
    ASSERT_TRUE(question->isVisible());
    // A point 4 px in from the overlay's bottom-left corner, away from the box, counts as a click
    // on the overlay and cancels like Escape.
    QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(4, question->height() - 4));
    ShellUnderTest::settle();
    EXPECT_FALSE(question->isVisible());
    EXPECT_TRUE(shell.documents.state().hasDocument());
}

TEST(ShellClose, TheWindowClosesAtOnceOnlyWithoutUnsavedChanges) {
    {
        ShellUnderTest shell;
        shell.newDocument("work_procedure");
        // A clean document lets close() succeed at once.
        EXPECT_TRUE(shell.window.close());
    }
    {
        ShellUnderTest shell;
        shell.newDocument("work_procedure");
        shell.documents.addGroup();
        // A dirty one refuses the close and puts up the question instead.
        EXPECT_FALSE(shell.window.close());
        EXPECT_TRUE(shell.window.isVisible());
        ASSERT_TRUE(shell.root->unsavedDialog()->isVisible());
        shell.root->unsavedDialog()->button(shell::UnsavedChoice::Discard)->click();
        // Discard then destroys the window through the native layer once, and no file is written.
        EXPECT_EQ(shell.native.destroyed, 1);
        EXPECT_TRUE(shell.native.writes.empty());
    }
}

TEST(ShellHeader, ButtonsAreNeverSqueezedBelowTheirLabelsWhenAFileOpens) {
    // The file name arrives with the document; the labels must be fitted to the row that has it.
    ShellUnderTest shell;
    shell.window.resize(1100, 720);
    ShellUnderTest::settle();
    const Value document = blankDocument(*findTemplate("requirements_doc"));
    // The long path makes the file name wide; loading it must refit the labels so no button is
    // narrower than its size hint.
    ASSERT_TRUE(shell.documents.loadParsed(document, "/data/requirements-specification-2026.mld").ok());
    ShellUnderTest::settle();
    for (HeaderAction a : {HeaderAction::New, HeaderAction::Open, HeaderAction::Save, HeaderAction::SaveAs,
                           HeaderAction::DocInfo, HeaderAction::Labels, HeaderAction::ExportWord}) {
        QToolButton* b = shell.button(a);
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->accessibleName().toStdString();
    }
}

TEST(ShellHeader, UnsavedChangesMoveNothingAndOnlyThenColourSave) {
    // The unsaved mark has its room kept, so the labels and the file name stay as they are; the
    // file name is shortened only once every label that may go has gone.
    struct Case {
        int width;
        const char* path;
    };
    // A short path at two widths, a long path, and a path of wide characters at the narrower
    // width, so the file name meets each amount of room.
    const Case cases[] = {{1100, "/data/requirements.mld"}, {900, "/data/requirements.mld"},
                          {1100, "/data/requirements-specification-2026.mld"}, {900, "/data/要件定義書_勤怠管理システム.mld"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.path);
        ShellUnderTest shell;
        shell.window.resize(c.width, 720);
        ShellUnderTest::settle();
        ASSERT_TRUE(shell.documents.loadParsed(blankDocument(*findTemplate("requirements_doc")), c.path).ok());
        // The toolbar and then the header row lay themselves out, one event round each.
        ShellUnderTest::settle();
        ShellUnderTest::settle();
        auto* fileName = shell.header().findChild<QLabel*>(QStringLiteral("fileName"));
        // Where each button and the file name stand, and how wide they are.
        auto looks = [&] {
            std::vector<QRect> out;
            for (QToolButton* b : shell.header().findChildren<QToolButton*>())
                out.push_back(b->isVisible() ? b->geometry() : QRect());
            out.push_back(fileName->isVisible() ? fileName->geometry() : QRect());
            return out;
        };
        const std::vector<QRect> saved = looks();
        QToolButton* save = shell.button(HeaderAction::Save);
        // The accent property marks Save as having something to save.
        EXPECT_FALSE(save->property("accent").toBool()) << "nothing to save";
        EXPECT_FALSE(shell.dirtyDot()->isVisible());

        shell.documents.addGroup();
        ShellUnderTest::settle();
        EXPECT_TRUE(shell.dirtyDot()->isVisible());
        EXPECT_TRUE(save->property("accent").toBool());
        // Showing the dot and the accent must not move or resize any button or the file name.
        EXPECT_EQ(looks(), saved) << "the header reflowed";

        // The file name is whole unless every label that may go has gone.
        const bool shortened = fileName->isVisible() && fileName->width() < fileName->sizeHint().width();
        if (shortened) {
            for (HeaderAction a : {HeaderAction::New, HeaderAction::Open, HeaderAction::SaveAs, HeaderAction::DocInfo,
                                   HeaderAction::Labels})
                EXPECT_EQ(shell.button(a)->toolButtonStyle(), Qt::ToolButtonIconOnly) << shell.button(a)->accessibleName().toStdString();
        }

        // Undo returns to the loaded state: the accent clears and the layout is still the same.
        shell.documents.undo();
        ShellUnderTest::settle();
        EXPECT_FALSE(save->property("accent").toBool()) << "back to the saved state";
        EXPECT_EQ(looks(), saved);
    }
}

TEST(ShellHeader, ANarrowWindowShedsTheWordMarkFirstThenTheLeastUsedLabels) {
    ShellUnderTest shell;
    shell.documents.newProject();
    // Reloading the new project under a path gives the header a long file name to fit.
    shell.documents.loadProjectParsed(shell.documents.state().project(), "/data/勤怠管理システム刷新.mlproj");
    ASSERT_TRUE(shell.documents.state().hasProject());
    auto* wordMark = shell.header().findChild<TextRuns*>(QStringLiteral("wordMark"));
    ASSERT_NE(wordMark, nullptr);
    // The order labels go in as the window narrows: Excel出力 first, then 比較…, トレース before the
    // file commands, Word出力 before the file name is shortened, 保存 last.
    std::vector<QToolButton*> shedOrder;
    for (HeaderAction a : {HeaderAction::ExportExcel, HeaderAction::Compare, HeaderAction::Labels, HeaderAction::DocInfo})
        shedOrder.push_back(shell.button(a));
    shedOrder.push_back(shell.header().traceButton());
    for (HeaderAction a : {HeaderAction::New, HeaderAction::Open, HeaderAction::SaveAs, HeaderAction::ExportWord,
                           HeaderAction::Save})
        shedOrder.push_back(shell.button(a));
    // A button counts as labelled only in text-beside-icon style.
    auto labelled = [](const QToolButton* b) { return b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon; };
    auto* fileName = shell.header().findChild<QLabel*>(QStringLiteral("fileName"));
    enum class Name { Whole, Shortened, Gone };

    struct Case {
        int width;
        bool fullWordMark;
        std::size_t labelsShed;  // how many of shedOrder show their icon alone
        Name name;
    };
    const Case cases[] = {
        {2000, true, 0, Name::Whole},
        // Undo and redo take two square buttons of their own beside the labelled ones; the file
        // name stays whole while a label can go.
        // The default window with a project: Excel出力, 比較…, ラベル, 文書情報, トレース and 新規 go icon-only.
        {1100, false, 6, Name::Whole},
        {900, false, 9, Name::Whole},  // then 開く, 別名保存 and Word出力, the separators close up; the name is whole
        {820, false, 9, Name::Shortened},
        {720, false, 9, Name::Gone},  // the narrowest window: the name goes, 保存 keeps its label
        {2000, true, 0, Name::Whole},
    };
    // The same shell is resized through every width in turn, ending at 2000 again, so widening
    // must bring the word mark and every label back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        shell.window.resize(c.width, 720);
        ShellUnderTest::settle();
        // The word mark counts as full only while it is visible with the whole title text.
        EXPECT_EQ(wordMark->isVisible() && wordMark->text() == QStringLiteral("ORVIK QUILD 手順書エディター"),
                  c.fullWordMark);
        for (std::size_t i = 0; i < shedOrder.size(); ++i) {
            QToolButton* b = shedOrder[i];
            // The first labelsShed entries of shedOrder are icon-only and the rest keep labels. At
            // 1100, 6 means Excel出力 through 新規 lose theirs while 開く onward keep them; at 900, 9
            // leaves only 保存 labelled.
            EXPECT_EQ(labelled(b), i >= c.labelsShed) << b->accessibleName().toStdString();
            // Every button keeps a tooltip, which an icon-only button needs to be told apart.
            EXPECT_FALSE(b->toolTip().isEmpty());
            // Labelled or not, no button is squeezed below its size hint.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->accessibleName().toStdString();
        }
        // A label goes only once the word mark is gone; nothing is pushed out of the header.
        if (c.labelsShed > 0) {
            EXPECT_FALSE(wordMark->isVisible());
        }
        // Gone if hidden, Shortened if narrower than its size hint, otherwise Whole.
        const Name shown = !fileName->isVisible()                           ? Name::Gone
                           : fileName->width() < fileName->sizeHint().width() ? Name::Shortened
                                                                              : Name::Whole;
        EXPECT_EQ(shown, c.name) << fileName->width() << " of " << fileName->sizeHint().width();
        QToolButton* help = shell.button(HeaderAction::Help);
        // Help's right edge, mapped into the window, must not pass the window width, so nothing is
        // pushed out of the header.
        EXPECT_LE(help->mapTo(&shell.window, QPoint(help->width(), 0)).x(), c.width);
        // Without its label 別名保存 is told from 保存 by its icon: the shapes differ, whatever the
        // colour 保存 is drawn in.
        if (!labelled(shell.button(HeaderAction::SaveAs))) {
            auto shape = [](const QToolButton* b) {
                // Only the alpha channel is compared, so the colour Save is drawn in cannot make
                // the two icons differ.
                return b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_Alpha8);
            };
            const QImage save = shape(shell.button(HeaderAction::Save));
            const QImage saveAs = shape(shell.button(HeaderAction::SaveAs));
            // SaveAs must have an icon for the comparison to mean anything.
            ASSERT_FALSE(saveAs.isNull());
            EXPECT_NE(save, saveAs);
        }
    }
}
