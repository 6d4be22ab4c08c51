// The add and duplicate dialogs: what they offer, what a choice puts into the project, the
// questions before a taken slot is replaced, and the import through the file lifecycle.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "project_fixture.h"

namespace quild::trace::testing {
namespace {

// The second item has an empty title and review. The duplicate tests use both items to check that
// copies keep empty names and drop content.
const std::string kRequirements = slotEntry("requirements", "requirements_doc",
                                            R"([{"title": "打刻", "review": "OK", "content": "本文"},
                                                {"title": "", "review": ""}])");
const std::string kBasic = slotEntry("basic_design", "basic_design", R"([{"item_name": "画面", "review": "NG"}])");
const std::string kDetail = slotEntry("detail_design", "detail_design", "[]");
const std::string kIssues = slotEntry("issue_tracker", "issue_tracker_simple", R"([{"title": "課題"}])");

QStringList texts(const std::vector<QPushButton*>& buttons) {
    QStringList out;
    for (QPushButton* b : buttons) out << b->text();
    return out;
}

QStringList labelTexts(QWidget* dialog) {
    QStringList out;
    for (QLabel* l : dialog->findChildren<QLabel*>()) out << l->text();
    return out;
}

// With only basic design loaded, the three missing slots are offered in this order, so button 2 is
// the issue tracker.
TEST(AddDocumentDialog, OffersTheMissingSlotsAndAddsAnEmptyDocumentThatBecomesActive) {
    ProjectUnderTest ui;
    ui.loadProject(kBasic);
    ui.click(ui.tabs().addButton());
    auto* dialog = ui.dialog<AddDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texts(dialog->slotButtons()),
              (QStringList{QStringLiteral("要件定義"), QStringLiteral("詳細設計"), QStringLiteral("課題管理表")}));
    EXPECT_EQ(dialog->importButton()->text(), QStringLiteral("既存JSONを取り込んで追加…"));
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("空のテンプレートから追加")));

    // The new document uses the slot's template, becomes active, marks the project dirty and
    // closes the dialog.
    ui.click(dialog->slotButtons()[2]);
    EXPECT_EQ(ui.activeSlot(), SlotKey::IssueTracker);
    EXPECT_EQ(ui.slotDocument(SlotKey::IssueTracker)["template_id"].str(), "issue_tracker_simple");
    EXPECT_TRUE(ui.documents.state().dirty());
    EXPECT_FALSE(ui.ui.state().dialog);
    EXPECT_TRUE(ui.tabs().tab(SlotKey::IssueTracker)->isVisible());
}

// With every slot filled, no slot buttons and no "from an empty template" caption appear; only the
// import stays.
TEST(AddDocumentDialog, WithAllFourSlotsFilledOffersOnlyTheImport) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic + "," + kDetail + "," + kIssues);
    ui.click(ui.tabs().addButton());
    auto* dialog = ui.dialog<AddDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->slotButtons().empty());
    const QStringList labels = labelTexts(dialog);
    EXPECT_TRUE(labels.contains(QStringLiteral("要件定義・基本設計・詳細設計・課題管理表のすべてが揃っています。")));
    EXPECT_FALSE(labels.contains(QStringLiteral("空のテンプレートから追加")));
    EXPECT_TRUE(dialog->importButton()->isVisible());
}

// The requirements entry names a template the program cannot read, so the slot is kept unread, and
// its button carries the overwrite mark.
TEST(AddDocumentDialog, ASlotKeptUnreadAsksBeforeAnEmptyDocumentTakesIt) {
    ProjectUnderTest ui;
    ui.loadProject(kBasic + R"(, "requirements": {"template_id": "vendor_addon", "groups": []})");
    ASSERT_TRUE(ui.documents.state().keptSlots().has("requirements"));
    ui.click(ui.tabs().addButton());
    auto* dialog = ui.dialog<AddDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(texts(dialog->slotButtons()).front(), QStringLiteral("要件定義（上書き）"));

    const json::Value before = ui.project();
    // yesNoAnswers scripts the answers to native questions in order. A refusal leaves the project
    // unchanged and the same dialog open.
    ui.native.yesNoAnswers = {false};
    ui.click(dialog->slotButtons().front());
    ASSERT_EQ(ui.native.questions.size(), 1u);
    EXPECT_EQ(ui.native.questions[0],
              "「要件定義」はプロジェクトファイルにありますが読み込めませんでした。空の文書で置き換えますか？");
    EXPECT_TRUE(same(ui.project(), before));
    EXPECT_EQ(ui.dialog<AddDocumentDialog>(), dialog);

    // Accepting replaces the kept slot with an empty document, which becomes active, and the slot
    // is no longer kept.
    ui.native.yesNoAnswers = {true};
    ui.click(dialog->slotButtons().front());
    EXPECT_EQ(ui.activeSlot(), SlotKey::Requirements);
    EXPECT_FALSE(ui.documents.state().keptSlots().has("requirements"));
}

