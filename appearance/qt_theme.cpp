/*
 * Turns a resolved colour set and the size tokens into Qt colours, fonts, a palette and a style
 * sheet, and installs them on the application. The sheet is a template whose var(--name)
 * references are filled from a table built per colour set. That table includes paths of small SVG
 * files, written on demand, for the chevron and tick images. Carried fonts are registered once,
 * and their registered names are mapped back to the names the font lists use. A Fusion proxy
 * paints arrows and disabled icons from one shared colour set, which applyAppearance replaces.
 */
#include "appearance/qt_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cmath>

#include "appearance/qt_text.h"

namespace quild::appearance {

namespace {

// The font files embedded under /fonts (see CMakeLists.txt), with the family the token lists
// ask for.
struct CarriedFont {
    const char* path;
    const char* family;
};
// registerCarriedFonts loads these entries in order. The family is the name the token font lists
// use, which may differ from the name the file registers.
constexpr CarriedFont kCarriedFonts[] = {
    {":/fonts/archivo-latin-wght-normal.woff2", "Archivo"},
    {":/fonts/IBMPlexMono-Regular.woff2", "IBM Plex Mono"},
    {":/fonts/IBMPlexMono-SemiBold.woff2", "IBM Plex Mono"},
};

// Carried fonts whose files name their family differently from the lists (the web subset of
// Archivo calls itself "Archivo SemiBold"): list name → registered name.
QHash<QString, QString>& carriedAliases() {
    // Filled only by registerCarriedFonts, so a lookup made before that call finds no alias and
    // passes the name through.
    static QHash<QString, QString> aliases;
    return aliases;
}

QStringList families(const std::vector<std::string_view>& list) {
    QStringList out;
    for (std::string_view f : list) {
        const QString name = qs(f);
        // value() defaults to the name itself. An aliased list name becomes the registered family,
        // and any other name passes through, in list order.
        out << carriedAliases().value(name, name);
    }
    return out;
}

// Sizes in the style sheet: whole pixels as px; fractional ones as points, which Qt keeps exact
// where a pixel size would be rounded.
QString cssSize(double px) {
    // 12 gives "12px". 12.5 fails the whole-number test and gives "9.375pt", at 0.75 point per
    // pixel.
    if (px == std::floor(px)) return QStringLiteral("%1px").arg(int(px));
    return QStringLiteral("%1pt").arg(px * 0.75);
}

QFont fontOf(QStringList list, QFont::StyleHint hint, double pixelSize, int weight) {
    QFont font;
    font.setFamilies(list);
    font.setStyleHint(hint, QFont::PreferAntialias);
    // Same split as cssSize, so a font and a sheet declaration of the same token come out alike:
    // 12.5 becomes 9.375 points.
    if (pixelSize == std::floor(pixelSize))
        font.setPixelSize(int(pixelSize));
    else
        font.setPointSizeF(pixelSize * 0.75);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// A line drawn in a token colour, as an SVG file of `box` × `box` units: a style sheet takes
// images from files only, so each mark and colour is written once into a folder of this run.
QString markFile(const char* name, int box, const char* points, double stroke, const QColor& color) {
    // Created on the first call and shared by all later ones. It is removed when the static is
    // destroyed at exit, so the paths stay readable while the sheet is in use.
    static QTemporaryDir folder;
    // The name joins the mark name with the colour's #AARRGGBB hex minus the '#', so one mark in
    // two colours, or at two opacities, gets two files.
    const QString path =
        folder.filePath(QStringLiteral("%1-%2.svg").arg(QLatin1String(name), color.name(QColor::HexArgb).mid(1)));
    // An existing file is reused unchanged, which is why the colour is part of the name. If the
    // folder is invalid, the path is still returned and points at no file.
    if (!folder.isValid() || QFile::exists(path)) return path;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // SVG takes the colour as #RRGGBB with the alpha separately in stroke-opacity. A failed
        // open or write leaves no file, and the path is returned all the same.
        file.write(QStringLiteral(
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">"
                       "<polyline points=\"%2\" fill=\"none\" stroke=\"%3\" stroke-opacity=\"%4\" "
                       "stroke-width=\"%5\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>")
                       .arg(box)
                       .arg(QLatin1String(points))
                       .arg(color.name(QColor::HexRgb))
                       .arg(color.alphaF())
                       .arg(stroke)
                       .toUtf8());
    }
    return path;
}

// The drop-down chevron.
QString chevronFile(const QColor& color) { return markFile("chevron-down", 10, "1.5,3.5 5,7 8.5,3.5", 1.5, color); }

// The tick of a checked box, drawn on the box's fill.
QString tickFile(const QColor& color) { return markFile("check", 14, "3.5,7.5 6,10 10.5,4.5", 2, color); }

// Every colour of the token set under its token name, plus the derived tints, and the size tokens,
// as the style sheet template names them: var(--bg), var(--space-2), var(--fs-sm) ...
QHash<QString, QString> variables(const ColorSet& colors) {
    QHash<QString, QString> vars;
    // Each token is keyed by tokenName exactly as returned. A var() reference resolves only if its
    // captured name, dashes included, equals that key. The value is #AARRGGBB, so translucent
    // tokens keep their alpha.
    for (std::size_t i = 0; i < kColorTokenCount; ++i) {
        auto token = static_cast<ColorToken>(i);
        std::string_view name = tokenName(token);
        vars.insert(QString::fromLatin1(name.data(), qsizetype(name.size())),
                    color(colors, token).name(QColor::HexArgb));
    }
    vars.insert(QStringLiteral("--accent-tint"), accentTint(colors).name(QColor::HexArgb));
    // These entries hold file paths, which the template wraps in url("..."). The tick is made in
    // two colours: on-accent for a checked box and the sunken background for a disabled one.
    vars.insert(QStringLiteral("--chevron-down"), chevronFile(color(colors, ColorToken::TextMuted)));
    vars.insert(QStringLiteral("--check"), tickFile(color(colors, ColorToken::OnAccent)));
    vars.insert(QStringLiteral("--check-disabled"), tickFile(color(colors, ColorToken::BgSunken)));

    using namespace size;
    // Names here must match the var() references in kRules. A size missing from this table stays
    // as var(--name) text, and Qt drops that declaration.
    const std::pair<const char*, double> sizes[] = {
        {"--space-1", space1},       {"--space-2", space2},     {"--space-3", space3},
        {"--space-4", space4},       {"--space-5", space5},     {"--space-6", space6},
        {"--space-8", space8},       {"--space-10", space10},   {"--radius-xs", radiusXs},
        {"--radius-sm", radiusSm},   {"--radius", radius},      {"--radius-md", radiusMd},
        {"--radius-lg", radiusLg},   {"--fs-display", fsDisplay}, {"--fs-h1", fsH1},
        {"--fs-h2", fsH2},           {"--fs-body", fsBody},     {"--fs-table", fsTable},
        {"--fs-sm", fsSm},           {"--fs-xs", fsXs},         {"--hairline", hairline},
    };
    for (const auto& [name, px] : sizes) vars.insert(QString::fromLatin1(name), cssSize(px));
    return vars;
}

// The rules of every view. Colours and sizes are tokens only; a focused control trades 1 px of
// padding for the 2 px focus ring so its content does not move.
constexpr const char* kRules = R"QSS(
QMainWindow, QDialog, #rootView { background-color: var(--bg); }
QWidget {
    color: var(--text);
    selection-background-color: var(--accent-wash-2);
    selection-color: var(--text);
}

QToolTip {
    background-color: var(--bg-elevated); color: var(--text);
    border: var(--hairline) solid var(--border); border-radius: var(--radius-xs);
    padding: var(--space-1) var(--space-2);
}

QPushButton {
    background-color: var(--bg-elevated); color: var(--text);
    border: var(--hairline) solid var(--border); border-radius: var(--radius-sm);
    padding: 5px 14px; min-height: 20px;
}
QPushButton:hover { background-color: var(--hover); }
QPushButton:pressed { background-color: var(--bg-sunken); }
QPushButton:focus { border: 2px solid var(--focus-ring); padding: 4px 13px; }
QPushButton:disabled { color: var(--text-faint); border-color: var(--border-soft); }
QPushButton[variant="plain"] { background-color: transparent; }
QPushButton[variant="plain"]:hover { background-color: var(--hover); }
QPushButton[variant="plain"]:pressed { background-color: var(--bg-sunken); }
QPushButton[variant="accent"] {
    background-color: var(--accent); color: var(--on-accent); border-color: var(--accent);
    font-weight: 600;
}
QPushButton[variant="accent"]:hover { background-color: var(--accent-hover); border-color: var(--accent-hover); }
QPushButton[variant="accent"]:pressed { background-color: var(--accent-press); border-color: var(--accent-press); }
QPushButton[variant="accent"]:focus { border: 2px solid var(--accent-ink); }

QToolButton {
    background-color: transparent; color: var(--text-muted);
    border: var(--hairline) solid var(--border); border-radius: var(--radius-sm);
    min-width: 30px; max-width: 30px; min-height: 30px; max-height: 30px; padding: 0;
}
QToolButton:hover { background-color: var(--hover); color: var(--text); }
QToolButton:pressed, QToolButton:checked { background-color: var(--bg-sunken); }
QToolButton:focus { border: 2px solid var(--focus-ring); }
QToolButton:disabled { color: var(--text-faint); border-color: var(--border-soft); }

QLineEdit, QComboBox, QPlainTextEdit, QTextEdit {
    background-color: var(--bg-sunken); color: var(--text);
    border: var(--hairline) solid var(--border); border-radius: var(--radius-sm);
}
QLineEdit, QComboBox { padding: 5px 8px; }
QPlainTextEdit, QTextEdit { padding: 2px 4px; }
QLineEdit:focus, QComboBox:focus { border: 2px solid var(--focus-ring); padding: 4px 7px; }
QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid var(--focus-ring); padding: 1px 3px; }
QLineEdit:read-only, QPlainTextEdit:read-only, QTextEdit:read-only { color: var(--text-muted); }
QLineEdit:disabled, QComboBox:disabled, QPlainTextEdit:disabled, QTextEdit:disabled {
    color: var(--text-faint); border-color: var(--border-soft);
}
QComboBox:hover { border-color: var(--border-strong); }
QComboBox:focus:hover { border-color: var(--focus-ring); }
QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right;
    width: 20px; border: none; background: transparent;
}
QComboBox::down-arrow { image: url("var(--chevron-down)"); width: 10px; height: 10px; }
QComboBox QAbstractItemView {
    background-color: var(--bg-elevated); color: var(--text);
    border: var(--hairline) solid var(--border); outline: 0; padding: var(--space-1);
    selection-background-color: var(--accent-wash-2); selection-color: var(--text);
}

