/*
 * Tests AppearanceStore against a FakePreferenceStorage. It checks which stored strings are
 * accepted at start and that starting writes nothing. It checks that every setter writes its key
 * at once while only real changes notify, that an unavailable storage keeps nothing, and that
 * values and display names round-trip.
 */
#include "appearance/appearance_store.h"

#include <gtest/gtest.h>

#include "fake_preference_storage.h"

using namespace quild::appearance;
using quild::appearance::testing::FakePreferenceStorage;

namespace {

// One start case: the name becomes the test name; `stored` is what the storage holds; `expected`
// is the state the store should start in.
struct StartCase {
    const char* name;
    std::map<std::string, std::string> stored;
    AppearanceState expected;
};

class AppearanceStoreStart : public ::testing::TestWithParam<StartCase> {};

// Each key is read on its own, so a bad value falls back for that key only.
TEST_P(AppearanceStoreStart, ReadsEachKeyExactlyOrFallsBackToItsDefault) {
    FakePreferenceStorage storage(GetParam().stored);
    AppearanceStore store(storage);
    EXPECT_EQ(store.state(), GetParam().expected);
    EXPECT_TRUE(storage.writes.empty()) << "starting writes nothing";
}

// The state expected when nothing usable is stored.
const AppearanceState kDefaults{Theme::Dark, Surface::Pewter, Paper::On, DocWidth::Wide};

// Keys and values must match exactly: "Dark", " light", "Narrow" and the key "docWidth" all fall
// back. In OneGoodOneBad, "carbon" is taken while "OFF" leaves the paper on.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppearanceStoreStart,
    ::testing::Values(
        StartCase{"Empty", {}, kDefaults},
        StartCase{"CapitalDarkIsNotATheme", {{"orvikquild.theme", "Dark"}}, kDefaults},
        StartCase{"Light", {{"orvikquild.theme", "light"}}, {Theme::Light, Surface::Pewter, Paper::On, DocWidth::Wide}},
        StartCase{"AllFourStored",
                  {{"orvikquild.theme", "light"}, {"orvikquild.surface", "slate"}, {"orvikquild.paper", "off"},
                   {"orvikquild.docwidth", "narrow"}},
                  {Theme::Light, Surface::Slate, Paper::Off, DocWidth::Narrow}},
        StartCase{"UnknownValuesEach",
                  {{"orvikquild.theme", " light"}, {"orvikquild.surface", "Carbon"}, {"orvikquild.paper", "true"},
                   {"orvikquild.docwidth", "Narrow"}},
                  kDefaults},
        StartCase{"WidthKeyIsLowerCase", {{"orvikquild.docWidth", "narrow"}}, kDefaults},
        StartCase{"OneGoodOneBad", {{"orvikquild.surface", "carbon"}, {"orvikquild.paper", "OFF"}},
                  {Theme::Dark, Surface::Carbon, Paper::On, DocWidth::Wide}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored values are ignored when the storage is unavailable, yet setters still change the live
// state; a second store over the same storage starts from the defaults again.
TEST(AppearanceStore, UnavailableStorageGivesTheDefaultsAndChangesStillApply) {
    FakePreferenceStorage storage({{"orvikquild.theme", "light"}, {"orvikquild.surface", "carbon"}});
    storage.available = false;
    AppearanceStore store(storage);
    EXPECT_EQ(store.state(), kDefaults);

    store.setSurface(Surface::Slate);
    store.toggleTheme();
    EXPECT_EQ(store.state().surface, Surface::Slate);
    EXPECT_EQ(store.state().theme, Theme::Light);

    AppearanceStore again(storage);
    EXPECT_EQ(again.state(), kDefaults) << "nothing was kept by a storage that is not there";
}

// Runs once from each theme: the stored value flips with the first toggle and returns to the
// original with the second.
TEST(AppearanceStore, ToggleTwiceReturnsToTheFirstThemeAndStoresIt) {
    for (const char* first : {"dark", "light"}) {
        FakePreferenceStorage storage({{"orvikquild.theme", first}});
        AppearanceStore store(storage);
        const Theme start = store.state().theme;
        store.toggleTheme();
        EXPECT_NE(store.state().theme, start);
        EXPECT_EQ(storage.stored(kThemeKey), first == std::string("dark") ? "light" : "dark");
        store.toggleTheme();
        EXPECT_EQ(store.state().theme, start);
        EXPECT_EQ(storage.stored(kThemeKey), first);
    }
}

// A surface chosen under the light theme is stored at once but changes no light colours. It shows
// only after switching to dark.
TEST(AppearanceStore, SurfaceChosenWhileLightIsStoredAndTakesEffectWhenDarkAgain) {
    FakePreferenceStorage storage({{"orvikquild.theme", "light"}});
    AppearanceStore store(storage);
    const ColorSet before = viewColors(store.state());

    store.setSurface(Surface::Slate);
    EXPECT_EQ(storage.stored(kSurfaceKey), "slate");
    EXPECT_EQ(viewColors(store.state()).colors, before.colors) << "the light theme looks the same on every surface";

    store.setTheme(Theme::Dark);
    EXPECT_EQ(viewColors(store.state())[ColorToken::Bg], rgb(0x2C3037)) << "the slate column";
}

// Five setter calls give five writes in call order, including the repeated docwidth. Only the four
// that changed the state notify the subscriber.
TEST(AppearanceStore, EachActionWritesItsOwnKeyAtOnceEvenWhenUnchanged) {
    FakePreferenceStorage storage;
    AppearanceStore store(storage);
    int notified = 0;
    auto subscription = store.subscribe([&](const AppearanceState&, const AppearanceState&) { ++notified; });

    store.setTheme(Theme::Light);
    store.setSurface(Surface::Carbon);
    store.setPaper(Paper::Off);
    store.setDocWidth(DocWidth::Narrow);
    store.setDocWidth(DocWidth::Narrow);  // the value in force, pressed again

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"orvikquild.theme", "light"},    {"orvikquild.surface", "carbon"},   {"orvikquild.paper", "off"},
        {"orvikquild.docwidth", "narrow"}, {"orvikquild.docwidth", "narrow"},
    };
    EXPECT_EQ(storage.writes, expected);
    EXPECT_EQ(notified, 4) << "a value that did not change tells nobody";
    EXPECT_EQ(store.state(), (AppearanceState{Theme::Light, Surface::Carbon, Paper::Off, DocWidth::Narrow}));
}

// Checks each surface's display name, and that value strings parse back to the same enum for every
// surface, theme, paper and width.
TEST(AppearanceStore, ValuesAndDisplayNamesRoundTrip) {
    const std::pair<Surface, const char*> names[] = {{Surface::Carbon, "カーボン"},
                                                     {Surface::Graphite, "グラファイト"},
                                                     {Surface::Slate, "スレート"},
                                                     {Surface::Pewter, "デザイン明"}};
    for (const auto& [surface, display] : names) {
        EXPECT_EQ(surfaceDisplayName(surface), display);
        EXPECT_EQ(parseSurface(surfaceValue(surface)), surface);
    }
    for (Theme t : {Theme::Dark, Theme::Light}) EXPECT_EQ(parseTheme(themeValue(t)), t);
    for (Paper p : {Paper::On, Paper::Off}) EXPECT_EQ(parsePaper(paperValue(p)), p);
    for (DocWidth w : {DocWidth::Wide, DocWidth::Narrow}) EXPECT_EQ(parseDocWidth(docWidthValue(w)), w);
}

}  // namespace
