// The document information and label settings dialogs: what each shows for a template, and what
// "適用" stores in the document (and that cancelling stores nothing).
#include "dialogs/document_info_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "dialog_fixture.h"
#include "dialogs/field_widget.h"
#include "dialogs/label_settings_dialog.h"
#include "dialogs/revision_history_editor.h"

using namespace quild;
using namespace quild::dialogs;
using namespace quild::dialogs::testing;

namespace {

// A requirements document with a layout already set (A3 portrait, body size 11, prose body style),
// plus a non-string meta value and a devices key the dialog must leave alone; its group uses
// category numbering, so a separator choice is offered.
constexpr const char* kRequirements = R"({"template_id": "requirements_doc", "report_title": "旧題",
  "doc_meta": {"タイトル": "勤怠", "概要": 3}, "devices": [{"name": "sv1"}],
  "export_layout": {"paper_size": "a3", "orientation": "portrait", "item_body_style": "prose",
                    "font_sizes": {"body": 11}},
  "groups": [{"major_category": "機能", "no_format": "category-seq", "items": [
     {"title": "打刻", "tables": [{"table_name": "t", "columns": [], "rows": []}]}]}]})";

constexpr const char* kBasic = R"({"template_id": "basic_design", "groups": []})";
constexpr const char* kTracker = R"({"template_id": "issue_tracker_simple", "groups": []})";

// Keys in byte order.
std::string text(const Value& v) { return json::compactSortedText(v); }

class DocumentInfoDialogTest : public DialogFixture {
protected:
    // The UI store is told a dialog is open before the dialog is made, since closed() reads that
    // state; reset destroys any dialog left from an earlier open, and a null from create is
    // returned for the caller's ASSERT.
    DocumentInfoDialog* open() {
        ui.openDialog({DialogKind::DocInfo});
        dialog.reset(DocumentInfoDialog::create(window.get(), documents, ui));
        if (dialog) dialog->show();
        return dialog.get();
    }
    const Value& doc() const { return documents.state().document(); }
    std::unique_ptr<DocumentInfoDialog> dialog;
};

TEST_F(DocumentInfoDialogTest, ApplyingUntouchedWritesTheTemplatePaperAndMarksDirty) {
    load(R"({"template_id": "work_procedure", "groups": []})");
    ASSERT_NE(open(), nullptr);
    // work_procedure stores no layout, so the boxes show the template's A4 landscape, and applying
    // writes those values out, which counts as a change.
    EXPECT_EQ(dialog->paperBox()->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(dialog->orientationChoice()->value(), QStringLiteral("landscape"));
    EXPECT_EQ(dialog->fontSizeBox(0)->placeholderText(), QStringLiteral("既定 14"));
    EXPECT_EQ(dialog->fontSizeHintLine()->text(),
              QStringLiteral("空欄は既定値（14/12/10/9pt）。文書冒頭の表題はタイトル1指定時はそれ、未指定時は本文+4pt。"));
    // No category numbering and no prose fields: neither choice.
    EXPECT_EQ(dialog->separatorChoice(), nullptr);
    EXPECT_EQ(dialog->bodyStyleChoice(), nullptr);
    EXPECT_EQ(dialog->metaFields().size(), 6u);
    dialog->submit();
    EXPECT_TRUE(closed());
    EXPECT_EQ(text(doc()["export_layout"]), R"({"orientation":"landscape","paper_size":"a4"})");
    EXPECT_TRUE(documents.state().dirty());
}

// Applying without a change is no change: the values the dialog builds are compared with the
// document's by content.
TEST_F(DocumentInfoDialogTest, ApplyingWhatTheDocumentAlreadyHoldsIsNoStep) {
    load(R"({"template_id": "work_procedure", "report_title": "題", "doc_meta": {"作成者": "田中"},
             "export_layout": {"orientation": "landscape", "paper_size": "a4", "font_sizes": {"body": 12}},
             "groups": []})");
    // The second round checks that reopening over the same state builds the same values and again
    // records nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Value before = doc();
        ASSERT_NE(open(), nullptr);
        dialog->submit();
        EXPECT_TRUE(closed());
        EXPECT_TRUE(same(doc(), before));
        EXPECT_FALSE(documents.state().dirty());
        // Zero undo steps means applying pushed nothing onto the undo stack.
        EXPECT_EQ(documents.state().undoSteps, 0u);
    }
}

