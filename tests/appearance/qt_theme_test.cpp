/*
 * Checks the Qt side of the appearance code: the generated style sheet, the conversion of tokens
 * to QColor, the palette, the bundled fonts and applyAppearance. applyAppearance changes
 * application-wide state (style sheet, palette, font and the colours returned by activeColors), so
 * these tests need a running QApplication. Tests that change that state finish by applying the
 * default AppearanceState again. Widget tests polish widgets and grab them to images, then count
 * pixels of token colours. The last two tests store appearance preferences through QSettings in a
 * temporary INI file.
 */
#include "appearance/qt_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QToolButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "appearance/settings_storage.h"

using namespace quild::appearance;

namespace {

struct SetCase {
    Theme theme;
    Surface surface;
    bool paper;
};

// A small spread of dark and light sets, with and without paper, so the sheet checks cover both
// themes and the paper-only rules.
const SetCase kSets[] = {
    {Theme::Dark, Surface::Pewter, false}, {Theme::Dark, Surface::Carbon, false},
    {Theme::Light, Surface::Graphite, false}, {Theme::Light, Surface::Slate, true},
};

TEST(AppearanceQtTheme, StyleSheetNamesOnlyResolvedTokens) {
    for (const SetCase& c : kSets) {
        const ColorSet colors = resolveColors(c.theme, c.surface, c.paper);
        const QString sheet = styleSheet(colors, c.paper);
        // A "var(" left in the sheet would mean a token reference was never replaced by a colour.
        EXPECT_FALSE(sheet.contains(QStringLiteral("var("))) << "an unknown token name is left in the sheet";
        for (ColorToken t : {ColorToken::Bg, ColorToken::BgElevated, ColorToken::BgSunken, ColorToken::Border,
                             ColorToken::FocusRing, ColorToken::AccentWash, ColorToken::AccentInk})
            EXPECT_TRUE(sheet.contains(color(colors, t).name(QColor::HexArgb), Qt::CaseInsensitive))
                << tokenName(t).data();
        // Rules for #itemPage appear only when the sheet is built for paper.
        EXPECT_EQ(sheet.contains(QStringLiteral("#itemPage")), c.paper);
    }
}

TEST(AppearanceQtTheme, StyleSheetDrawsTheFocusRingAndFractionalSizesExactly) {
    const ColorSet colors = resolveColors(Theme::Dark, Surface::Pewter, false);
    const QString sheet = styleSheet(colors);
    const QString ring = QStringLiteral("border: 2px solid %1").arg(color(colors, ColorToken::FocusRing).name(QColor::HexArgb));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QLineEdit:focus, QComboBox:focus { ") + ring)) << ring.toStdString();
    // 12.5 px is written as 12.5 × 0.75 = 9.375 pt, so the half pixel is not lost; whole sizes
    // such as 15 px stay in pixels.
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-size: 9.375pt"))) << "12.5 px is kept as points";
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-size: 15px")));
}

TEST(AppearanceQtTheme, ColoursKeepTheirOpacity) {
    const ColorSet dark = resolveColors(Theme::Dark, Surface::Graphite, false);
    const QColor overlay = color(dark, ColorToken::BgOverlay);
    EXPECT_EQ(overlay.red(), 8);
    EXPECT_EQ(overlay.blue(), 11);
    // The alpha survives the conversion within half a percent, because QColor keeps it as an 8-bit
    // value.
    EXPECT_NEAR(overlay.alphaF(), 0.6, 0.005);
    const QColor tint = accentTint(dark);
    // accentTint keeps the RGB of the accent and only lowers its opacity.
    EXPECT_EQ(tint.rgb(), color(dark, ColorToken::Accent).rgb());
    EXPECT_NEAR(tint.alphaF(), 0.36, 0.005);
}

TEST(AppearanceQtTheme, PaletteFollowsTheTokens) {
    const ColorSet light = resolveColors(Theme::Light, Surface::Pewter, false);
    const QPalette p = palette(light);
    EXPECT_EQ(p.color(QPalette::Window), color(light, ColorToken::Bg));
    EXPECT_EQ(p.color(QPalette::Base), color(light, ColorToken::BgSunken));
    EXPECT_EQ(p.color(QPalette::Text), color(light, ColorToken::Text));
    EXPECT_EQ(p.color(QPalette::PlaceholderText), color(light, ColorToken::TextFaint));
    // The disabled text role is set as well as the active one; it uses the faint text colour.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), color(light, ColorToken::TextFaint));
}

TEST(AppearanceQtTheme, CarriedFontsAreFoundByTheFamiliesTheListsName) {
    const QStringList loaded = registerCarriedFonts();
    // The filter counts every loaded family name containing "Archivo", so exactly one match means
    // a single Archivo family was registered.
    EXPECT_EQ(loaded.filter(QStringLiteral("Archivo")).size(), 1) << loaded.join(", ").toStdString();
    EXPECT_TRUE(loaded.contains(QStringLiteral("IBM Plex Mono"))) << loaded.join(", ").toStdString();

    const QFontInfo latin(latinDisplayFont(14, QFont::Bold));
    EXPECT_TRUE(latin.family().startsWith(QStringLiteral("Archivo"))) << latin.family().toStdString();
    const QFontInfo mono(monospaceFont(14));
    EXPECT_EQ(mono.family(), QStringLiteral("IBM Plex Mono"));
    const QFontInfo monoSemi(monospaceFont(14, QFont::DemiBold));
    // QFontInfo reports the font actually matched, so this fails if the demibold face of the mono
    // font is not available.
    EXPECT_EQ(monoSemi.weight(), QFont::DemiBold);

    EXPECT_EQ(monospaceFont(14).families().front(), QStringLiteral("IBM Plex Mono"));
    EXPECT_TRUE(japaneseFont(14).families().contains(QStringLiteral("Noto Sans CJK JP")));
    EXPECT_EQ(japaneseFont(14).pixelSize(), 14);
    // A whole size is set as a pixel size, while 12.5 is turned into a point size, 12.5 × 0.75 =
    // 9.375.
    EXPECT_DOUBLE_EQ(japaneseFont(12.5).pointSizeF(), 9.375);
}

TEST(AppearanceQtTheme, ApplyAppearanceSetsSheetPaletteFontAndActiveColours) {
    // The cast fails with a null pointer when the test binary runs without a QApplication, hence
    // the ASSERT.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const AppearanceState light{Theme::Light, Surface::Carbon, Paper::On, DocWidth::Wide};
    applyAppearance(*app, light);
    EXPECT_EQ(app->styleSheet(), styleSheet(viewColors(light)));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), color(viewColors(light), ColorToken::Bg));
    // activeColors reflects the set most recently applied, which is checked again after switching
    // back to dark.
    EXPECT_EQ(activeColors().colors, viewColors(light).colors);
    EXPECT_EQ(QApplication::font().pixelSize(), 14);

