// What the user typed into a field of the item page and has not committed yet: the window shows
// the unsaved mark meanwhile, and every save, close, window key, undo or redo and press elsewhere
// commits it first, as a step of its own.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "layout_fixture.h"
#include "core/table/table_ops.h"
#include "shell/views/window_shortcut.h"
#include "views/caption_editor.h"
#include "views/table_grid.h"

namespace quild::views::testing {
namespace {

using shell::views::HeaderAction;

// One group whose first item "一" holds a table of two columns (A, B) with one row and a figure,
// followed by a second item "二". Each case appends one character to the stored table name or
// figure caption, so a committed edit shows up as the stored text plus that character.
const std::string kDocument = documentText("requirements_doc", R"([{"major_category": "機能", "group_meta": {},
    "items": [{"title": "一", "tables": [{"table_no": "", "table_name": "勤怠",
        "columns": [{"label": "A", "width_cm": 3, "align": "w"}, {"label": "B", "width_cm": 3, "align": "w"}],
        "rows": [["a1", "b1"]]}],
        "figures": [{"figure_no": "", "caption": "構成", "mime": "image/png", "data": ""}]},
              {"title": "二"}]}])");

struct PageUnderTest {
    LayoutUnderTest ui;
    // Members are initialised in declaration order, so `ui` must stay declared above `path`,
    // because `path` reads `ui.dir`.
    std::string path = ui.dir / "doc.mld";

    PageUnderTest() {
        // The same text is written at the path given to `loadParsed`, so the loaded document has a
        // file behind it.
        ui.dir.put("doc.mld", kDocument);
        auto parsed = json::parse(kDocument);
        EXPECT_TRUE(parsed.ok());
        EXPECT_TRUE(ui.documents.loadParsed(parsed.value(), path).ok());
        // Ctrl+S and the other window keys are sent to the window, and window shortcuts only fire
        // while their window is active.
        QApplication::setActiveWindow(&ui.window);
        ui.documents.selectItem(0);
        // Lets queued updates run, so the item page has built its editors before `caption()` looks
        // for them.
        ui.settle();
    }

    // Reads the stored document and never the fields, so a caption that is typed but not committed
    // still shows the old text here.
    const json::Value& item() const { return documentGroups(ui.documents.state().document())[0]["items"][0]; }
    std::string tableName() const { return std::string(item()["tables"][0]["table_name"].str()); }
    std::string figureCaption() const { return std::string(item()["figures"][0]["caption"].str()); }

    // Returns the first editor with this placeholder that is visible within the page, and nullptr
    // when there is none. Hidden editors with the same placeholder are skipped.
    CaptionEditor* caption(const QString& placeholder) const {
        for (auto* e : ui.page()->findChildren<CaptionEditor*>())
            if (e->placeholderText() == placeholder && e->isVisibleTo(ui.page())) return e;
        return nullptr;
    }
    // Typed at the end of the field, without Enter, as an input method commits Japanese.
    void typeInto(QWidget* field, const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        // Moves the cursor to the end, so the committed string is appended: "勤怠" becomes "勤怠表".
        QTest::keyClick(field, Qt::Key_End);
        // An input-method commit inserts the text without Return, so the field holds it and the
        // stored document is left alone.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        ui.settle();
    }
    // False when the header has no dot at all.
    bool markShown() const { return ui.dirtyDot() && ui.dirtyDot()->isVisibleTo(&ui.header()); }
    // Checks only the most recent title given to the native window.
    bool titleMarked() const { return !ui.native.titles.empty() && ui.native.titles.back().starts_with("● "); }
};

