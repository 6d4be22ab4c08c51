/*
 * Computes the link editor's layout in closed form. Rows are 36 px tall from y 0, ports sit at x
 * 300 and 450, and each link or drag is a cubic whose control points are level with its ends, so
 * its height is y0 + (y1 − y0)(3t² − 2t³). rowsIn and spanWithin narrow the work to a visible
 * band, and piece cuts out the part of a curve inside it. nearlyStraight lets that part be drawn
 * as a line, while distanceTo and portAt hit-test the pointer against curves and ports.
 */
#include "core/trace/link_geometry.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quild::linkgeo {

namespace {

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The parameter at which a curve whose height eases from y0 to y1 as 3t² − 2t³ reaches y.
double tAtHeight(double y0, double y1, double y) {
    // A level curve has one height for every t; spanWithin deals with that case before it calls
    // this.
    if (y1 == y0) return 0;
    // Clamping keeps heights beyond the ends at t 0 or 1, and keeps asin's argument within [−1,
    // 1].
    const double u = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
    // This is the root of u = 3t² − 2t³ that lies in [0, 1]: u 0 gives 0.5 − sin(π/6) = 0, u 1
    // gives 0.5 − sin(−π/6) = 1, and u 0.5 gives 0.5.
    return 0.5 - std::sin(std::asin(1 - 2 * u) / 3);
}

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Projects p onto the segment's line and clamps it to the segment; a zero-length segment falls
    // back to its start a.
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

double contentHeight(std::size_t upstreamRows, std::size_t downstreamRows) {
    // With 3 upstream and 5 downstream rows the height is 5 × 36 = 180; with no rows on either
    // side it is one row, 36.
    return static_cast<double>(std::max<std::size_t>({upstreamRows, downstreamRows, 1})) * kRowHeight;
}

double rowCentre(std::size_t row) { return static_cast<double>(row) * kRowHeight + kRowHeight / 2; }

std::optional<std::size_t> rowAt(double y, std::size_t rows) {
    // The negated test also rejects NaN, which would otherwise reach the cast.
    if (!(y >= 0)) return std::nullopt;
    // A y of 40 gives 40 / 36 = 1.1, so row 1; a y of exactly 36 already belongs to row 1.
    const auto row = static_cast<std::size_t>(y / kRowHeight);
    if (row >= rows) return std::nullopt;
    return row;
}

RowRange rowsIn(double top, double bottom, std::size_t rows) {
    // The negated comparison also turns away NaN edges, and a band wholly above the content
    // touches nothing.
    if (rows == 0 || !(bottom > top) || bottom <= 0) return {};
    // With top 50 and bottom 110 this gives floor(1.39) = 1 and ceil(3.06) = 4, so rows [1, 4);
    // with only 3 rows, last clamps to 3. A negative top starts at row 0 instead of casting a
    // negative value.
    const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(top / kRowHeight)));
    const auto last = static_cast<std::size_t>(std::max(0.0, std::ceil(bottom / kRowHeight)));
    return {std::min(first, rows), std::min(last, rows)};
}

Point Cubic::at(double t) const {
    const double s = 1 - t;
    // The Bernstein form, with s = 1 − t.
    return {s * s * s * p0.x + 3 * s * s * t * c1.x + 3 * s * t * t * c2.x + t * t * t * p1.x,
            s * s * s * p0.y + 3 * s * s * t * c1.y + 3 * s * t * t * c2.y + t * t * t * p1.y};
}

Cubic Cubic::piece(double t0, double t1) const {
    // de Casteljau: the tail from t0, then the head of that tail up to t1.
    auto split = [](const Cubic& c, double t, bool head) {
        const Point a = lerp(c.p0, c.c1, t), b = lerp(c.c1, c.c2, t), d = lerp(c.c2, c.p1, t);
        const Point ab = lerp(a, b, t), bd = lerp(b, d, t), m = lerp(ab, bd, t);
        return head ? Cubic{c.p0, a, ab, m} : Cubic{m, bd, d, c.p1};
    };
    // A t0 of 0 keeps the whole curve as the tail without splitting.
    Cubic tail = t0 > 0 ? split(*this, t0, false) : *this;
    if (t1 >= 1) return tail;
    // The head is cut in the tail's own parameter: t0 0.25 and t1 0.75 give 0.5 / 0.75 = 2/3. When
    // t0 is 1 the tail is a single point, and 0 avoids dividing by zero.
    const double local = t0 < 1 ? (t1 - t0) / (1 - t0) : 0;
    return split(tail, local, true);
}

