#pragma once
// The brand mark: a tile with a spine of three nodes (the top one a flame with a tick) and three
// bars, on a 128-unit square; and the header mark, the same drawing without the tile, in the
// current text colour.
#include <QWidget>

#include "appearance/design_tokens.h"

class QPainter;

namespace quild::shell::views {

// Draws the whole mark into `target` (a square), scaled from the 128-unit square.
void paintBrandMark(QPainter& painter, const QRectF& target, const appearance::BrandPalette& palette);

// The header mark's colours: the text colour and its fainter forms come from the token set.
struct HeaderMarkColors {
    QColor text;
    QColor flame;
    QColor tick;
};
// Draws the mark without tile and inner edge, its drawing filling the height of `target`.
void paintHeaderMark(QPainter& painter, const QRectF& target, const HeaderMarkColors& colors);

// The mark at a fixed square size, in the palette of the current theme and surface.
class BrandMark : public QWidget {
public:
    BrandMark(int size, QWidget* parent = nullptr);
    void setPalette(const appearance::BrandPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    appearance::BrandPalette palette_;
};

// The header's small mark, 22 px high.
class HeaderMark : public QWidget {
public:
    explicit HeaderMark(QWidget* parent = nullptr);
    void setColors(const HeaderMarkColors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeaderMarkColors colors_;
};

}  // namespace quild::shell::views
