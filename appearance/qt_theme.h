#pragma once
// The resolved design tokens turned into Qt: colours, the application palette and the generated
// style sheet. Views ask for colours here; no view writes a colour literal.
//
// Widgets pick their look from the style sheet through dynamic properties:
//   QPushButton   variant = "accent" | "plain"
//   QLabel        textRole = "caption" | "hint" | "error" | "section" | "title" | "rowLabel"
//   QFrame        segmented = true   (a sunken strip of checkable QPushButtons)
//   object names  modalBox, modalHeader, modalTitle, modalBody, modalFooter, itemPage
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QString>

#include "appearance/appearance_store.h"
#include "appearance/design_tokens.h"

class QApplication;
class QWidget;

namespace quild::appearance {

QColor toQColor(const Rgba& c);
QColor color(const ColorSet& set, ColorToken token);

// Fonts of the three roles at a pixel size (weights as QFont::Weight). Fractional sizes (12.5 px)
// are kept exact through the point size at the 96 dpi logical resolution.
QFont japaneseFont(double pixelSize, int weight = QFont::Normal);
QFont latinDisplayFont(double pixelSize, int weight = QFont::Normal);
QFont monospaceFont(double pixelSize, int weight = QFont::Normal);

// Registers the fonts carried inside the program (once). Answers the families that loaded.
QStringList registerCarriedFonts();

// The style sheet of the whole window for a token set; `paperPage` adds the rules of the item
// page subtree (object name "itemPage").
QString styleSheet(const ColorSet& colors, bool paperPage = false);

// `rules` with every var(--name) replaced by its value in `vars`; an unknown name stays visible in
// the sheet (and Qt ignores the declaration).
QString substituteVariables(const QString& rules, const QHash<QString, QString>& vars);

// The application palette of a token set (what the style sheet does not paint).
QPalette palette(const ColorSet& colors);

// Applies palette, default font and style sheet to the application for the current appearance.
void applyAppearance(QApplication& app, const AppearanceState& state);

// The token set of the views outside item pages as last applied (the defaults before that). For
// widgets that paint themselves (overlays, shadows, marks).
const ColorSet& activeColors();

// The accent-tinted border of highlighted chips and segments (36 % accent).
QColor accentTint(const ColorSet& colors);

// The one easing of every motion (overlays fading in, cards lifting, the column scrolling): the
// cubic Bézier of the motion tokens.
QEasingCurve motionEasing();

}  // namespace quild::appearance
