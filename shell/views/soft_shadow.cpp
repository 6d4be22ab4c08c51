#include "shell/views/soft_shadow.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "appearance/qt_theme.h"

namespace quild::shell::views {

void paintSoftShadow(QPainter& p, const QRectF& box, qreal radius,
                     const std::vector<appearance::ShadowLayer>& layers, qreal strength) {
    if (strength <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const appearance::ShadowLayer& layer : layers) {
        const QColor base = appearance::toQColor(layer.color);
        // Each ring adds a little opacity; the overlaps build up to the layer's colour at the box
        // edge and fade to nothing at `blur` px outside it.
        const int rings = std::max(1, layer.blur);
        const QRectF shifted = box.translated(layer.dx, layer.dy);
        for (int ring = rings; ring >= 1; --ring) {
            QColor c = base;
            c.setAlphaF(float(base.alphaF() * strength / rings));
            p.setBrush(c);
            const qreal grow = ring - rings / 2.0;
            p.drawRoundedRect(shifted.adjusted(-grow, -grow, grow, grow), radius + std::max<qreal>(0, grow),
                              radius + std::max<qreal>(0, grow));
        }
    }
    p.restore();
}

int softShadowReach(const std::vector<appearance::ShadowLayer>& layers) {
    int reach = 0;
    for (const appearance::ShadowLayer& layer : layers)
        reach = std::max(reach, layer.blur / 2 + std::max(std::abs(layer.dx), std::abs(layer.dy)));
    return reach;
}

}  // namespace quild::shell::views