QRadioButton, QCheckBox { spacing: 6px; background: transparent; }
QRadioButton::indicator, QCheckBox::indicator {
    width: 14px; height: 14px;
    border: var(--hairline) solid var(--border-strong); background-color: var(--bg-sunken);
}
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator { border-radius: var(--radius-xs); }
QRadioButton::indicator:hover, QCheckBox::indicator:hover { border-color: var(--accent); }
QRadioButton::indicator:checked {
    border-color: var(--accent);
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
        stop: 0 var(--accent), stop: 0.48 var(--accent), stop: 0.56 var(--bg-sunken), stop: 1 var(--bg-sunken));
}
QCheckBox::indicator:checked {
    border-color: var(--accent); background-color: var(--accent); image: url("var(--check)");
}
QRadioButton:disabled, QCheckBox:disabled { color: var(--text-faint); }
QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { border-color: var(--border-soft); }
QCheckBox::indicator:checked:disabled {
    border-color: var(--text-faint); background-color: var(--text-faint); image: url("var(--check-disabled)");
}
QRadioButton::indicator:checked:disabled {
    border-color: var(--border-soft);
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
        stop: 0 var(--text-faint), stop: 0.48 var(--text-faint), stop: 0.56 var(--bg-sunken), stop: 1 var(--bg-sunken));
}
QRadioButton:focus, QCheckBox:focus { color: var(--accent-ink); }
QRadioButton::indicator:focus, QCheckBox::indicator:focus { border: 2px solid var(--focus-ring); width: 12px; height: 12px; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background-color: var(--border); border-radius: 3px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 28px; }
QScrollBar::handle:horizontal { min-width: 28px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: var(--border-strong); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QLabel { background: transparent; }
QLabel[textRole="caption"], QLabel[textRole="rowLabel"] { color: var(--text-muted); font-size: var(--fs-sm); }
QLabel[textRole="hint"] { color: var(--text-faint); font-size: var(--fs-sm); }
QLabel[textRole="error"] { color: var(--danger-ink); font-size: var(--fs-sm); }
QLabel[textRole="section"] { color: var(--text-muted); font-size: var(--fs-xs); font-weight: 700; }
QLabel[textRole="title"] { font-size: var(--fs-h2); font-weight: 700; }
QFrame[rule="true"] { background-color: var(--border-soft); border: none; min-height: 1px; max-height: 1px; }

QFrame[segmented="true"] {
    background-color: var(--bg-sunken);
    border: var(--hairline) solid var(--border-soft); border-radius: var(--radius-sm);
}
QFrame[segmented="true"] QPushButton {
    background-color: transparent; color: var(--text-muted);
    border: var(--hairline) solid transparent; border-radius: var(--radius-xs);
    padding: 0 8px; min-height: 0; font-size: var(--fs-sm);
}
QFrame[segmented="true"] QPushButton:hover { background-color: var(--hover); color: var(--text); }
QFrame[segmented="true"] QPushButton:checked {
    background-color: var(--accent-wash); color: var(--accent-ink); border-color: var(--accent-tint);
}
QFrame[segmented="true"] QPushButton:focus { border: 2px solid var(--focus-ring); padding: 0 7px; }

#modalBox {
    background-color: var(--bg-elevated);
    border: var(--hairline) solid var(--border); border-radius: var(--radius-lg);
}
#modalHeader { background: transparent; border: none; border-bottom: var(--hairline) solid var(--border-soft); }
#modalFooter { background: transparent; border: none; border-top: var(--hairline) solid var(--border-soft); }
#modalTitle { font-size: var(--fs-h2); font-weight: 700; color: var(--text); }
#modalScroll, #modalScroll > QWidget, #modalBody { background: transparent; border: none; }
)QSS";