TEST(AddDocumentDialog, ImportTellsItsWarningsOrFailureAndClosesInEveryCase) {
    ProjectUnderTest ui;
    ui.loadProject(kBasic);
    // A document of a template without a slot: not added, the warning is told.
    ui.dir.put("procedure.mld", documentText("work_procedure", "[]"));
    ui.native.openAnswers = {ui.dir / "procedure.mld"};
    ui.click(ui.tabs().addButton());
    ui.click(ui.dialog<AddDocumentDialog>()->importButton());
    ASSERT_EQ(ui.native.messages.size(), 1u);
    EXPECT_NE(ui.native.messages[0].find("\"work_procedure\" はプロジェクトのスロット"), std::string::npos);
    EXPECT_FALSE(ui.ui.state().dialog);

    // Reading fails: the import's own message.
    ui.native.openAnswers = {ui.dir / "missing.mld"};
    ui.click(ui.tabs().addButton());
    ui.click(ui.dialog<AddDocumentDialog>()->importButton());
    ASSERT_EQ(ui.native.messages.size(), 2u);
    EXPECT_EQ(ui.native.messages[1].rfind("読み込みに失敗しました（", 0), 0u);
    EXPECT_FALSE(ui.ui.state().dialog);

    // A design document over the filled slot: asked, then added and active.
    ui.dir.put("basic.mld", documentText("basic_design", R"([{"major_category": "新", "items": []}])"));
    ui.native.openAnswers = {ui.dir / "basic.mld"};
    ui.native.yesNoAnswers = {true};
    ui.click(ui.tabs().addButton());
    ui.click(ui.dialog<AddDocumentDialog>()->importButton());
    EXPECT_EQ(ui.native.messages.size(), 2u);
    EXPECT_EQ(ui.slotDocument(SlotKey::BasicDesign)["groups"][0]["major_category"].str(), "新");
    EXPECT_FALSE(ui.ui.state().dialog);
    EXPECT_TRUE(ui.native.allAnswersTaken());
}

// Adding a document, empty or imported, is one step that the header's undo takes back: the slot is
// as it was and the tabs follow.
TEST(AddDocumentDialog, UndoOfAnAddedOrImportedDocumentGivesTheSlotBack) {
    ProjectUnderTest ui;
    ui.loadProject(kBasic);
    QToolButton* undo = ui.button(shell::views::HeaderAction::Undo);
    ASSERT_FALSE(undo->isEnabled());

    ui.click(ui.tabs().addButton());
    ui.click(ui.dialog<AddDocumentDialog>()->slotButtons()[0]);
    ASSERT_EQ(ui.activeSlot(), SlotKey::Requirements);
    EXPECT_EQ(ui.documents.state().undoSteps, 1u);
    // Undoing the add empties the slot again, hands activity back to basic design, hides its tab
    // and clears dirty.
    ui.click(undo);
    EXPECT_TRUE(ui.slotDocument(SlotKey::Requirements).isNull());
    EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    EXPECT_FALSE(ui.tabs().tab(SlotKey::Requirements)->isVisible());
    EXPECT_FALSE(ui.documents.state().dirty());

    // Snapshot of basic design to compare with after the import is undone.
    const json::Value basic = ui.slotDocument(SlotKey::BasicDesign);
    ui.dir.put("basic.mld", documentText("basic_design", R"([{"major_category": "新", "items": []}])"));
    ui.native.openAnswers = {ui.dir / "basic.mld"};
    ui.native.yesNoAnswers = {true};
    ui.click(ui.tabs().addButton());
    ui.click(ui.dialog<AddDocumentDialog>()->importButton());
    ASSERT_EQ(ui.slotDocument(SlotKey::BasicDesign)["groups"][0]["major_category"].str(), "新");
    // The import, question included, is recorded as a single undo step.
    EXPECT_EQ(ui.documents.state().undoSteps, 1u);
    ui.click(undo);
    EXPECT_TRUE(same(ui.slotDocument(SlotKey::BasicDesign), basic));
    EXPECT_FALSE(ui.documents.state().dirty());
    EXPECT_TRUE(ui.native.allAnswersTaken());
}

