// The compare view in the window: the open project against its saved version or another file, the
// changes listed by document with the changed words marked, a click opening the record, Escape and
// 閉じる returning to editing; every change of a long list reachable by scrolling and the keyboard.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/load/load_document.h"
#include "shell/views/header_bar.h"
#include "trace/compare_view.h"
#include "trace/trace_view_parts.h"
#include "trace_fixture.h"

namespace quild::trace::testing {
namespace {

using shell::views::HeaderAction;

const std::string kRequirements = documentText("requirements_doc", {{"r1", "ログイン機能"}, {"r2", "帳票出力"}});
const std::string kBasic = documentText("basic_design", {{"b1", "認証方式", {"r1"}}});

class Compare : public ::testing::Test {
protected:
    void SetUp() override { ui.loadProject(projectText({{"requirements", kRequirements}, {"basic_design", kBasic}})); }

    // The requirements replaced by these records, as an edit in the editor would leave them.
    void editRequirements(const std::vector<Rec>& records) {
        auto parsed = json::parse(documentText("requirements_doc", records));
        ASSERT_TRUE(parsed.ok());
        ui.documents.updateSlotDocument(SlotKey::Requirements, loadDocument(parsed.value()).value().document);
        ui.settle();
    }
    CompareView* view() const { return dynamic_cast<CompareView*>(ui.root->body()); }
    void open() {
        ui.click(HeaderAction::Compare);
        ASSERT_NE(view(), nullptr);
    }
    std::vector<QPushButton*> recordButtons() const { return view()->shownRecords(); }
    QScrollBar* scrollBar() const {
        return static_cast<QAbstractScrollArea*>(view()->list()->parentWidget())->verticalScrollBar();
    }
    QString focusedText() const {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        return focused ? focused->text() : QString();
    }
    QPushButton* recordButton(const QString& text) const {
        for (QPushButton* b : recordButtons())
            if (b->text() == text) return b;
        return nullptr;
    }

