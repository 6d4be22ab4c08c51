#pragma once
// The link editor's geometry in the coordinates of its two columns (origin at the top-left corner of
// the upstream column): rows, ports, the curve of a link and of a drag, and what lies under a point.
// Every curve here runs from one side to the other with its two control points level with its ends,
// so its height grows monotonically along it: the part inside a band of heights is one piece, found
// in closed form. That is what lets the editor paint and hit-test only what is in view.
#include <cstddef>
#include <limits>
#include <optional>

namespace quild::linkgeo {

inline constexpr double kRowHeight = 36;
inline constexpr double kColumnWidth = 300;
inline constexpr double kGap = 150;
inline constexpr double kTotalWidth = 2 * kColumnWidth + kGap;  // 750
inline constexpr double kControlOffset = 0.4 * kGap;            // 60
inline constexpr double kPortDiameter = 12;
inline constexpr double kUpstreamPortX = kColumnWidth;           // 300
inline constexpr double kDownstreamPortX = kColumnWidth + kGap;  // 450
inline constexpr double kStrokeWidth = 2.5;
inline constexpr double kHoverStrokeWidth = 4;

struct Point {
    double x = 0, y = 0;
};

enum class Side { Upstream, Downstream };

// The height of both columns: the longer one's rows, at least one row.
double contentHeight(std::size_t upstreamRows, std::size_t downstreamRows);
double rowCentre(std::size_t row);
// The row at height y, or none outside 0 .. rows.
std::optional<std::size_t> rowAt(double y, std::size_t rows);
// The rows that a band of heights touches, [first, last); empty when none.
struct RowRange {
    std::size_t first = 0, last = 0;
};
RowRange rowsIn(double top, double bottom, std::size_t rows);

struct Cubic {
    Point p0, c1, c2, p1;
    Point at(double t) const;
    // The piece between t0 and t1 (0 <= t0 <= t1 <= 1), itself a cubic.
    Cubic piece(double t0, double t1) const;
};

// A link from upstream row i to downstream row j: (300, 36i+18) → (450, 36j+18), control points 60
// px inside each end.
Cubic linkCurve(std::size_t upstreamRow, std::size_t downstreamRow);
// The curve a drag shows, of the same shape, from the source port to the pointer.
Cubic dragCurve(Side source, std::size_t row, Point pointer);

// The span of t over which the curve's height lies within [top, bottom]; none when the curve stays
// outside. Valid for the curves above (height monotonic in t).
struct Span {
    double t0 = 0, t1 = 1;
};
std::optional<Span> spanWithin(const Cubic& curve, double top, double bottom);

// Whether the curve stays within `tolerance` of the straight line between its ends (its control
// points do): the visible piece of a link spanning many rows is, and is drawn as a line.
bool nearlyStraight(const Cubic& curve, double tolerance);

// The distance from the point to the curve, looked at only near the point's height: infinity when
// the curve does not come within `reach` of it vertically.
double distanceTo(const Cubic& curve, Point p, double reach);

// The port whose circle holds the point: an upstream port on the right edge of a row of the left
// column, a downstream port on the left edge of a row of the right column.
struct Port {
    Side side = Side::Upstream;
    std::size_t row = 0;
    bool operator==(const Port&) const = default;
};
std::optional<Port> portAt(Point p, std::size_t upstreamRows, std::size_t downstreamRows, double slack = 2);

}  // namespace quild::linkgeo