Cubic linkCurve(std::size_t upstreamRow, std::size_t downstreamRow) {
    const double y0 = rowCentre(upstreamRow), y1 = rowCentre(downstreamRow);
    // Both control points sit 60 px into the gap, level with their ends, so the curve leaves and
    // arrives horizontally.
    return {{kUpstreamPortX, y0},
            {kUpstreamPortX + kControlOffset, y0},
            {kDownstreamPortX - kControlOffset, y1},
            {kDownstreamPortX, y1}};
}

Cubic dragCurve(Side source, std::size_t row, Point pointer) {
    const double y0 = rowCentre(row);
    // From an upstream port the curve heads right and the pointer's control point lies 60 px to
    // its left; a downstream drag mirrors this.
    if (source == Side::Upstream)
        return {{kUpstreamPortX, y0}, {kUpstreamPortX + kControlOffset, y0}, {pointer.x - kControlOffset, pointer.y}, pointer};
    return {{kDownstreamPortX, y0}, {kDownstreamPortX - kControlOffset, y0}, {pointer.x + kControlOffset, pointer.y}, pointer};
}

std::optional<Span> spanWithin(const Cubic& curve, double top, double bottom) {
    const double y0 = curve.p0.y, y1 = curve.p1.y;
    const double low = std::min(y0, y1), high = std::max(y0, y1);
    // The curve's heights stay between its end heights, so a band outside that range misses it
    // entirely.
    if (high < top || low > bottom) return std::nullopt;
    // A level curve that is inside the band lies in it from end to end.
    if (y0 == y1) return Span{0, 1};
    // The height runs up or down; the band's edges fall at two parameters, in either order.
    const double a = tAtHeight(y0, y1, top), b = tAtHeight(y0, y1, bottom);
    return Span{std::min(a, b), std::max(a, b)};
}

bool nearlyStraight(const Cubic& curve, double tolerance) {
    // The curve lies in the hull of its four points: close control points keep all of it close.
    return segmentDistance(curve.c1, curve.p0, curve.p1) <= tolerance &&
           segmentDistance(curve.c2, curve.p0, curve.p1) <= tolerance;
}

double distanceTo(const Cubic& curve, Point p, double reach) {
    // Only the part of the curve within reach above or below p can be within reach of it. Callers
    // should therefore compare the result against a distance no larger than reach.
    const auto span = spanWithin(curve, p.y - reach, p.y + reach);
    if (!span) return std::numeric_limits<double>::infinity();
    // Within the span the curve is at most a band of the gap's width: a short polyline follows it
    // closer than a tenth of a pixel.
    constexpr int kSteps = 32;
    double best = std::numeric_limits<double>::infinity();
    Point previous = curve.at(span->t0);
    for (int k = 1; k <= kSteps; ++k) {
        // Samples 33 points evenly in t across the span and keeps the nearest of the 32 chords
        // between them.
        const Point next = curve.at(span->t0 + (span->t1 - span->t0) * k / kSteps);
        best = std::min(best, segmentDistance(p, previous, next));
        previous = next;
    }
    return best;
}

std::optional<Port> portAt(Point p, std::size_t upstreamRows, std::size_t downstreamRows, double slack) {
    // With the default slack of 2 the radius is 8 px: 6 px for the 12 px port plus the slack.
    const double radius = kPortDiameter / 2 + slack;
    for (auto [side, x, rows] : {std::tuple{Side::Upstream, kUpstreamPortX, upstreamRows},
                                 std::tuple{Side::Downstream, kDownstreamPortX, downstreamRows}}) {
        // A cheap x test first skips the column whose ports are too far away.
        if (std::abs(p.x - x) > radius) continue;
        const auto row = rowAt(p.y, rows);
        if (!row) continue;
        // With the default slack the 8 px circle lies inside its 36 px row, so testing only the
        // row under p is enough.
        if (std::hypot(p.x - x, p.y - rowCentre(*row)) <= radius) return Port{side, *row};
    }
    return std::nullopt;
}

}  // namespace quild::linkgeo