TEST_F(DocumentInfoDialogTest, FontSizesAreRoundedClampedOrDroppedAndTheOfferedChoicesOnlyAreWritten) {
    load(kRequirements);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(dialog->paperBox()->currentText(), QStringLiteral("A3"));
    EXPECT_EQ(dialog->orientationChoice()->value(), QStringLiteral("portrait"));
    EXPECT_EQ(dialog->fontSizeBox(2)->text(), QStringLiteral("11"));
    // Requirements: tables but no prose field, so no body choice; category numbering, so a separator.
    EXPECT_EQ(dialog->bodyStyleChoice(), nullptr);
    ASSERT_NE(dialog->separatorChoice(), nullptr);
    // Boxes 0 to 3 hold title1, title2, body and the fourth size: 5 is clamped up to 6, 80 down to
    // 72, 10.5 rounds to 11, and the unparsable text is dropped, as the expected font_sizes shows.
    const char* typed[] = {"5", "80", "10.5", "abc"};
    for (std::size_t r = 0; r < 4; ++r) retype(dialog->fontSizeBox(r), QString::fromUtf8(typed[r]));
    retype(dialog->titleBox(), QStringLiteral("勤怠システム"));
    // setCurrentIndex does not emit activated, which Qt sends only for a user's pick, so the test
    // emits it as that pick would.
    dialog->paperBox()->setCurrentIndex(0);
    emit dialog->paperBox()->activated(0);
    dialog->submit();
    EXPECT_EQ(text(doc()["export_layout"]),
              R"({"font_sizes":{"body":11,"title1":6,"title2":72},"orientation":"portrait","paper_size":"a4"})");
    EXPECT_EQ(text(doc()["report_title"]), R"("勤怠システム")");
    // Meta values not edited stay as stored; other keys are not touched.
    EXPECT_EQ(text(doc()["doc_meta"]["概要"]), "3");
    EXPECT_EQ(text(doc()["devices"]), R"([{"name":"sv1"}])");
}

TEST_F(DocumentInfoDialogTest, ClearingEverySizeRemovesFontSizesAndArrowsStepWithinTheRange) {
    load(kRequirements);
    ASSERT_NE(open(), nullptr);
    // Box 2 held the stored body size; once it and box 3 are empty, no size is left and font_sizes
    // disappears from the layout.
    retype(dialog->fontSizeBox(2), QString());
    // An empty box starts at its default, then steps.
    QTest::keyClick(dialog->fontSizeBox(3), Qt::Key_Up);
    EXPECT_EQ(dialog->fontSizeBox(3)->text(), QStringLiteral("9"));
    QTest::keyClick(dialog->fontSizeBox(3), Qt::Key_Up);
    EXPECT_EQ(dialog->fontSizeBox(3)->text(), QStringLiteral("10"));
    retype(dialog->fontSizeBox(3), QStringLiteral("72"));
    // 72 is the top of the range, so Up leaves it unchanged.
    QTest::keyClick(dialog->fontSizeBox(3), Qt::Key_Up);
    EXPECT_EQ(dialog->fontSizeBox(3)->text(), QStringLiteral("72"));
    retype(dialog->fontSizeBox(3), QString());
    dialog->submit();
    EXPECT_EQ(text(doc()["export_layout"]), R"({"orientation":"portrait","paper_size":"a3"})");
}

TEST_F(DocumentInfoDialogTest, BasicDesignOffersTheBodyStyleNamingItsProseFields) {
    load(kBasic);
    ASSERT_NE(open(), nullptr);
    ASSERT_NE(dialog->bodyStyleChoice(), nullptr);
    EXPECT_EQ(dialog->bodyStyleHintLine()->text(),
              QStringLiteral("「文章段落」は本文欄（設計内容・設計根拠）をラベルなしの段落で出力します。"
                             "レビュー結果などは表のまま。既定は表形式。"));
    EXPECT_EQ(dialog->bodyStyleChoice()->value(), QStringLiteral("table"));
    // The second button selects prose, which is written as item_body_style.
    dialog->bodyStyleChoice()->findChildren<QRadioButton*>()[1]->click();
    dialog->submit();
    EXPECT_EQ(text(doc()["export_layout"]["item_body_style"]), R"("prose")");
}

