#pragma once
// Drop shadows of rounded boxes as the design tokens give them (offset, blur, colour), drawn as
// rings that fade outwards: close enough to a Gaussian at these small radii, and cheap.
#include <QRectF>
#include <vector>

#include "appearance/design_tokens.h"

class QPainter;

namespace quild::shell::views {

// `strength` 0..1 scales every layer's opacity (for shadows that fade in).
void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius,
                     const std::vector<appearance::ShadowLayer>& layers, qreal strength = 1.0);

// How far the shadow reaches beyond the box on any side.
int softShadowReach(const std::vector<appearance::ShadowLayer>& layers);

}  // namespace quild::shell::views