// From requirements, both design slots are offered with the link mark, and basic design also has
// the overwrite mark because it is taken. From basic design, requirements gets no link mark.
TEST(DuplicateDocumentDialog, OffersTheOtherDesignSlotsWithOverwriteAndLinkMarks) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic + "," + kIssues);
    ui.click(ui.tabs().duplicateButton());
    auto* dialog = ui.dialog<DuplicateDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texts(dialog->targetButtons()),
              (QStringList{QStringLiteral("基本設計（上書き）（リンク付与）"), QStringLiteral("詳細設計（リンク付与）")}));
    // Section captions are shown upper-cased, so the expected text is upper-cased the same way.
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("「要件定義」の骨子を複製 → 作成先を選択").toUpper()));

    ui.ui.closeDialog();
    ui.click(ui.tabs().tab(SlotKey::BasicDesign));
    ui.click(ui.tabs().duplicateButton());
    EXPECT_EQ(texts(ui.dialog<DuplicateDocumentDialog>()->targetButtons()),
              (QStringList{QStringLiteral("要件定義（上書き）"), QStringLiteral("詳細設計（リンク付与）")}));

    // From the issue tracker there is nothing to copy.
    ui.ui.closeDialog();
    ui.click(ui.tabs().tab(SlotKey::IssueTracker));
    // The dialog is opened by request here rather than through the duplicate button.
    ui.ui.openDialog({DialogKind::ProjectDupDoc});
    ui.settle();
    ASSERT_NE(ui.dialog<DuplicateDocumentDialog>(), nullptr);
    EXPECT_TRUE(ui.dialog<DuplicateDocumentDialog>()->targetButtons().empty());
    EXPECT_TRUE(labelTexts(ui.dialog<DuplicateDocumentDialog>())
                    .contains(QStringLiteral("複製元が設計書系（要件/基本/詳細）ではないため複製できません。")));
}

TEST(DuplicateDocumentDialog, CopyOverATakenSlotAsksFirstAndADeclineChangesNothing) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic);
    ui.click(ui.tabs().duplicateButton());
    auto* dialog = ui.dialog<DuplicateDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    const json::Value before = ui.project();

    ui.native.yesNoAnswers = {false};
    // targetButtons()[0] is basic design, which is taken, so the user is asked; a refusal keeps
    // everything, the dialog included.
    ui.click(dialog->targetButtons()[0]);
    ASSERT_EQ(ui.native.questions.size(), 1u);
    EXPECT_EQ(ui.native.questions[0], "「基本設計」は既にあります。複製で上書きしますか？");
    EXPECT_TRUE(same(ui.project(), before));
    EXPECT_FALSE(ui.documents.state().dirty());
    EXPECT_EQ(ui.activeSlot(), SlotKey::Requirements);
    EXPECT_EQ(ui.dialog<DuplicateDocumentDialog>(), dialog);

    ui.native.yesNoAnswers = {true};
    ui.click(dialog->targetButtons()[0]);
    EXPECT_FALSE(ui.ui.state().dialog);
    EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    EXPECT_TRUE(ui.documents.state().dirty());
    const json::Value& source = ui.slotDocument(SlotKey::Requirements)["groups"][0]["items"];
    const json::Value& copied = ui.slotDocument(SlotKey::BasicDesign)["groups"][0]["items"];
    ASSERT_EQ(copied.size(), 2u);
    // The skeleton copy turns each title into an item_name, keeps empty names empty and leaves
    // content empty.
    EXPECT_EQ(copied[0]["item_name"].str(), "打刻");
    EXPECT_EQ(copied[1]["item_name"].str(), "");
    EXPECT_EQ(copied[0]["content"].str(), "");
    // Each copied item links to the rid of its source and gets a new rid of its own.
    EXPECT_EQ(copied[0]["links"][0].str(), source[0]["rid"].str());
    EXPECT_NE(copied[0]["rid"].str(), source[0]["rid"].str());
}

TEST(DuplicateDocumentDialog, CopyIntoAnEmptySlotAsksNothing) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements);
    ui.click(ui.tabs().duplicateButton());
    // Button 1 is detail design, which is empty, so nothing is asked and the copy's two items land
    // there.
    ui.click(ui.dialog<DuplicateDocumentDialog>()->targetButtons()[1]);
    EXPECT_TRUE(ui.native.questions.empty());
    EXPECT_EQ(ui.activeSlot(), SlotKey::DetailDesign);
    EXPECT_EQ(ui.slotDocument(SlotKey::DetailDesign)["groups"][0]["items"].size(), 2u);
    EXPECT_TRUE(ui.tabs().tab(SlotKey::DetailDesign)->isActive());
}