// The item page with the paper look: its own page background and the accent line along the top.
constexpr const char* kPaperRules = R"QSS(
#itemPage {
    background-color: var(--bg); color: var(--text);
    border: none; border-top: 2px solid var(--accent);
}
)QSS";


// Fusion, with the small arrows it draws itself (spin boxes, menus) as chevrons in the muted text
// colour, and without its own focus rectangle: the keyboard focus is the rounded ring of the
// style sheet (or of the control's own painting), and Fusion's square would stand inside it.
class QuildStyle : public QProxyStyle {
public:
    // The proxy paints through the Fusion instance for everything not overridden below.
    QuildStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // No focus rectangle for any widget; focus shows only through the sheet's :focus rules or
        // a widget's own painting.
        if (element == PE_FrameFocusRect) return;
        if (element != PE_IndicatorArrowDown && element != PE_IndicatorArrowUp) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRectF r = option->rect;
        // The arrow's half-width is at most 4 and at most half the shorter side of the rect. For a
        // 10 × 6 rect, half = min(4, 3) = 3.
        const qreal half = std::min<qreal>(4.0, std::min(r.width(), r.height()) / 2.0);
        const QPointF c = r.center();
        // dy is positive for the down arrow. With half = 3, the points are c+(−3,−1.5), c+(0,1.5)
        // and c+(3,−1.5), a V pointing down; the up arrow flips the sign.
        const qreal dy = (element == PE_IndicatorArrowDown ? 1 : -1) * half / 2;
        // The colour is read from activeColors at every paint, so arrows follow the last
        // applyAppearance without a new style.
        QPen pen(color(activeColors(), ColorToken::TextMuted), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(pen);
        painter->drawPolyline(QPolygonF({c + QPointF(-half, -dy), c + QPointF(0, dy), c + QPointF(half, -dy)}));
        painter->restore();
    }

