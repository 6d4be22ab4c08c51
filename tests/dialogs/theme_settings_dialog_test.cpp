/*
 * Opens the theme settings dialog over a fake preference storage and checks its four rows of
 * segmented buttons and its frame. It also checks that pressing a button writes the matching
 * preference at once, and that the checked buttons follow the store. open() builds fresh storage
 * from the given stored map, an AppearanceStore reading it, and the dialog with a callback that
 * counts closes.
 */
#include "dialogs/theme_settings_dialog.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "appearance/fake_preference_storage.h"
#include "dialog_fixture.h"
#include "dialogs/segmented_control.h"

using namespace quild::appearance;
using namespace quild::dialogs;
using quild::appearance::testing::FakePreferenceStorage;
using Row = ThemeSettingsDialog::Row;

namespace {

class ThemeSettingsTest : public quild::dialogs::testing::DialogFixture {
protected:
    // The dialog goes with the window, before the store it watches.
    void TearDown() override { window.reset(); }

    // Each call replaces storage and store, so a test opens the dialog once. The stored map gives
    // preference keys and their saved strings.
    ThemeSettingsDialog* open(std::map<std::string, std::string> stored = {}) {
        storage = std::make_unique<FakePreferenceStorage>(std::move(stored));
        store = std::make_unique<AppearanceStore>(*storage);
        dialog = new ThemeSettingsDialog(window.get(), *store, [this] { ++closes; });
        dialog->show();
        return dialog;
    }

    QPushButton* button(Row row, int index) const { return dialog->row(row)->button(index); }

    // The index of the one checked button of a row; -1 when none or several are.
    int checked(Row row) const {
        int found = -1, count = 0;
        for (int i = 0; i < dialog->row(row)->count(); ++i)
            if (button(row, i)->isChecked()) found = i, ++count;
        return count == 1 ? found : -1;
    }

    std::unique_ptr<FakePreferenceStorage> storage;
    std::unique_ptr<AppearanceStore> store;
    ThemeSettingsDialog* dialog = nullptr;
    int closes = 0;
};

TEST_F(ThemeSettingsTest, RowsOfferTheChoicesInOrder) {
    open();
    const std::vector<std::pair<Row, QStringList>> rows = {
        {Row::ThemeRow, {"ダーク", "ライト"}},
        {Row::SurfaceRow, {"カーボン", "グラファイト", "スレート", "デザイン明"}},
        {Row::PaperRow, {"章内=用紙", "章内=面"}},
        {Row::DocWidthRow, {"大（広め）", "小（読みやすさ）"}},
    };
    // Each row's labels must appear in order, and every button must be 28 px high.
    for (const auto& [row, labels] : rows) {
        QStringList shown;
        for (int i = 0; i < dialog->row(row)->count(); ++i) {
            shown << button(row, i)->text();
            EXPECT_EQ(button(row, i)->height(), 28);
        }
        EXPECT_EQ(shown, labels);
    }
    QStringList captions;
    // Row captions are picked out by their textRole property. Each must be 88 px wide, and they
    // must come in row order.
    for (QLabel* label : dialog->body()->findChildren<QLabel*>())
        if (label->property("textRole").toString() == u"rowLabel") {
            captions << label->text();
            EXPECT_EQ(label->width(), 88);
        }
    EXPECT_EQ(captions, (QStringList{"テーマ", "サーフェス", "用紙ページ", "本文幅"}));
}

TEST_F(ThemeSettingsTest, FrameHasTheTitleTheCloseButtonAndNoSubmit) {
    open();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dialog->box());
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("表示設定（テーマ）"));
    EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(dialog->submitButton(), nullptr);

    QStringList notes;
    // The only word-wrapped label is the explanatory note. Only its start, one middle phrase and
    // its end are matched.
    for (QLabel* label : dialog->body()->findChildren<QLabel*>())
        if (label->wordWrap()) notes << label->text();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("既定はデザイン重視（ダーク＋デザイン明＋用紙 on）。")));
    EXPECT_TRUE(notes[0].contains(QStringLiteral("項目を開いた ときの章")));
    EXPECT_TRUE(notes[0].endsWith(QStringLiteral("小＝読みやすさ重視）を切り替えます。")));
}

