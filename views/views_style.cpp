/*
 * Builds the document views' style sheets by replacing each var(--name) in fixed rule texts.
 * variables() maps every colour token of a resolved colour set, the accent tint and the shared
 * sizes to their text values, and each sheet adds its own derived names on top before
 * substitution. The layout and menu sheets use the view colours. The page sheet uses the page
 * colours and appends either the paper or the plain page rules. In the paper look it is prefixed
 * with the whole application sheet in those colours.
 */
#include "views/views_style.h"

#include <QHash>

#include "appearance/qt_theme.h"
#include "shell/views/shell_style.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
using appearance::Rgba;
namespace size = appearance::size;

// Rules for everything outside item pages. The names --chip-bg, --chip-text and --chip-border are
// set only by layoutStyleSheet, so these rules need that function rather than viewRules.
constexpr const char* kLayoutRules = R"QSS(
#documentLayout { background-color: var(--bg); }
#outlineRail { background-color: var(--bg-elevated); border: none; border-right: var(--hairline) solid var(--border); }
#railHeading {
    color: var(--text-muted); font-size: var(--fs-xs); font-weight: 700;
    padding: 14px 16px 6px 16px;
}
#outlineList { background: transparent; border: none; outline: 0; }

#documentColumn { background-color: var(--bg); border: none; }
#breadcrumbBar { background-color: var(--bg); border: none; }
#breadcrumbRow { background: transparent; border: none; border-bottom: var(--hairline) solid var(--border-soft); }
#crumbGroup { color: var(--text-muted); font-size: var(--fs-sm); }
#crumbSeparator { color: var(--text-faint); font-size: var(--fs-sm); }
#crumbCurrent { color: var(--text); font-size: var(--fs-sm); font-weight: 600; }

#headingNumber { color: var(--accent-ink); font-size: var(--fs-h1); font-weight: 700; }
#headingTitle { color: var(--text); font-size: var(--fs-h1); font-weight: 700; }
#childChip {
    background-color: var(--chip-bg); color: var(--chip-text);
    border: var(--hairline) solid var(--chip-border); border-radius: 9px;
    padding: 0 8px; font-size: var(--fs-xs); font-weight: 700; min-height: 18px; max-height: 18px;
}
#childTitle { color: var(--text); font-size: var(--fs-h2); font-weight: 700; }
#childCount { color: var(--text-faint); font-size: var(--fs-sm); }

QPushButton#addItemButton {
    background-color: transparent; color: var(--text-muted);
    border: var(--hairline) dashed var(--border); border-radius: var(--radius);
    padding: 6px 12px; text-align: left; min-height: 22px;
}
QPushButton#addItemButton:hover {
    color: var(--accent-ink); border-color: var(--accent-tint); background-color: var(--accent-wash);
}
QPushButton#addItemButton:focus { border: 2px solid var(--focus-ring); padding: 5px 11px; }

#findBar { background-color: var(--bg-elevated); border: none; border-bottom: var(--hairline) solid var(--border); }
#findCount { color: var(--text-muted); font-size: var(--fs-sm); }
#findCount[empty="true"] { color: var(--danger-ink); }
#findReplaced { color: var(--text-muted); font-size: var(--fs-sm); }
QToolButton#findBarButton { background: transparent; border: none; border-radius: var(--radius-sm); padding: 4px; }
QToolButton#findBarButton:hover { background-color: var(--hover); }
QToolButton#findBarButton:disabled { background: transparent; }

#columnPlaceholder { background: transparent; }
#placeholderText { color: var(--text-muted); }
)QSS";

// The page without the paper look: the card's own surface.
constexpr const char* kPlainPageRules = R"QSS(
#itemPage { background-color: var(--bg-elevated); border: none; border-top: var(--hairline) solid var(--border-soft); }
#pageHead { background-color: var(--bg-elevated); border: none; border-bottom: var(--hairline) solid var(--border-soft); }
)QSS";

// The paper page: the head shaded from a touch of accent into the sunken paper.
constexpr const char* kPaperPageRules = R"QSS(
#pageHead {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 var(--head-top), stop: 1 var(--bg-sunken));
    border: none; border-bottom: var(--hairline) solid var(--border-soft);
}
)QSS";