    // The default-constructed state is the dark one, and it is also what the other tests restore.
    const AppearanceState dark{};
    applyAppearance(*app, dark);
    EXPECT_EQ(activeColors().colors, viewColors(dark).colors);
}

TEST(AppearanceQtTheme, ToolButtonsAreSquare32AndFocusKeepsTheContentInPlace) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    applyAppearance(*app, AppearanceState{});
    QWidget window;
    auto* tool = new QToolButton(&window);
    auto* line = new QLineEdit(&window);
    // Polishing applies the application style sheet, so the size limits below come from the sheet.
    window.ensurePolished();
    tool->ensurePolished();
    line->ensurePolished();
    EXPECT_EQ(tool->minimumSize(), QSize(32, 32));
    EXPECT_EQ(tool->maximumSize(), QSize(32, 32));
    // The 2 px ring takes one pixel of padding: a focused box is as tall as an unfocused one.
    const int unfocused = line->sizeHint().height();
    window.show();
    window.activateWindow();
    line->setFocus();
    // Setting an empty style sheet makes Qt polish the widget again, this time in its focused
    // state.
    line->setStyleSheet(QString());  // re-polish in the focused state
    EXPECT_EQ(line->sizeHint().height(), unfocused);
}

// How many pixels of `image` inside `area` have `color` (to a small rounding tolerance).
int pixelsOf(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Alpha is ignored, and the three channel differences are summed, so up to 12 levels
            // of drift in total still counts as a match.
            if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                    std::abs(p.blue() - color.blue()) <= 12)
                ++count;
        }
    return count;
}