TEST_F(DocumentInfoDialogTest, TheSeparatorRenumbersOnceOnlyWhenChanged) {
    load(R"({"template_id": "requirements_doc", "groups": [{"major_category": "機能", "no_format": "category-seq",
        "items": [{"title": "a"}], "children": [{"major_category": "c", "no_format": "category-seq",
        "items": [{"title": "b"}]}]}]})");
    // With the default separator, the first group's first item is numbered 1-1.
    const auto firstNo = [&] { return std::string(groupItems(documentGroups(doc())[0])[0]["no"].str()); };
    ASSERT_EQ(firstNo(), "1-1");
    ASSERT_NE(open(), nullptr);
    // Applying with the separator untouched must neither renumber the items nor store a different
    // separator.
    dialog->submit();
    EXPECT_EQ(firstNo(), "1-1");
    EXPECT_TRUE(doc()["numbering_separator"].isNull() || doc()["numbering_separator"].hasText("-"));

    ASSERT_NE(open(), nullptr);
    // The second separator button is the dot, which turns 1-1 into 1.1.
    dialog->separatorChoice()->findChildren<QRadioButton*>()[1]->click();
    const std::size_t stepsBefore = documents.state().undoSteps;
    dialog->submit();
    EXPECT_EQ(firstNo(), "1.1");
    EXPECT_EQ(text(doc()["numbering_separator"]), R"(".")");
    // The patch and the renumbering are one step.
    EXPECT_EQ(documents.state().undoSteps, stepsBefore + 1);
}

TEST_F(DocumentInfoDialogTest, IssueTrackersOfferNoSeparatorAndCancellingWritesNothing) {
    load(kTracker);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(dialog->separatorChoice(), nullptr);
    retype(dialog->titleBox(), QStringLiteral("捨てる"));
    const Value before = doc();
    // Escape cancels the dialog: the retyped title is discarded and the document stays clean.
    QTest::keyClick(dialog->titleBox(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(same(doc(), before));
    EXPECT_FALSE(documents.state().dirty());
}

class LabelSettingsDialogTest : public DialogFixture {
protected:
    LabelSettingsDialog* open() {
        ui.openDialog({DialogKind::Labels});
        dialog.reset(LabelSettingsDialog::create(window.get(), documents, ui));
        if (dialog) dialog->show();
        return dialog.get();
    }
    const Value& doc() const { return documents.state().document(); }
    // Finds a row by field key; a key that is not there yields 0, the first row.
    std::size_t rowOf(std::string_view key) const {
        for (std::size_t r = 0; r < dialog->rows().size(); ++r)
            if (dialog->rows()[r].key == key) return r;
        return 0;
    }
    std::unique_ptr<LabelSettingsDialog> dialog;
};

TEST_F(LabelSettingsDialogTest, OnlyRealOverridesAreStoredAndUnknownKeysGo) {
    load(R"({"template_id": "issue_tracker_simple", "groups": [],
             "label_overrides": {"item_fields": {"title": "件名", "gone": "消える"}}})");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(dialog->rows().front().key, "no");
    EXPECT_EQ(dialog->input(rowOf("title"))->text(), QStringLiteral("件名"));
    EXPECT_EQ(dialog->input(rowOf("requester"))->placeholderText(), QStringLiteral("起票者"));
    // The template's own label, blank text and padded text cover three rules: a label equal to the
    // default is not stored, spaces only are not stored, and the rest is trimmed; the unknown key
    // gone is dropped on apply.
    retype(dialog->input(rowOf("requester")), QStringLiteral("起票者"));   // the template's own
    retype(dialog->input(rowOf("assignee")), QStringLiteral("   "));       // spaces only
    retype(dialog->input(rowOf("due_date")), QStringLiteral(" 期限 "));
    dialog->submit();
    EXPECT_TRUE(closed());
    EXPECT_EQ(text(doc()["label_overrides"]), R"({"item_fields":{"due_date":"期限","title":"件名"}})");
    // itemFieldLabel reads the stored override back.
    EXPECT_EQ(itemFieldLabel(doc(), *documents.state().templ(), "due_date"), "期限");
}

TEST_F(LabelSettingsDialogTest, ResetAndClearAllEmptyTheRowsAndNoOverrideRemovesTheKey) {
    load(R"({"template_id": "issue_tracker_simple", "groups": [],
             "label_overrides": {"item_fields": {"title": "件名", "requester": "依頼元"}}})");
    ASSERT_NE(open(), nullptr);
    // Reset empties only its own row, so requester keeps its override until clear all empties
    // every row; with no overrides left, label_overrides is removed rather than kept as an empty
    // object.
    dialog->resetButton(rowOf("title"))->click();
    EXPECT_EQ(dialog->input(rowOf("title"))->text(), QString());
    EXPECT_EQ(dialog->input(rowOf("requester"))->text(), QStringLiteral("依頼元"));
    dialog->clearAllButton()->click();
    EXPECT_EQ(dialog->input(rowOf("requester"))->text(), QString());
    dialog->submit();
    EXPECT_FALSE(doc().has("label_overrides"));
}

