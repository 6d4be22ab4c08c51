#pragma once
// The interface icons, drawn in a token colour. The carried SVGs stroke with currentColor; each
// is rendered with that colour put in, at the screen's pixel ratio, and kept for reuse.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <string_view>

namespace quild::shell::views {

// A square pixmap `logicalSize` px wide for the given device pixel ratio; a null pixmap when the
// icon is not carried.
QPixmap iconPixmap(std::string_view name, const QColor& color, int logicalSize, qreal devicePixelRatio);
// The same as an icon for buttons, at the application's pixel ratio.
QIcon icon(std::string_view name, const QColor& color, int logicalSize);

}  // namespace quild::shell::views