// Rules shared by both page looks; one of kPlainPageRules or kPaperPageRules is appended after
// them. --row-alt here and --head-top in the paper rules are set only by pageStyleSheet.
constexpr const char* kPageRules = R"QSS(
#pageBody, #pageFields { background: transparent; border: none; }
#subjectCaption { color: var(--text-muted); font-size: var(--fs-xs); }
QLabel[metaLabel="true"] { color: var(--text-muted); font-size: var(--fs-sm); }
QLabel[faint="true"] { color: var(--text-faint); }
#fieldLabel { color: var(--text-muted); font-size: var(--fs-sm); font-weight: 700; }
#attachmentNumber { color: var(--accent-ink); font-size: var(--fs-sm); font-weight: 700; }
#suspectBadge {
    color: var(--warn); font-size: var(--fs-xs); font-weight: 700;
    border: var(--hairline) solid var(--warn); border-radius: var(--radius-xs); padding: 1px 6px;
}
#suspectUpstreams { border: var(--hairline) solid var(--warn); border-radius: var(--radius-xs); }
#suspectHeading { color: var(--warn); font-size: var(--fs-sm); font-weight: 700; }
QLineEdit#captionEditor {
    background-color: transparent; color: var(--text); font-weight: 600;
    border: var(--hairline) solid transparent; border-radius: var(--radius-xs); padding: 2px 6px;
}
QLineEdit#captionEditor:hover { border-color: var(--border); }
QLineEdit#captionEditor:focus { border: 2px solid var(--focus-ring); padding: 1px 5px; background-color: var(--bg-sunken); }
#tableGrid { background: transparent; border: none; }
QScrollArea#tableFrame { background-color: var(--bg-elevated); border: var(--hairline) solid var(--border); border-radius: 0; }
#tableInner, #headingRow { background-color: var(--bg-elevated); }
#headingCell {
    background-color: var(--bg-sunken); border: none;
    border-right: var(--hairline) solid var(--border-soft); border-bottom: var(--hairline) solid var(--border);
}
#headingTools { background-color: var(--bg-sunken); }
QLineEdit#headingEditor {
    background: transparent; color: var(--text); font-size: var(--fs-table); font-weight: 700;
    border: var(--hairline) solid transparent; border-radius: var(--radius-xs); padding: 2px 4px;
}
QLineEdit#headingEditor:hover { border-color: var(--border); }
QLineEdit#headingEditor:focus { border: 2px solid var(--focus-ring); padding: 1px 3px; background-color: var(--bg-elevated); }
#headingCell QToolButton { background: transparent; border: none; border-radius: var(--radius-xs); padding: 2px; }
#headingCell QToolButton:hover { background-color: var(--hover); }
#headingCell QToolButton[danger="true"]:hover { background-color: var(--danger-bg); }
#headingCell QToolButton:focus { border: 2px solid var(--focus-ring); padding: 0; }
QTableView#gridView {
    background-color: var(--bg-elevated); alternate-background-color: var(--row-alt);
    color: var(--text); font-size: var(--fs-table); gridline-color: var(--border-soft);
    border: none; outline: 0;
}
QPlainTextEdit#cellEditor {
    background-color: var(--bg-elevated); color: var(--text); font-size: var(--fs-table);
    border: 2px solid var(--focus-ring); padding: 2px 6px;
}
QPushButton#gridTool { font-size: var(--fs-sm); padding: 2px 8px; }
#shapeText { color: var(--text-muted); font-size: var(--fs-sm); }
#shapeVerdict { font-size: var(--fs-sm); border-radius: var(--radius-xs); padding: 0 6px; }
#shapeVerdict[verdict="ok"] { color: var(--success); background-color: var(--success-bg); }
#shapeVerdict[verdict="ng"] { color: var(--danger); background-color: var(--danger-bg); font-weight: 700; }
#pasteBox { background-color: var(--bg-sunken); border: var(--hairline) solid var(--border); border-radius: var(--radius); }
QPlainTextEdit#pasteText { background-color: var(--bg-elevated); color: var(--text); font-size: var(--fs-table); }
#pasteHint { color: var(--text-muted); font-size: var(--fs-xs); }
#pageActions { background: transparent; border: none; border-top: var(--hairline) solid var(--border-soft); }
)QSS";

// Only the panel and the separators: the entries are drawn by the platform style from the menu's
// palette, so that one entry (削除) can take the danger colour.
constexpr const char* kMenuRules = R"QSS(
QMenu#contextMenu {
    background-color: var(--bg-elevated); border: var(--hairline) solid var(--border-strong);
    padding: 4px; font-size: var(--fs-sm);
    selection-background-color: var(--accent-wash-2); selection-color: var(--text);
}
QMenu#contextMenu::separator { height: 1px; background-color: var(--border-soft); margin: 4px 6px; }
)QSS";

// Writes a colour as #AARRGGBB with alpha first, so translucent tokens keep their alpha in the
// sheet.
QString hex(const Rgba& c) {
    return appearance::toQColor(c).name(QColor::HexArgb);
}