    // A disabled icon is the icon's shape in the faint text colour: Fusion's grey copy of an icon
    // drawn in the muted colour looks like the enabled icon beside it.
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override {
        if (mode != QIcon::Disabled || pixmap.isNull()) return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
        QPixmap faint(pixmap.size());
        faint.setDevicePixelRatio(pixmap.devicePixelRatio());
        faint.fill(Qt::transparent);
        QPainter painter(&faint);
        painter.drawPixmap(0, 0, pixmap);
        // SourceIn keeps the alpha of the drawn icon and replaces its colour. The fill shows only
        // where the icon has coverage, with antialiased edges intact.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(), pixmap.size()), color(activeColors(), ColorToken::TextFaint));
        return faint;
    }

};

ColorSet& active() {
    // Starts from a default-constructed AppearanceState, so readers have colours before
    // applyAppearance first runs; that call overwrites the set in place.
    static ColorSet set = viewColors(AppearanceState{});
    return set;
}

}  // namespace

QColor toQColor(const Rgba& c) {
    // r, g and b go in as QColor's channels; the alpha is a 0–1 fraction set through setAlphaF.
    QColor q(c.r, c.g, c.b);
    q.setAlphaF(float(c.a));
    return q;
}

QColor color(const ColorSet& set, ColorToken token) { return toQColor(set[token]); }