TEST(PendingEdits, TheUnsavedMarkShowsWhileACaptionDiffersFromTheStoredText) {
    PageUnderTest t;
    CaptionEditor* name = t.caption(QStringLiteral("表名"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(t.markShown());
    t.typeInto(name, QStringLiteral("表"));
    // Not stored yet, and still an unsaved change in the header and the title.
    EXPECT_EQ(t.tableName(), "勤怠");
    // The document itself is not dirty; the mark comes only from the field differing from what is
    // stored.
    EXPECT_FALSE(t.ui.documents.state().dirty());
    EXPECT_TRUE(t.markShown());
    EXPECT_TRUE(t.titleMarked());
    // Typed back to the stored text: nothing to save.
    QTest::keyClick(name, Qt::Key_Backspace);
    t.ui.settle();
    EXPECT_FALSE(t.markShown());
    EXPECT_FALSE(t.titleMarked());
}

// Each way of acting on the document while a caption holds typed text: the text is in the
// document before the action, as a step of its own.
TEST(PendingEdits, EveryActionCommitsTheTypedCaptionFirst) {
    struct Case {
        const char* what;
        QString placeholder;
        std::function<void(PageUnderTest&)> act;
        std::function<void(PageUnderTest&)> check;
    };
    // Each case runs on a fresh page with one character typed into the named field. The case then
    // acts and settles, and its check reads the result.
    const Case cases[] = {
        {"Ctrl+S writes the table name", QStringLiteral("表名"),
         [](PageUnderTest& t) { QTest::keySequence(&t.ui.window, QKeySequence(Qt::CTRL | Qt::Key_S)); },
         [](PageUnderTest& t) {
             ASSERT_FALSE(t.ui.native.writes.empty());
             EXPECT_NE(t.ui.native.writes.back().second.find("勤怠表"), std::string::npos);
             EXPECT_FALSE(t.ui.documents.state().dirty());
             EXPECT_FALSE(t.markShown());
         }},
        {"Ctrl+S writes the figure caption", QStringLiteral("図名"),
         [](PageUnderTest& t) { QTest::keySequence(&t.ui.window, QKeySequence(Qt::CTRL | Qt::Key_S)); },
         [](PageUnderTest& t) {
             ASSERT_FALSE(t.ui.native.writes.empty());
             EXPECT_NE(t.ui.native.writes.back().second.find("構成表"), std::string::npos);
         }},
        {"Word出力 exports the figure caption", QStringLiteral("図名"),
         [](PageUnderTest& t) {
             // Answers the save dialog that the export opens, and `hostAnswer` makes the export
             // call report that same file.
             t.ui.native.saveAnswers.push_back(t.ui.dir / "out.docx");
             t.ui.hostAnswer = [&t](std::string_view, const json::Value&) -> Result<json::Value> {
                 return json::Value(t.ui.dir / "out.docx");
             };
             t.ui.click(HeaderAction::ExportWord);
         },
         [](PageUnderTest& t) {
             ASSERT_FALSE(t.ui.hostCalls.empty());
             // The document handed to the host must already carry the committed caption.
             const json::Value& exported = t.ui.hostCalls.back().arguments["req"]["document"];
             EXPECT_EQ(documentGroups(exported)[0]["items"][0]["figures"][0]["caption"].str(), "構成表");
         }},
        {"closing the window asks", QStringLiteral("図名"),
         [](PageUnderTest& t) { EXPECT_FALSE(t.ui.root->closeRequested()); },
         [](PageUnderTest& t) {
             EXPECT_TRUE(t.ui.decision.isOpen());
             EXPECT_EQ(t.figureCaption(), "構成表");
             // Cancel closes the question and keeps the document open.
             t.ui.decision.answer(shell::UnsavedChoice::Cancel);
         }},
        {"a window key (Ctrl+Tab's kind) acts on the committed text", QStringLiteral("図名"),
         [](PageUnderTest& t) {
             std::string seen;
             // The callback reads the stored caption when the key fires, so `seen` shows whether
             // the commit happened before the shortcut ran.
             shell::views::addWindowShortcut(t.ui.root, QKeySequence(Qt::CTRL | Qt::Key_F9),
                                             [&t, &seen] { seen = t.figureCaption(); });
             QTest::keySequence(&t.ui.window, QKeySequence(Qt::CTRL | Qt::Key_F9));
             EXPECT_EQ(seen, "構成表");
         },
         [](PageUnderTest&) {}},
        {"the undo button takes back the caption alone", QStringLiteral("表名"),
         [](PageUnderTest& t) { t.ui.click(HeaderAction::Undo); },
         [](PageUnderTest& t) {
             EXPECT_EQ(t.tableName(), "勤怠");
             // The field follows the undone document and drops the typed character.
             EXPECT_EQ(t.caption(QStringLiteral("表名"))->text(), QStringLiteral("勤怠"));
             t.ui.click(HeaderAction::Redo);
             EXPECT_EQ(t.tableName(), "勤怠表");
         }},
        {"a press on a button that takes no focus", QStringLiteral("表名"),
         [](PageUnderTest& t) {
             QPushButton* add = nullptr;
             for (auto* b : t.ui.page()->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral(" 表を追加") && b->isVisibleTo(t.ui.page())) add = b;
             ASSERT_NE(add, nullptr);
             // With no focus taken by the press, the caption never loses focus, so the commit
             // cannot ride on a focus change.
             add->setFocusPolicy(Qt::NoFocus);
             QTest::mouseClick(add, Qt::LeftButton);
         },
         [](PageUnderTest& t) {
             // The press added a second table, and the typed name was committed before it.
             EXPECT_EQ(t.item()["tables"].size(), 2u);
             EXPECT_EQ(t.tableName(), "勤怠表");
             // Two steps: undo takes back the new table and leaves the name.
             t.ui.documents.undo();
             EXPECT_EQ(t.item()["tables"].size(), 1u);
             EXPECT_EQ(t.tableName(), "勤怠表");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageUnderTest t;
        CaptionEditor* field = t.caption(c.placeholder);
        ASSERT_NE(field, nullptr);
        t.typeInto(field, QStringLiteral("表"));
        c.act(t);
        t.ui.settle();
        c.check(t);
    }
}

TEST(PendingEdits, RedoStepsThrownAwayByTheCommitAreNamedOnTheRedoButton) {
    PageUnderTest t;
    QToolButton* redo = t.ui.button(HeaderAction::Redo);
    const QString plain = redo->toolTip();
    // Moving the first item down and then undoing the move leaves exactly one redo step.
    t.ui.documents.moveItem(Address::item(0, std::nullopt, 0), +1);
    t.ui.settle();
    t.ui.click(HeaderAction::Undo);
    EXPECT_TRUE(t.ui.documents.state().canRedo());
    EXPECT_EQ(redo->toolTip(), plain);
    CaptionEditor* name = t.caption(QStringLiteral("表名"));
    ASSERT_NE(name, nullptr);
    t.typeInto(name, QStringLiteral("表"));
    // The click commits the caption first; that new step is what the redo loses, and it says so.
    t.ui.click(HeaderAction::Redo);
    EXPECT_EQ(t.tableName(), "勤怠表");
    // The title still shows "一", which confirms the undone move was not redone.
    EXPECT_EQ(t.item()["title"].str(), "一");
    EXPECT_FALSE(t.ui.documents.state().canRedo());
    EXPECT_TRUE(redo->toolTip().startsWith(plain));
    EXPECT_TRUE(redo->toolTip().contains(QStringLiteral("消えました")));
    // Until the next action.
    t.ui.click(HeaderAction::Undo);
    // The note on the redo tooltip lasts only until the next undo or redo.
    EXPECT_EQ(redo->toolTip(), plain);
}

TEST(PendingEdits, AColumnHeadingBeingTypedIsKeptAndCommittedBeforeASave) {
    PageUnderTest t;
    ASSERT_FALSE(t.ui.page()->tableGrids().empty());
    TableGrid* grid = t.ui.page()->tableGrids()[0];
    // The label editor of column A.
    QLineEdit* heading = grid->headings()[0]->labelEditor();
    t.typeInto(heading, QStringLiteral("列"));
    EXPECT_TRUE(t.markShown());
    // Another column renamed meanwhile (as an undo elsewhere would): the heading being typed keeps
    // its text.
    t.ui.documents.updateTable(Address::item(0, std::nullopt, 0), 0, renameColumn(grid->table(), 1, "B2"));
    t.ui.settle();
    EXPECT_EQ(heading->text(), QStringLiteral("A列"));
    EXPECT_EQ(grid->headings()[1]->labelEditor()->text(), QStringLiteral("B2"));
    QTest::keySequence(&t.ui.window, QKeySequence(Qt::CTRL | Qt::Key_S));
    t.ui.settle();
    // After the save, the stored label is the typed one.
    EXPECT_EQ(tableColumns(t.item()["tables"][0])[0]["label"].str(), "A列");
    EXPECT_FALSE(t.ui.documents.state().dirty());
    ASSERT_FALSE(t.ui.native.writes.empty());
    EXPECT_NE(t.ui.native.writes.back().second.find("A列"), std::string::npos);
}

TEST(PendingEdits, ACellBeingTypedIsSavedByCtrlS) {
    PageUnderTest t;
    TableGrid* grid = t.ui.page()->tableGrids()[0];
    QTableView* view = grid->view();
    view->setFocus();
    // Making cell (0, 1), holding "b1", current is expected to open its editor. The editor is
    // looked up by object name among the visible ones.
    view->setCurrentIndex(view->model()->index(0, 1));
    QPlainTextEdit* editor = nullptr;
    for (auto* e : view->findChildren<QPlainTextEdit*>(QStringLiteral("cellEditor")))
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    // Typed with key events and never confirmed, so only Ctrl+S commits "b1!".
    QTest::keyClicks(editor, QStringLiteral("!"));
    t.ui.settle();
    EXPECT_TRUE(t.markShown());
    QTest::keySequence(&t.ui.window, QKeySequence(Qt::CTRL | Qt::Key_S));
    t.ui.settle();
    ASSERT_FALSE(t.ui.native.writes.empty());
    // The written file contains the edited cell, so the commit ran before the write.
    EXPECT_NE(t.ui.native.writes.back().second.find("b1!"), std::string::npos);
    EXPECT_FALSE(t.markShown());
}

}  // namespace
}  // namespace quild::views::testing