// ---- issue information and revision history ----------------------------------------------------

constexpr const char* kWithHistory = R"({"template_id": "basic_design", "groups": [], "revision_history": [
  {"version": "1.0", "date": "2026-03-01", "description": "初版", "author": "山田"},
  {"version": "1.1", "date": "2026-03-20", "description": "追記", "author": "佐藤"}]})";

// Joins each revision's version with a trailing semicolon, so an empty history gives an empty
// string.
std::string versions(const Value& document) {
    std::string out;
    for (const RevisionEntry& e : readRevisionHistory(document).entries) out += e.version + ";";
    return out;
}

TEST_F(DocumentInfoDialogTest, RevisionTableAddsRemovesAndMovesRowsAndApplyIsOneUndoableStep) {
    load(kWithHistory);
    const Value before = doc();
    ASSERT_NE(open(), nullptr);
    RevisionHistoryEditor* editor = dialog->revisionEditor();
    QTableWidget* table = editor->table();
    // Rows follow the stored history in order, with column 2 holding the description.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("追記"));
    // Nothing chosen yet: only adding makes sense.
    EXPECT_FALSE(editor->removeButton()->isEnabled());
    // Tab leaves the table for its buttons instead of walking its cells.
    QApplication::setActiveWindow(window.get());
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->addButton());

    // With row 0 current, Up is disabled at the top; after the move, Down is disabled at the
    // bottom.
    table->setCurrentCell(0, 0);
    EXPECT_FALSE(editor->upButton()->isEnabled());
    editor->downButton()->click();  // 1.1, 1.0
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_FALSE(editor->downButton()->isEnabled());
    editor->addButton()->click();  // below the current row, with the keyboard in its first cell
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->currentRow(), 2);
    // Typing starts the cell's editor with the first key; the rest goes to the editor.
    QTest::keyClick(table, Qt::Key_2);
    auto* cellEditor = table->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    QTest::keyClicks(cellEditor, ".0");
    QTest::keyClick(cellEditor, Qt::Key_Return);
    // Making row 0 current selects 1.1 as the row that Remove takes out.
    table->setCurrentCell(0, 0);
    EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("2.0"));
    editor->removeButton()->click();  // 1.0, 2.0
    // The editor's entries are wrapped in a one-key object so that versions() can read them like a
    // document.
    EXPECT_EQ(versions(Value::object({{Value("revision_history"), *revisionHistoryValue(editor->entries())}})), "1.0;2.0;");
    // Cancelling would have written nothing: the table works on the dialog's copy.
    EXPECT_EQ(versions(doc()), "1.0;1.1;");

    dialog->submit();
    EXPECT_TRUE(closed());
    EXPECT_EQ(versions(doc()), "1.0;2.0;");
    // The added row gets empty strings for the fields it was not given, and all four keys are
    // written.
    EXPECT_EQ(text(doc()["revision_history"][1]), R"({"author":"","date":"","description":"","version":"2.0"})");
    // One undo returns the whole document, history included, to its state before apply.
    documents.undo();
    EXPECT_EQ(text(doc()), text(before));
}