// A checked box shows a tick on its accent fill, in every theme; a disabled icon button draws its
// icon in the faint text colour, not as the muted icon of an enabled one.
TEST(AppearanceQtTheme, CheckedBoxesShowATickAndDisabledIconsAreFaint) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        // Names the theme in every failure from this iteration of the loop.
        SCOPED_TRACE(theme == Theme::Dark ? "dark" : "light");
        const AppearanceState state{theme, Surface::Pewter, Paper::Off, DocWidth::Wide};
        applyAppearance(*app, state);
        const ColorSet& colors = activeColors();
        QWidget window;
        auto* box = new QCheckBox(&window);
        box->setChecked(true);
        auto* disabledBox = new QCheckBox(&window);
        disabledBox->setChecked(true);
        disabledBox->setEnabled(false);
        // A solid square in the muted text colour serves as the icon, so a disabled icon drawn
        // unchanged would show muted pixels.
        QPixmap muted(16, 16);
        muted.fill(color(colors, ColorToken::TextMuted));
        auto* button = new QToolButton(&window);
        button->setIcon(QIcon(muted));
        button->setIconSize(QSize(16, 16));
        button->setEnabled(false);
        window.ensurePolished();
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(disabledBox),
                           static_cast<QWidget*>(button)}) {
            w->ensurePolished();
            // Each widget is resized to its size hint, because grab renders at the widget's
            // current size.
            w->resize(w->sizeHint());
        }

        const QImage checked = box->grab().toImage();
        const QRect indicator = checked.rect();
        // At least 40 accent pixels show the fill, and more than 6 on-accent pixels show that a
        // tick is drawn on it.
        EXPECT_GT(pixelsOf(checked, indicator, color(colors, ColorToken::Accent)), 40);
        EXPECT_GT(pixelsOf(checked, indicator, color(colors, ColorToken::OnAccent)), 6) << "no tick";
        const QImage disabledChecked = disabledBox->grab().toImage();
        // A disabled checked box shows no accent at all; its indicator is drawn in the faint text
        // colour instead.
        EXPECT_EQ(pixelsOf(disabledChecked, disabledChecked.rect(), color(colors, ColorToken::Accent)), 0);
        EXPECT_GT(pixelsOf(disabledChecked, disabledChecked.rect(), color(colors, ColorToken::TextFaint)), 40);

        const QImage disabled = button->grab().toImage();
        const QRect icon(QPoint(), QSize(16, 16));
        // Moves the 16 × 16 icon rectangle to the centre of the grabbed button, where the icon is
        // expected; more than 150 of its 256 pixels must be faint.
        const QRect middle = icon.translated(disabled.rect().center() - icon.center());
        EXPECT_EQ(pixelsOf(disabled, middle, color(colors, ColorToken::TextMuted)), 0);
        EXPECT_GT(pixelsOf(disabled, middle, color(colors, ColorToken::TextFaint)), 150);
    }
    // Restores the default appearance so later tests start from the same application state.
    applyAppearance(*app, AppearanceState{});
}

TEST(AppearanceSettingsStorage, KeepsTheFourKeysBetweenRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        SettingsPreferenceStorage storage(file, QSettings::IniFormat);
        AppearanceStore store(storage);
        // An empty file gives the default state.
        EXPECT_EQ(store.state(), AppearanceState{});
        // Toggling from the default dark theme stores "light", as the read below shows.
        store.toggleTheme();
        store.setSurface(Surface::Graphite);
        store.setPaper(Paper::Off);
        store.setDocWidth(DocWidth::Narrow);
    }
    SettingsPreferenceStorage storage(file, QSettings::IniFormat);
    EXPECT_EQ(storage.read(kThemeKey), "light");
    EXPECT_EQ(storage.read(kDocWidthKey), "narrow");
    // A key that was never written reads as nullopt, not as an empty string.
    EXPECT_EQ(storage.read("orvikquild.nothing"), std::nullopt);
    AppearanceStore store(storage);
    EXPECT_EQ(store.state(), (AppearanceState{Theme::Light, Surface::Graphite, Paper::Off, DocWidth::Narrow}));
}

TEST(AppearanceSettingsStorage, UnreadableFileHoldsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file should be: nothing can be read or written there.
    SettingsPreferenceStorage(dir.path(), QSettings::IniFormat).write(kThemeKey, "light");
    SettingsPreferenceStorage storage(dir.path(), QSettings::IniFormat);
    AppearanceStore store(storage);
    EXPECT_EQ(store.state(), AppearanceState{});
}

}  // namespace