// Each colour token goes in under the name tokenName gives it, followed by the accent tint and the
// sizes. The result holds only names common to every sheet.
QHash<QString, QString> variables(const appearance::ColorSet& colors) {
    QHash<QString, QString> vars;
    for (std::size_t i = 0; i < appearance::kColorTokenCount; ++i) {
        // Each index from 0 to kColorTokenCount - 1 is cast straight to a ColorToken, so the loop
        // relies on the tokens being numbered without gaps.
        auto token = static_cast<ColorToken>(i);
        std::string_view name = appearance::tokenName(token);
        vars.insert(QString::fromLatin1(name.data(), qsizetype(name.size())), hex(colors[token]));
    }
    // The tint is a computed colour, not a token, so it is added by name; layoutStyleSheet also
    // uses it for the chip border in the accent case.
    vars.insert(QStringLiteral("--accent-tint"), appearance::accentTint(colors).name(QColor::HexArgb));
    // Sizes are pixel values; each name here must match the var(--…) spelling used in the rules to
    // be replaced.
    const std::pair<const char*, double> sizes[] = {
        {"--radius-xs", size::radiusXs}, {"--radius-sm", size::radiusSm}, {"--radius", size::radius},
        {"--fs-h1", size::fsH1},         {"--fs-h2", size::fsH2},         {"--fs-body", size::fsBody},
        {"--fs-table", size::fsTable},   {"--fs-sm", size::fsSm},         {"--fs-xs", size::fsXs},
        {"--hairline", size::hairline},
    };
    // Each size is stored as the text cssSize makes of its pixel value, for instance the hairline
    // width for --hairline.
    for (const auto& [name, px] : sizes) vars.insert(QString::fromLatin1(name), shell::views::cssSize(px));
    return vars;
}


}  // namespace

// The layout sheet in the view colours. For example, the light theme (or the pewter surface) gives
// chips an AccentWash fill, AccentInk text and the accent tint as their edge. Any other theme on
// any other surface gives a BgSunken fill, TextMuted text and a BorderSoft edge.
QString layoutStyleSheet(const appearance::AppearanceState& state) {
    const appearance::ColorSet colors = appearance::viewColors(state);
    QHash<QString, QString> vars = variables(colors);
    // The light theme and the pewter surface draw child chips in the accent; the other surfaces
    // keep them quiet.
    const bool accentChips = state.theme == appearance::Theme::Light || state.surface == appearance::Surface::Pewter;
    // These three chip names are not in the token set, so they are added after variables() and
    // before substitution.
    vars.insert(QStringLiteral("--chip-bg"), hex(colors[accentChips ? ColorToken::AccentWash : ColorToken::BgSunken]));
    vars.insert(QStringLiteral("--chip-text"),
                hex(colors[accentChips ? ColorToken::AccentInk : ColorToken::TextMuted]));
    vars.insert(QStringLiteral("--chip-border"), accentChips ? appearance::accentTint(colors).name(QColor::HexArgb)
                                                             : hex(colors[ColorToken::BorderSoft]));
    return appearance::substituteVariables(QString::fromUtf8(kLayoutRules), vars);
}

// The page sheet, built from the page colours rather than the view colours, so the paper palette
// reaches the page when paper is on.
QString pageStyleSheet(const appearance::AppearanceState& state) {
    const appearance::ColorSet colors = appearance::pageColors(state);
    const bool paper = state.paper == appearance::Paper::On;
    QHash<QString, QString> vars = variables(colors);
    // --head-top mixes the accent at 0.06 with the sunken colour; only the paper head gradient
    // uses it, as its top stop.
    vars.insert(QStringLiteral("--head-top"),
                hex(appearance::mix(colors[ColorToken::Accent], 0.06, colors[ColorToken::BgSunken])));
    // --row-alt, the grid's alternate row colour, mixes the paper extras' inner hairline at 0.025
    // with the elevated surface. The hairline is forced to alpha 1.0 first. The same recipe is
    // used with paper on or off.
    vars.insert(QStringLiteral("--row-alt"),
                hex(appearance::mix(appearance::withAlpha(appearance::paperExtras().innerHairline, 1.0), 0.025,
                                    colors[ColorToken::BgElevated])));
    // Exactly one of the two look-specific rule sets is added, chosen by the paper flag, after the
    // shared page rules.
    QString rules = QString::fromUtf8(kPageRules) + QString::fromUtf8(paper ? kPaperPageRules : kPlainPageRules);
    // In the paper look every control of the page takes the paper palette, not just the page's own rules.
    const QString base = paper ? appearance::styleSheet(colors, true) : QString();
    return base + appearance::substituteVariables(rules, vars);
}

// Substitutes only the names from variables(). Names set by layoutStyleSheet or pageStyleSheet,
// such as --chip-bg or --row-alt, are not available to rules passed here.
QString viewRules(const appearance::AppearanceState& state, const char* rules) {
    return appearance::substituteVariables(QString::fromUtf8(rules), variables(appearance::viewColors(state)));
}

// The menu rules use only the shared names, so viewRules is enough. They always take the view
// colours, so a menu keeps the view palette even when opened over a paper page.
QString menuStyleSheet(const appearance::AppearanceState& state) {
    return viewRules(state, kMenuRules);
}

}  // namespace quild::views