QColor accentTint(const ColorSet& colors) { return toQColor(accentTintRgba(colors)); }

QFont japaneseFont(double pixelSize, int weight) {
    // Registering first fills the alias table that families() reads. Otherwise an aliased carried
    // family would be requested by a name Qt does not know.
    registerCarriedFonts();
    return fontOf(families(japaneseFamilies()), QFont::SansSerif, pixelSize, weight);
}

QFont latinDisplayFont(double pixelSize, int weight) {
    registerCarriedFonts();
    QStringList list = families(latinDisplayFamilies());
    // Fallback order: the display families, then the platform's general font, then the Japanese
    // families for whatever the earlier fonts cannot draw.
    list << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    list << families(japaneseFamilies());
    return fontOf(list, QFont::SansSerif, pixelSize, weight);
}

QFont monospaceFont(double pixelSize, int weight) {
    registerCarriedFonts();
    QStringList list = families(monospaceFamilies());
    // Same chain with the platform's fixed-pitch font in the middle. The Monospace hint steers
    // Qt's own fallback when no listed family matches.
    list << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    list << families(japaneseFamilies());
    return fontOf(list, QFont::Monospace, pixelSize, weight);
}

QStringList registerCarriedFonts() {
    // The lambda runs once, on the first call from any font function or from applyAppearance.
    // Later calls return the same list without touching the font database.
    static const QStringList loaded = [] {
        QStringList out;
        for (const CarriedFont& font : kCarriedFonts) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(font.path));
            // A file that fails to load is reported and skipped. The others still register, and
            // its list name is then passed to Qt unchanged.
            if (id < 0) {
                qWarning("quild: the carried font %s could not be loaded", font.path);
                continue;
            }
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            const QString wanted = QString::fromLatin1(font.family);
            // An alias is recorded only when the file registered families and none of them is the
            // wanted one; the first registered name stands in.
            if (!names.isEmpty() && !names.contains(wanted)) carriedAliases().insert(wanted, names.front());
            // Both Plex files register the same family, so duplicates are skipped and each loaded
            // family is listed once.
            for (const QString& family : names)
                if (!out.contains(family)) out << family;
        }
        return out;
    }();
    return loaded;
}

