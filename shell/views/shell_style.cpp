/*
 * Produces the shell's style sheet from the current appearance. A fixed rule text names its values
 * as var(--name); variables builds the name-to-value table from the state, with every colour token
 * as hex ARGB, one derived accent edge colour and the token sizes through cssSize. shellStyleSheet
 * hands text and table to substituteVariables. The result depends only on the state passed in, so
 * a new appearance needs a new call.
 */
#include "shell/views/shell_style.h"

#include <QHash>
#include <cmath>

#include "appearance/qt_theme.h"

namespace quild::shell::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// The role, compact and accent selectors match dynamic properties on the header's buttons. A
// focused file button trades its hairline border for a 2 px ring and has one pixel less padding on
// each side, which keeps the label in place when the hairline is one pixel; compact buttons keep
// zero padding in both states.
constexpr const char* kRules = R"QSS(
#headerBar {
    background-color: var(--bg-elevated);
    border: none; border-bottom: var(--hairline) solid var(--border);
}
#wordMark { color: var(--text); }

#headerBar QToolButton[role="file"] {
    background-color: transparent; color: var(--text);
    border: var(--hairline) solid transparent; border-radius: var(--radius-sm);
    min-width: 0; max-width: 1000px; min-height: 28px; max-height: 28px;
    padding: 0 8px 0 6px; font-size: var(--fs-sm);
}
#headerBar QToolButton[role="file"][compact="true"] { padding: 0; }
#headerBar QToolButton[role="file"]:hover { background-color: var(--hover); }
#headerBar QToolButton[role="file"]:pressed { background-color: var(--bg-sunken); }
#headerBar QToolButton[role="file"]:disabled { background-color: transparent; }
#headerBar QToolButton[role="file"]:focus { border: 2px solid var(--focus-ring); padding: 0 7px 0 5px; }
#headerBar QToolButton[role="file"][compact="true"]:focus { padding: 0; }
#headerBar QToolButton[role="file"][accent="true"] { color: var(--accent-ink); }
#headerBar QToolButton[role="file"][accent="true"]:hover {
    background-color: var(--accent-wash); border-color: var(--accent-edge);
}
#headerBar QToolButton[role="file"][accent="true"]:focus { border: 2px solid var(--focus-ring); }

#headerBar QToolButton[role="tool"] {
    background-color: transparent; color: var(--text-muted);
    border: var(--hairline) solid var(--border); border-radius: var(--radius-sm);
    min-width: 30px; max-width: 30px; min-height: 30px; max-height: 30px; padding: 0;
}
#headerBar QToolButton[role="tool"]:hover { background-color: var(--hover); }
#headerBar QToolButton[role="tool"]:pressed { background-color: var(--bg-sunken); }
#headerBar QToolButton[role="tool"]:focus { border: 2px solid var(--focus-ring); }

#toolbarSeparator { background-color: var(--border); border: none; }
QMenu#traceMenu {
    background-color: var(--bg-elevated); color: var(--text);
    border: var(--hairline) solid var(--border-strong); padding: 4px; font-size: var(--fs-sm);
}
QMenu#traceMenu::item { padding: 5px 12px 5px 8px; border-radius: var(--radius-sm); }
QMenu#traceMenu::item:selected { background-color: var(--accent-wash-2); color: var(--text); }
QMenu#traceMenu::item:disabled { color: var(--text-faint); }
#fileName { color: var(--text-muted); font-size: var(--fs-sm); }

#welcomeScreen, #welcomeScreen > QWidget > QWidget { background: transparent; border: none; }
#welcomeLead { color: var(--text-muted); }
#welcomeVersion { color: var(--text-muted); }
#sectionHeading { color: var(--text-muted); font-size: var(--fs-sm); font-weight: 700; }
#templateCard QLabel#cardName { font-size: var(--fs-h2); font-weight: 600; color: var(--text); }
#templateCard QLabel#cardDescription { font-size: var(--fs-sm); color: var(--text-muted); }
#templateCard QLabel#genreIcon { background-color: var(--bg-sunken); border-radius: var(--radius-sm); }
#templateCard QLabel#genreBadge {
    background-color: var(--bg-sunken); color: var(--text-muted);
    border: var(--hairline) solid var(--border-soft); border-radius: 9px;
    padding: 0 8px; font-size: var(--fs-xs);
}

#helpVersion { color: var(--text-muted); }
#helpDescription { color: var(--text-muted); }
#helpTable { background-color: var(--bg-sunken); border: none; border-radius: var(--radius); }
#helpTable QLabel[textRole="rowLabel"] { color: var(--text-muted); font-size: var(--fs-sm); }

#unsavedNote { color: var(--text-muted); }
#unsavedDiscard { border-color: transparent; }
#unsavedDiscard:focus { border-color: var(--focus-ring); }

#documentPlaceholder { background-color: var(--bg); }
#placeholderTitle { font-size: var(--fs-h1); font-weight: 700; color: var(--text); }
#placeholderNote { color: var(--text-muted); }
)QSS";

// HexArgb gives #AARRGGBB, so a token's alpha reaches the sheet instead of being dropped.
QString hex(const QColor& c) { return c.name(QColor::HexArgb); }

QHash<QString, QString> variables(const appearance::AppearanceState& state) {
    const appearance::ColorSet colors = appearance::viewColors(state);
    QHash<QString, QString> vars;
    // Walks every token by its numeric value from zero up to kColorTokenCount, naming each with
    // tokenName.
    for (std::size_t i = 0; i < appearance::kColorTokenCount; ++i) {
        auto token = static_cast<ColorToken>(i);
        std::string_view name = appearance::tokenName(token);
        vars.insert(QString::fromLatin1(name.data(), qsizetype(name.size())), hex(appearance::color(colors, token)));
    }
    // The accent buttons' hover edge: 40 % accent, 45 % in the light theme.
    double edge = state.theme == appearance::Theme::Light ? 0.45 : 0.40;
    // Derived rather than a token: the accent colour passed through withAlpha at the theme's edge
    // fraction.
    vars.insert(QStringLiteral("--accent-edge"),
                hex(appearance::toQColor(appearance::withAlpha(colors[ColorToken::Accent], edge))));
    const std::pair<const char*, double> sizes[] = {
        {"--radius-xs", size::radiusXs}, {"--radius-sm", size::radiusSm}, {"--radius", size::radius},
        {"--radius-lg", size::radiusLg}, {"--fs-h1", size::fsH1},         {"--fs-h2", size::fsH2},
        {"--fs-body", size::fsBody},     {"--fs-sm", size::fsSm},         {"--fs-xs", size::fsXs},
        {"--hairline", size::hairline},
    };
    // These sizes are in pixels and go through cssSize like any other length.
    for (const auto& [name, px] : sizes) vars.insert(QString::fromLatin1(name), cssSize(px));
    return vars;
}

}  // namespace

QString cssSize(double px) {
    if (px == std::floor(px)) return QStringLiteral("%1px").arg(int(px));
    return QStringLiteral("%1pt").arg(px * 0.75);
}

// The rule text is converted and substituted again on every call; nothing is kept between
// appearances.
QString shellStyleSheet(const appearance::AppearanceState& state) {
    return appearance::substituteVariables(QString::fromUtf8(kRules), variables(state));
}

}  // namespace quild::shell::views