TEST_F(ThemeSettingsTest, CurrentValuesAreCheckedAndAnnouncedAsPressed) {
    // Stored light, graphite and paper off each check index 1 in their rows. The unset document
    // width checks index 0.
    open({{"orvikquild.theme", "light"}, {"orvikquild.surface", "graphite"}, {"orvikquild.paper", "off"}});
    EXPECT_EQ(checked(Row::ThemeRow), 1);
    EXPECT_EQ(checked(Row::SurfaceRow), 1);
    EXPECT_EQ(checked(Row::PaperRow), 1);
    EXPECT_EQ(checked(Row::DocWidthRow), 0);

    QAccessibleInterface* on = QAccessible::queryAccessibleInterface(button(Row::ThemeRow, 1));
    QAccessibleInterface* off = QAccessible::queryAccessibleInterface(button(Row::ThemeRow, 0));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(on->state().checkable);
    EXPECT_TRUE(on->state().checked);
    EXPECT_FALSE(off->state().checked);
}

struct PressCase {
    const char* name;
    Row row;
    int index;
    const char* key;
    const char* stored;
};

class ThemeSettingsPress : public ThemeSettingsTest, public ::testing::WithParamInterface<PressCase> {};

// One click must write exactly one preference, the expected string under its key. It must also
// check that button and not close the dialog.
TEST_P(ThemeSettingsPress, AppliesAndStoresAtOnce) {
    const PressCase& c = GetParam();
    open();
    QTest::mouseClick(button(c.row, c.index), Qt::LeftButton);
    EXPECT_EQ(storage->stored(c.key), c.stored);
    ASSERT_EQ(storage->writes.size(), 1u);
    EXPECT_EQ(checked(c.row), c.index);
    EXPECT_EQ(closes, 0);
}

// Each case names the row, the index of the button pressed, and the key and string it must store.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeSettingsPress,
    ::testing::Values(PressCase{"Light", Row::ThemeRow, 1, "orvikquild.theme", "light"},
                      PressCase{"Dark", Row::ThemeRow, 0, "orvikquild.theme", "dark"},
                      PressCase{"Carbon", Row::SurfaceRow, 0, "orvikquild.surface", "carbon"},
                      PressCase{"Graphite", Row::SurfaceRow, 1, "orvikquild.surface", "graphite"},
                      PressCase{"Slate", Row::SurfaceRow, 2, "orvikquild.surface", "slate"},
                      PressCase{"Pewter", Row::SurfaceRow, 3, "orvikquild.surface", "pewter"},
                      PressCase{"PaperOff", Row::PaperRow, 1, "orvikquild.paper", "off"},
                      PressCase{"Narrow", Row::DocWidthRow, 1, "orvikquild.docwidth", "narrow"},
                      PressCase{"Wide", Row::DocWidthRow, 0, "orvikquild.docwidth", "wide"}),
    [](const auto& info) { return std::string(info.param.name); });

// A second click on the checked button writes again rather than unchecking it, and the theme stays
// dark.
TEST_F(ThemeSettingsTest, PressingTheValueInForceWritesItAgainAndKeepsItChecked) {
    open();
    QTest::mouseClick(button(Row::ThemeRow, 0), Qt::LeftButton);
    QTest::mouseClick(button(Row::ThemeRow, 0), Qt::LeftButton);
    EXPECT_EQ(storage->writes.size(), 2u);
    EXPECT_EQ(checked(Row::ThemeRow), 0);
    EXPECT_EQ(store->state().theme, Theme::Dark);
}

TEST_F(ThemeSettingsTest, SurfaceStaysHighlightedWhileLight) {
    open({{"orvikquild.surface", "slate"}});
    QTest::mouseClick(button(Row::ThemeRow, 1), Qt::LeftButton);
    // Switching to light leaves slate, index 2, checked and kept in the store.
    EXPECT_EQ(checked(Row::SurfaceRow), 2);
    EXPECT_EQ(store->state().surface, Surface::Slate);
}

TEST_F(ThemeSettingsTest, FollowsChangesMadeElsewhere) {
    open();
    store->toggleTheme();  // the header's theme switch
    // The dialog follows a change made on the store directly, from dark to light at index 1.
    EXPECT_EQ(checked(Row::ThemeRow), 1);
}

// Both the close button and Escape reach the callback, two closes in all, and neither writes any
// preference.
TEST_F(ThemeSettingsTest, CloseButtonAndEscapeCallTheCloseCallbackOnly) {
    open();
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTest::keyClick(button(Row::SurfaceRow, 0), Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(storage->writes.empty());
}

}  // namespace
