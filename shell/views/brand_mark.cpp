/*
 * Draws the mark in a 128-unit square with QPainter. paintBrandMark scales that square onto the
 * target and adds the tile and its inner edge. paintHeaderMark scales so that the 85-unit square
 * at (25, 23) fills the target's height, and it leaves out the tile. Both functions hand a
 * MarkInks set to paintSpineAndBars, which draws the shared figure. The two widgets keep their
 * colours, repaint through update() when the colours change, and paint through these functions on
 * each paint event.
 */
#include "shell/views/brand_mark.h"

#include <QPainter>
#include <QPainterPath>

#include "appearance/qt_theme.h"

namespace quild::shell::views {

namespace {

using appearance::toQColor;

// The side of the unit square; for example, a 32 px target gives a scale of 32 / 128 = 0.25.
constexpr qreal kUnits = 128;
// The part of the square the header mark's drawing covers (spine, nodes and bars with their
// strokes), as a square so the mark keeps its proportions.
constexpr qreal kHeaderLeft = 25, kHeaderTop = 23, kHeaderSide = 85;

QPen strokePen(const QColor& color, qreal width, Qt::PenCapStyle cap = Qt::FlatCap) {
    QPen pen(color, width);
    pen.setCapStyle(cap);
    // Only the tick asks for round caps; every other stroke gets flat caps and mitred joins.
    pen.setJoinStyle(cap == Qt::RoundCap ? Qt::RoundJoin : Qt::MiterJoin);
    return pen;
}

// The drawing shared by both marks, in mark units; the painter is already scaled.
struct MarkInks {
    QColor line, node, nodeStroke, flame, tick, bar1, bar2;
    bool fillNodes;
};

// The order matters: the spine goes first so the nodes cover it, and the flame goes after the
// line, covering its top end at (42, 40), with the tick drawn on top.
void paintSpineAndBars(QPainter& p, const MarkInks& ink) {
    p.setPen(strokePen(ink.line, 5));
    p.drawLine(QPointF(42, 40), QPointF(42, 88));

    p.setPen(strokePen(ink.nodeStroke, 5));
    // With fillNodes false the nodes are hollow rings, and ink.node is not used.
    p.setBrush(ink.fillNodes ? QBrush(ink.node) : QBrush(Qt::NoBrush));
    p.drawEllipse(QPointF(42, 64), 11, 11);
    p.drawEllipse(QPointF(42, 88), 11, 11);

    p.setPen(Qt::NoPen);
    p.setBrush(ink.flame);
    p.drawEllipse(QPointF(42, 40), 11.5, 11.5);

    // The tick runs (37, 40) → (40.6, 43.8) → (46.8, 36.4): a short stroke down, then a longer one
    // up.
    QPointF tick[] = {{37, 40}, {37 + 3.6, 40 + 3.8}, {37 + 3.6 + 6.2, 40 + 3.8 - 7.4}};
    p.setPen(strokePen(ink.tick, 3.4, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(tick, 3);

    p.setPen(Qt::NoPen);
    p.setBrush(ink.bar1);
    p.drawRoundedRect(QRectF(62, 36, 46, 8), 4, 4);
    p.setBrush(ink.bar2);
    p.drawRoundedRect(QRectF(62, 60, 46, 8), 4, 4);
    // The third bar is shorter (34 units against 46) and shares bar2 with the second.
    p.drawRoundedRect(QRectF(62, 84, 34, 8), 4, 4);
}

QColor faded(QColor c, qreal opacity) {
    // This multiplies the alpha the colour already has; for example, 0.8 × 0.55 gives 0.44.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The tick sits on the flame like text on an accent button.
QColor tickInk() { return appearance::color(appearance::activeColors(), appearance::ColorToken::OnAccent); }

}  // namespace

void paintBrandMark(QPainter& p, const QRectF& target, const appearance::BrandPalette& palette) {
    // save and restore keep the transform, pen and brush from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.topLeft());
    // The x and y factors are separate, so a target that is not square stretches the mark.
    p.scale(target.width() / kUnits, target.height() / kUnits);

    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(palette.tile));
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 20, 20);
    p.setPen(strokePen(toQColor(palette.inner), 1));
    p.setBrush(Qt::NoBrush);
    // A 1-unit stroke centred 0.5 inside the tile covers 6 to 7, so the edge lies within the tile.
    p.drawRoundedRect(QRectF(6.5, 6.5, 115, 115), 19.5, 19.5);

    paintSpineAndBars(p, {toQColor(palette.line), toQColor(palette.node), toQColor(palette.nodeStroke),
                          toQColor(palette.flame), tickInk(), toQColor(palette.bar1), toQColor(palette.bar2),
                          true});
    p.restore();
}

void paintHeaderMark(QPainter& p, const QRectF& target, const HeaderMarkColors& colors) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Only the height sets the scale; for example, the 22 px header gives 22 / 85 ≈ 0.259. The
    // second translate then brings (25, 23) to the target's corner.
    qreal scale = target.height() / kHeaderSide;
    p.translate(target.topLeft());
    p.scale(scale, scale);
    p.translate(-kHeaderLeft, -kHeaderTop);
    // The node colour is an empty QColor because fillNodes is false.
    paintSpineAndBars(p, {faded(colors.text, 0.55), QColor(), colors.text, colors.flame, colors.tick, colors.text,
                          faded(colors.text, 0.70), false});
    p.restore();
}

BrandMark::BrandMark(int size, QWidget* parent)
    : QWidget(parent), palette_(appearance::iconBrandPalette()) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void BrandMark::setPalette(const appearance::BrandPalette& palette) {
    palette_ = palette;
    update();
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBrandMark(painter, QRectF(rect()), palette_);
}

HeaderMark::HeaderMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(22, 22);
    setAttribute(Qt::WA_TranslucentBackground);
}

void HeaderMark::setColors(const HeaderMarkColors& colors) {
    colors_ = colors;
    update();
}

void HeaderMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintHeaderMark(painter, QRectF(rect()), colors_);
}

}  // namespace quild::shell::views