TEST(DuplicateDocumentDialog, UndoOfASkeletonCopyRestoresTheSlotAsItWas) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic);
    // Selecting item 1 first lets the undo be checked for restoring the selection as well.
    ui.documents.select(Address::item(0, std::nullopt, 1));
    const json::Value basic = ui.slotDocument(SlotKey::BasicDesign);
    ui.click(ui.tabs().duplicateButton());
    ui.native.yesNoAnswers = {true};
    ui.click(ui.dialog<DuplicateDocumentDialog>()->targetButtons()[0]);
    ASSERT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    ASSERT_FALSE(same(ui.slotDocument(SlotKey::BasicDesign), basic));
    EXPECT_EQ(ui.documents.state().undoSteps, 1u);

    ui.click(ui.button(shell::views::HeaderAction::Undo));
    EXPECT_TRUE(same(ui.slotDocument(SlotKey::BasicDesign), basic));
    EXPECT_EQ(ui.activeSlot(), SlotKey::Requirements);
    // Undo also restores the active document and the selection that were current before the copy.
    EXPECT_EQ(ui.selection(), Selection(Address::item(0, std::nullopt, 1)));
    EXPECT_TRUE(ui.tabs().tab(SlotKey::Requirements)->isActive());
    EXPECT_FALSE(ui.documents.state().dirty());
}

// The hint wraps to one more line once a scroll bar narrows it: the frame keeps room for that, so
// the bar never comes on over a dialog that fits the window.
TEST(DuplicateDocumentDialog, ItsWrappedHintFitsWithoutAScrollBar) {
    ProjectUnderTest ui;
    ui.loadProject(kRequirements + "," + kBasic + "," + kDetail);
    ui.click(ui.tabs().tab(SlotKey::BasicDesign));
    ui.click(ui.tabs().duplicateButton());
    auto* dialog = ui.dialog<DuplicateDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog's scroll area is found by its object name.
    auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("modalScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // The content fits in the viewport, so no scroll bar is needed.
    EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height());
}

}  // namespace
}  // namespace quild::trace::testing

namespace quild::trace::testing {
namespace {

TEST(AddDocumentDialog, ExcelOrCsvImportMakesTheSlotsDocumentAndTellsWhatItLeftOut) {
    ProjectUnderTest ui;
    ui.loadProject(kBasic);
    ui.click(ui.tabs().addButton());
    auto* dialog = ui.dialog<AddDocumentDialog>();
    ASSERT_NE(dialog, nullptr);
    // Sheet import offers the same three missing slots as the empty-document buttons.
    EXPECT_EQ(texts(dialog->sheetButtons()),
              (QStringList{QStringLiteral("要件定義"), QStringLiteral("詳細設計"), QStringLiteral("課題管理表")}));
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("EXCELから取り込み…")));  // section captions are upper case

    // A sheet without a header row: told, nothing added, the dialog closes.
    ui.dir.put("memo.csv", "名前,値\nA,1\n");
    ui.native.openAnswers = {ui.dir / "memo.csv"};
    ui.click(dialog->sheetButtons()[0]);
    ASSERT_EQ(ui.native.messages.size(), 1u);
    EXPECT_EQ(ui.native.messages[0].rfind("取り込みに失敗しました: 見出しの行が見つかりません。", 0), 0u);
    EXPECT_TRUE(ui.slotDocument(SlotKey::Requirements).isNull());
    EXPECT_FALSE(ui.ui.state().dialog);

    // A requirements list: the document of the slot's template, active, its skipped column told.
    ui.dir.put("要件一覧.csv", "大分類,要件名,担当\n機能,ログイン,山田\n機能,ログアウト,\n性能,応答,\n");
    ui.native.openAnswers = {ui.dir / "要件一覧.csv"};
    ui.click(ui.tabs().addButton());
    ui.click(ui.dialog<AddDocumentDialog>()->sheetButtons()[0]);
    ASSERT_EQ(ui.native.messages.size(), 2u);
    EXPECT_EQ(ui.native.messages[1], "取り込まなかった列: 担当");
    EXPECT_EQ(ui.activeSlot(), SlotKey::Requirements);
    const json::Value doc = ui.slotDocument(SlotKey::Requirements);
    EXPECT_EQ(doc["template_id"].str(), "requirements_doc");
    ASSERT_EQ(documentGroups(doc).size(), 2u);
    EXPECT_EQ(groupItems(documentGroups(doc)[0])[1]["title"].str(), "ログアウト");
    // The first item of the second group is numbered 2-1.
    EXPECT_EQ(groupItems(documentGroups(doc)[1])[0]["no"].str(), "2-1");
    EXPECT_TRUE(ui.documents.state().dirty());
    EXPECT_FALSE(ui.ui.state().dialog);

    // Cancelling the file dialog changes nothing and keeps the dialog.
    ui.native.openAnswers = {std::nullopt};
    ui.click(ui.tabs().addButton());
    dialog = ui.dialog<AddDocumentDialog>();
    const json::Value before = ui.project();
    ui.click(dialog->sheetButtons()[0]);
    EXPECT_TRUE(same(ui.project(), before));
    EXPECT_EQ(ui.dialog<AddDocumentDialog>(), dialog);
}

}  // namespace
}  // namespace quild::trace::testing