    TraceUnderTest ui;
};

TEST_F(Compare, ListsTheChangesAgainstTheSavedFileWithTheChangedWordsMarked) {
    editRequirements({{"r1", "ログイン機能の改善"}, {"r2", "帳票出力"}, {"r3", "通知"}});
    open();
    EXPECT_EQ(ui.documents.state().hasProject(), true);
    EXPECT_NE(view()->summary()->text().indexOf(QStringLiteral("追加 1・削除 0・変更 1")), -1) << view()->summary()->text().toStdString();
    EXPECT_NE(recordButton(QStringLiteral("+ 1-3  通知")), nullptr);
    EXPECT_NE(recordButton(QStringLiteral("~ 1-1  ログイン機能の改善")), nullptr);
    // Old and new side by side; only the words added are marked.
    const auto olds = view()->list()->findChildren<QLabel*>(QStringLiteral("compareOld"));
    const auto news = view()->list()->findChildren<QLabel*>(QStringLiteral("compareNew"));
    ASSERT_EQ(olds.size(), 1);
    ASSERT_EQ(news.size(), 1);
    EXPECT_EQ(olds[0]->text(), QStringLiteral("ログイン機能"));
    EXPECT_NE(news[0]->text().indexOf(QStringLiteral("\">の改善</span>")), -1) << news[0]->text().toStdString();
    // The unchanged document is not listed; the basic design's heading does not appear.
    for (QLabel* heading : view()->list()->findChildren<QLabel*>(QStringLiteral("compareDocument")))
        EXPECT_EQ(heading->text(), QStringLiteral("要件定義"));
}

TEST_F(Compare, AClickOpensTheRecordAndClosesTheView) {
    editRequirements({{"r2", "帳票出力"}, {"r1", "ログイン機能（改）"}});
    open();
    QPushButton* changed = recordButton(QStringLiteral("~ 1-2  ログイン機能（改）"));
    ASSERT_NE(changed, nullptr);
    changed->click();
    ui.settle();
    EXPECT_EQ(view(), nullptr);
    EXPECT_FALSE(ui.ui.state().compareViewOpen);
    EXPECT_EQ(ui.documents.state().activeSlot(), SlotKey::Requirements);
    EXPECT_EQ(ui.documents.state().selection, Address::item(0, std::nullopt, 1));
}

TEST_F(Compare, EscapeAndCloseReturnToEditing) {
    open();
    EXPECT_NE(view()->summary()->text().indexOf(QStringLiteral("違いはありません")), -1);
    QTest::keyClick(view(), Qt::Key_Escape);
    ui.settle();
    EXPECT_EQ(view(), nullptr);
    open();
    view()->head()->closeButton()->click();
    ui.settle();
    EXPECT_EQ(view(), nullptr);
}

TEST_F(Compare, AnotherFileIsChosenInTheFileDialog) {
    ui.dir.put("other.mlproj", projectText({{"requirements", documentText("requirements_doc", {{"r1", "ログイン"}})}}));
    open();
    ui.native.openAnswers.push_back(ui.dir / "other.mlproj");
    view()->head()->tab(1)->click();
    ui.settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(ui.ui.state().compareWith, ui.dir / "other.mlproj");
    EXPECT_NE(view()->summary()->text().indexOf(QStringLiteral("「other.mlproj」")), -1);
    EXPECT_NE(recordButton(QStringLiteral("+ 1-2  帳票出力")), nullptr);
    EXPECT_NE(recordButton(QStringLiteral("~ 1-1  ログイン機能")), nullptr);

    // A cancelled dialog keeps the comparison; the saved file is one click away.
    ui.native.openAnswers.push_back(std::nullopt);
    view()->head()->tab(1)->click();
    ui.settle();
    EXPECT_EQ(ui.ui.state().compareWith, ui.dir / "other.mlproj");
    view()->head()->tab(0)->click();
    ui.settle();
    EXPECT_EQ(ui.ui.state().compareWith, std::nullopt);
    EXPECT_TRUE(recordButtons().empty());
}

TEST_F(Compare, EveryChangeOfALongCategoryIsListedAndTheLastOneOpens) {
    std::vector<Rec> records = {{"r1", "ログイン機能"}, {"r2", "帳票出力"}};
    for (int i = 1; i <= 250; ++i) records.push_back({"n" + std::to_string(i), "新規 " + std::to_string(i)});
    editRequirements(records);
    open();
    EXPECT_NE(view()->summary()->text().indexOf(QStringLiteral("追加 250・")), -1) << view()->summary()->text().toStdString();
    for (QLabel* line : view()->list()->findChildren<QLabel*>())
        EXPECT_FALSE(line->text().startsWith(QStringLiteral("ほか"))) << line->text().toStdString();
    // Only the rows in view have buttons.
    EXPECT_LT(view()->recordWidgets(), 60u);

    // Scrolled to the end, the last change is there and opens its record.
    scrollBar()->setValue(scrollBar()->maximum());
    ui.settle();
    ASSERT_FALSE(recordButtons().empty());
    QPushButton* last = recordButtons().back();
    EXPECT_EQ(last->text(), QStringLiteral("+ 1-252  新規 250"));
    EXPECT_EQ(view()->revealRecord(0, CompareView::Category::Added, 249), last);
    EXPECT_EQ(view()->revealRecord(0, CompareView::Category::Added, 250), nullptr);
    last->click();
    ui.settle();
    EXPECT_EQ(view(), nullptr);
    EXPECT_EQ(ui.documents.state().selection, Address::item(0, std::nullopt, 251));
}

TEST_F(Compare, TheKeyboardWalksTheRecordsAndOpensOne) {
    // Many added records, a removed one, and a changed one with its fields below it.
    std::vector<Rec> records = {{"r1", "ログイン機能（改）"}};
    for (int i = 1; i <= 40; ++i) records.push_back({"n" + std::to_string(i), "新規 " + std::to_string(i)});
    editRequirements(records);
    open();
    QPushButton* first = view()->revealRecord(0, CompareView::Category::Added, 0);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    // Down walks the added records out of the view and on to the removed one; Up comes back.
    for (int i = 0; i < 40; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focusedText(), QStringLiteral("− 1-2  帳票出力"));
    // The removed record is read, not opened.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ui.settle();
    ASSERT_NE(view(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(focusedText(), QStringLiteral("+ 1-41  新規 40"));
    // Tab walks on over the removed record to the changed one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedText(), QStringLiteral("~ 1-1  ログイン機能（改）"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ui.settle();
    EXPECT_EQ(view(), nullptr);
    EXPECT_EQ(ui.documents.state().selection, Address::item(0, std::nullopt, 0));
}

TEST_F(Compare, AFileThatCannotBeComparedSaysWhy) {
    ui.dir.put("broken.mlproj", "{ not json");
    ui.dir.put("single.mld", kRequirements);
    const struct {
        std::string file;
        QString message;
    } cases[] = {
        {"broken.mlproj", QStringLiteral("ファイルを開けませんでした")},
        {"single.mld", QStringLiteral("文書とプロジェクトは比較できません")},
        {"missing.mlproj", QStringLiteral("ファイルを開けませんでした")},
    };
    open();
    for (const auto& c : cases) {
        ui.native.openAnswers.push_back(ui.dir / c.file);
        view()->head()->tab(1)->click();
        ui.settle();
        EXPECT_NE(view()->summary()->text().indexOf(c.message), -1) << c.file << " " << view()->summary()->text().toStdString();
        EXPECT_TRUE(recordButtons().empty()) << c.file;
    }
    EXPECT_TRUE(ui.documents.state().hasProject());
}

}  // namespace
}  // namespace quild::trace::testing