TEST_F(DocumentInfoDialogTest, RemovingEveryRevisionRemovesTheKeyAndAnUnreadHistoryStaysUntouched) {
    load(kWithHistory);
    ASSERT_NE(open(), nullptr);
    QTableWidget* table = dialog->revisionEditor()->table();
    // Removing row 0 twice empties the two-row table.
    for (int k = 0; k < 2; ++k) {
        table->setCurrentCell(0, 0);
        dialog->revisionEditor()->removeButton()->click();
    }
    EXPECT_EQ(table->rowCount(), 0);
    dialog->submit();
    EXPECT_FALSE(doc().has("revision_history"));

    // A history this editor cannot read is not replaced by an empty one unless the table is edited.
    load(R"({"template_id": "basic_design", "groups": [], "revision_history": "第1版 2026-03-01"})");
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(dialog->revisionEditor()->table()->rowCount(), 0);
    dialog->submit();
    EXPECT_EQ(text(doc()["revision_history"]), R"("第1版 2026-03-01")");
}

TEST_F(DocumentInfoDialogTest, IssueFieldsAndWordOptionsAreStoredInDocMetaOnlyWhenChanged) {
    struct Case {
        const char* document;
        bool cover;  // the template's default
    } cases[] = {{kBasic, true}, {kTracker, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        load(c.document);
        ASSERT_NE(open(), nullptr);
        // Both templates offer five issue fields.
        ASSERT_EQ(dialog->issueFields().size(), 5u);
        EXPECT_EQ(dialog->issueFields()[0]->caption(), QStringLiteral("文書番号"));
        EXPECT_EQ(dialog->coverBox()->isChecked(), c.cover);
        EXPECT_FALSE(dialog->figureListBox()->isChecked());
        EXPECT_EQ(dialog->lookChoice()->value(), QStringLiteral("標準"));
        dialog->submit();
        // Untouched, the options keep following the template's default.
        for (const char* key : {"表紙", "図表目次", "体裁", "文書番号"}) EXPECT_FALSE(doc()["doc_meta"].has(key)) << key;

        ASSERT_NE(open(), nullptr);
        // The first issue field is 文書番号, and the second look button is 書式重視.
        typeText(dialog->issueFields()[0]->control(), QStringLiteral("QD-001"));
        dialog->coverBox()->click();
        dialog->figureListBox()->click();
        dialog->lookChoice()->findChildren<QRadioButton*>().at(1)->click();
        dialog->submit();
        const Value& meta = doc()["doc_meta"];
        EXPECT_EQ(meta["文書番号"].str(), "QD-001");
        EXPECT_EQ(meta["表紙"].str(), c.cover ? "付けない" : "付ける");
        EXPECT_EQ(meta["図表目次"].str(), "付ける");
        EXPECT_EQ(meta["体裁"].str(), "書式重視");
        // readDocumentIssue reads the stored options back: cover becomes the opposite of the
        // template default, and formal follows the 書式重視 choice.
        const DocumentIssue issue = readDocumentIssue(doc(), *documents.state().templ());
        EXPECT_EQ(issue.cover, !c.cover);
        EXPECT_TRUE(issue.formal);
    }
}

TEST_F(DocumentInfoDialogTest, AtNineHundredBySixHundredTheDialogScrollsToItsLastControl) {
    // The window is shrunk before the dialog is made, and processEvents lets the layout settle so
    // that the geometry checks read final sizes.
    window->resize(900, 600);
    load(kWithHistory);
    ASSERT_NE(open(), nullptr);
    QApplication::processEvents();
    auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("modalScroll"));
    ASSERT_NE(scroll, nullptr);
    // The dialog must fit within the 600-pixel window height, leaving the rest to its scroll area.
    EXPECT_LE(dialog->frameGeometry().height(), 600);
    QWidget* last = dialog->revisionEditor()->downButton();
    // The revision editor's Down button is treated as the last control; after scrolling to it, it
    // must lie wholly inside the viewport.
    scroll->ensureWidgetVisible(last);
    QApplication::processEvents();
    const QRect inViewport(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << inViewport.x() << "," << inViewport.y();
    // Nothing wider than the viewport: the table and its buttons are never cut at the right.
    const QRect table(dialog->revisionEditor()->mapTo(scroll->viewport(), QPoint(0, 0)), dialog->revisionEditor()->size());
    EXPECT_LE(table.right(), scroll->viewport()->rect().right());
}

}  // namespace