QString substituteVariables(const QString& rules, const QHash<QString, QString>& vars) {
    // Only lowercase letters, digits and hyphens after the leading "--" form a name. var(--Bg) or
    // var( --bg ) is not matched and stays as written.
    static const QRegularExpression reference(QStringLiteral(R"(var\((--[a-z0-9-]+)\))"));
    QString out;
    out.reserve(rules.size());
    qsizetype last = 0;
    for (auto it = reference.globalMatch(rules); it.hasNext();) {
        auto m = it.next();
        // Copies the text before this match, then its value. An unknown name writes back the whole
        // match: with {--bg: #ff101010}, "a: var(--bg); b: var(--x)" becomes "a: #ff101010; b:
        // var(--x)".
        out += QStringView(rules).mid(last, m.capturedStart() - last);
        out += vars.value(m.captured(1), m.captured(0));
        last = m.capturedEnd();
    }
    out += QStringView(rules).mid(last);
    return out;
}

QString styleSheet(const ColorSet& colors, bool paperPage) {
    QString rules = QString::fromUtf8(kRules);
    // The paper rules are appended before substitution, so their references resolve from the same
    // table.
    if (paperPage) rules += QString::fromUtf8(kPaperRules);
    return substituteVariables(rules, variables(colors));
}

QPalette palette(const ColorSet& colors) {
    using T = ColorToken;
    auto c = [&](T t) { return color(colors, t); };
    QPalette p;
    // All three groups get the same roles, so an inactive window looks like an active one. Only
    // the disabled group differs, with faint colour in its three text roles.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? c(T::TextFaint) : c(T::Text);
        p.setColor(group, QPalette::Window, c(T::Bg));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c(T::BgSunken));
        p.setColor(group, QPalette::AlternateBase, c(T::BgElevated));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, c(T::TextFaint));
        p.setColor(group, QPalette::Button, c(T::BgElevated));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, c(T::OnAccent));
        // Highlight matches the sheet's selection colours, so widgets the sheet does not reach
        // select in the same colours.
        p.setColor(group, QPalette::Highlight, c(T::AccentWash2));
        p.setColor(group, QPalette::HighlightedText, c(T::Text));
        p.setColor(group, QPalette::Link, c(T::AccentInk));
        p.setColor(group, QPalette::LinkVisited, c(T::AccentInk));
        p.setColor(group, QPalette::ToolTipBase, c(T::BgElevated));
        p.setColor(group, QPalette::ToolTipText, c(T::Text));
        p.setColor(group, QPalette::Light, c(T::BorderSoft));
        p.setColor(group, QPalette::Midlight, c(T::BorderSoft));
        p.setColor(group, QPalette::Mid, c(T::Border));
        p.setColor(group, QPalette::Dark, c(T::BorderStrong));
        p.setColor(group, QPalette::Shadow, c(T::BgSunken));
    }
    return p;
}

void applyAppearance(QApplication& app, const AppearanceState& state) {
    static bool prepared = false;
    // The static guard registers fonts and installs the style on the first call only; later calls
    // change only colours, font and sheet.
    if (!prepared) {
        prepared = true;
        registerCarriedFonts();
        // One base style everywhere, so the generated sheet looks the same on every platform.
        app.setStyle(new QuildStyle);
    }
    // The shared set is replaced before the palette and sheet are built. QuildStyle and other
    // readers of activeColors therefore already paint in the new colours when the sheet repolishes
    // the widgets.
    active() = viewColors(state);
    app.setPalette(palette(active()));
    app.setFont(japaneseFont(size::fsBody));
    // Set last and without the paper rules, which only a call with paperPage true includes.
    app.setStyleSheet(styleSheet(active()));
}

// This is a reference to the shared set, so a caller that keeps it sees the colours of each later
// applyAppearance.
const ColorSet& activeColors() { return active(); }

QEasingCurve motionEasing() {
    QEasingCurve ease(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0), and its single segment ends at (1, 1) with the two motion-token
    // control points between.
    ease.addCubicBezierSegment(QPointF(motion::easeX1, motion::easeY1), QPointF(motion::easeX2, motion::easeY2),
                               QPointF(1, 1));
    return ease;
}

}  // namespace quild::appearance
