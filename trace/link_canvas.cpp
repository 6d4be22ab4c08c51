/*
 * Draws the link editor's two record columns and the curves between them, and turns the pointer
 * into link, unlink and suspect-click requests. Scroll-bar values and kMargin map viewport points
 * to column coordinates and back, and painting and hit-testing go through that mapping. The state
 * shared by the event handlers is columns_, suspect_, hovered_, pressedLink_, drag_ and pointer_.
 * A press sets either drag_ (on a port) or pressedLink_ (on a curve); moves update pointer_, the
 * auto-scroll step or the hover; a release reads and clears them and then calls the callbacks.
 * setColumns keeps a live drag pointing at the record it started from.
 */
#include "trace/link_canvas.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
using linkgeo::Point;
using linkgeo::Side;
namespace geo = linkgeo;

// How far from a curve the pointer still touches it: the hovered stroke's half width and a pixel.
constexpr double kHitReach = geo::kHoverStrokeWidth / 2 + 1;
// Horizontal inset of a row's text inside its cell, on each side.
constexpr int kTextPadding = 12;
// Height in viewport pixels of the band at the top and bottom edges where a drag scrolls the view;
// the next constant is the timer's tick interval.
constexpr int kAutoScrollEdge = 28;
constexpr int kAutoScrollMs = 30;
// A curve piece closer than this to its chord is drawn as a line.
constexpr double kStraightTolerance = 0.25;
// Smoothed 2.5 px strokes cost about a microsecond per pixel of length. Beyond this much length in
// view (some fifty curves running the full height of the window) the pieces crowd the gap between
// the columns: they are drawn thin and unsmoothed, the curved ones as polylines of this many
// segments.
constexpr double kFullStrokeLength = 30000;
constexpr int kDenseSegments = 12;

// One cubic as a path from p0 through the controls c1 and c2 to p1. It is used both for visible
// pieces and for whole curves.
QPainterPath curvePath(const geo::Cubic& c) {
    QPainterPath path(QPointF(c.p0.x, c.p0.y));
    path.cubicTo(QPointF(c.c1.x, c.c1.y), QPointF(c.c2.x, c.c2.y), QPointF(c.p1.x, c.p1.y));
    return path;
}

}  // namespace

// Mouse tracking lets moves without a button reach mouseMoveEvent for hovering. The opaque
// attribute holds because paintEvent fills the whole viewport. One scroll step is one row.
LinkCanvas::LinkCanvas(Callbacks callbacks, QWidget* parent)
    : QAbstractScrollArea(parent), callbacks_(std::move(callbacks)), colors_(appearance::activeColors()) {
    setObjectName(QStringLiteral("linkCanvas"));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("リンク"));
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(static_cast<int>(geo::kRowHeight));
    horizontalScrollBar()->setSingleStep(static_cast<int>(geo::kRowHeight));
    autoScroll_.setInterval(kAutoScrollMs);
    QObject::connect(&autoScroll_, &QTimer::timeout, this, [this] { autoScroll(); });
    updateScrollBars();
}

// The hovered and pressed links are indexes into the old links list, so they are dropped rather
// than carried over.
void LinkCanvas::setColumns(LinkColumns columns, std::vector<bool> suspect) {
    // A drag under way follows its record: an undo while the button is held can add or take away
    // rows above it, and the drop must link the record the drag started from or nothing.
    std::optional<std::string> dragRid;
    // The drag's record id is taken before the columns are replaced, because after replacement
    // drag_->row may name a different record.
    if (drag_) {
        const std::vector<RecordRef>& side = records(drag_->side);
        if (drag_->row < side.size()) dragRid = side[drag_->row].rid;
    }
    columns_ = std::move(columns);
    suspect_ = std::move(suspect);
    hovered_.reset();
    pressedLink_.reset();
    if (drag_) {
        const std::vector<RecordRef>& side = records(drag_->side);
        // Three outcomes: the same rid still sits at the drag's row (stays), it moved (found, and
        // the row follows it), or it is gone, in which case the drag, pointer and timer are
        // cancelled. For example, a drag from row 5 with rid "a", after an undo inserts a row
        // above, continues from row 6. A drag whose row was already out of range has no rid and is
        // cancelled.
        const bool stays = dragRid && drag_->row < side.size() && side[drag_->row].rid == *dragRid;
        const auto found = !dragRid || stays ? side.end()
                                             : std::find_if(side.begin(), side.end(),
                                                            [&](const RecordRef& r) { return r.rid == *dragRid; });
        if (found != side.end()) {
            drag_->row = static_cast<std::size_t>(found - side.begin());
        } else if (!stays) {
            drag_.reset();
            pointer_.reset();
            autoScroll_.stop();
        }
    }
    // The range follows the new row counts; QScrollBar clamps its value into the new range.
    updateScrollBars();
    viewport()->update();
}

void LinkCanvas::setColors(const appearance::ColorSet& colors) {
    colors_ = colors;
    viewport()->update();
}

// Adds the scroll offsets and takes away the margin. At scroll 0, the viewport point (10, 10)
// becomes (-14, -14), which lies in the margin left of and above the first row. toViewport is the
// exact inverse.
Point LinkCanvas::toColumns(QPointF p) const {
    return {p.x() + horizontalScrollBar()->value() - kMargin, p.y() + verticalScrollBar()->value() - kMargin};
}

QPointF LinkCanvas::toViewport(Point p) const {
    return {p.x - horizontalScrollBar()->value() + kMargin, p.y - verticalScrollBar()->value() + kMargin};
}

// Content is the columns plus a margin on each side; the scroll range is content minus viewport,
// floored at 0. For example, content height 1000 + 48 in a 600 px viewport gives a range of
// 0..448, and a shorter content gives no scrolling.
void LinkCanvas::updateScrollBars() {
    const QSize view = viewport()->size();
    const int width = static_cast<int>(geo::kTotalWidth) + 2 * kMargin;
    const int height =
        static_cast<int>(geo::contentHeight(columns_.upstream.size(), columns_.downstream.size())) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void LinkCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The offsets are ignored: the whole viewport repaints from the new scroll values. During a drag
// the hover stays cleared.
void LinkCanvas::scrollContentsBy(int, int) {
    // The hovered curve may have moved away from the pointer.
    if (!drag_) setHovered(linkAt(viewport()->mapFromGlobal(QCursor::pos())));
    viewport()->update();
}

const std::vector<RecordRef>& LinkCanvas::records(Side side) const {
    return side == Side::Upstream ? columns_.upstream : columns_.downstream;
}

// Expects row < records(side).size(); it is not checked here.
QString LinkCanvas::rowText(Side side, std::size_t row) const {
    return qs(linkRowText(records(side)[row]));
}

// Joins the upstream's number and label with a space only when both are present: "R1" and "Foo"
// give "R1 Foo", and an empty number gives just "Foo".
QString LinkCanvas::linkToolTip(std::size_t link) const {
    if (!isSuspect(link) || link >= columns_.links.size()) return {};
    const RecordRef& upstream = columns_.upstream[columns_.links[link].upstream];
    std::string name = upstream.no;
    if (!name.empty() && !upstream.label.empty()) name += ' ';
    name += upstream.label;
    return QStringLiteral("要確認: 上流「") + qs(name) + QStringLiteral("」が変更されています");
}

// After the translate, drawing uses column coordinates; top and bottom are the column y range
// visible in the viewport.
void LinkCanvas::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), appearance::color(colors_, ColorToken::Bg));
    const Point topLeft = toColumns(QPointF(0, 0));
    const double top = topLeft.y, bottom = top + viewport()->height();
    p.translate(-topLeft.x, -topLeft.y);

    const QColor accent = appearance::color(colors_, ColorToken::Accent);
    const QColor warn = appearance::color(colors_, ColorToken::Warn);
    const QColor rowFill = appearance::color(colors_, ColorToken::BgElevated);
    const QPen hairline(appearance::color(colors_, ColorToken::Border), 1);
    const QColor text = appearance::color(colors_, ColorToken::Text);
    const QFontMetrics metrics(font());

    // Rows: only those in view.
    paintedRows_ = 0;
    for (Side side : {Side::Upstream, Side::Downstream}) {
        const std::size_t count = records(side).size();
        const geo::RowRange rows = geo::rowsIn(top, bottom, count);
        const double x = side == Side::Upstream ? 0 : geo::kDownstreamPortX;
        for (std::size_t r = rows.first; r < rows.last; ++r) {
            // Row r occupies y from r * kRowHeight for one row height. The upstream column starts
            // at x 0 and the downstream one at kDownstreamPortX.
            const QRectF cell(x, static_cast<double>(r) * geo::kRowHeight, geo::kColumnWidth, geo::kRowHeight);
            p.fillRect(cell, rowFill);
            p.setPen(hairline);
            // The half-pixel insets put the 1 px hairline on pixel centres.
            p.drawRect(cell.adjusted(0.5, 0.5, -0.5, 0.5));
            p.setPen(text);
            const QRectF textBox = cell.adjusted(kTextPadding, 0, -kTextPadding, 0);
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       metrics.elidedText(rowText(side, r), Qt::ElideRight, static_cast<int>(textBox.width())));
            ++paintedRows_;
        }
    }

    // Curves: the piece of each that crosses the viewport. Each is drawn on its own (one path of
    // thousands of crossing pieces would make every scanline sort thousands of edges), and a piece
    // that is straight to a fraction of a pixel, as the visible part of a link spanning many rows
    // is, as a line. When the pieces are so many and so long that they crowd the gap between the
    // columns, they are drawn as thin lines and polylines, on the painter's fast path.
    const double band = geo::kHoverStrokeWidth;
    // band widens the visible range by the hover stroke width above and below, so a stroke whose
    // centre line is just outside the view still gets its edge drawn.
    std::vector<QLineF> straight;
    std::vector<geo::Cubic> curved;
    std::vector<geo::Cubic> suspect;  // drawn whole, over the others
    double length = 0;
    for (std::size_t k = 0; k < columns_.links.size(); ++k) {
        // The hovered link is left out here and drawn last, wider and on top.
        if (hovered_ == k) continue;
        const geo::Cubic curve = geo::linkCurve(columns_.links[k].upstream, columns_.links[k].downstream);
        const auto span = geo::spanWithin(curve, top - band, bottom + band);
        if (!span) continue;
        // A suspect link keeps its whole curve rather than the visible piece, so its dash pattern
        // starts at the upstream end whatever the scroll position.
        if (isSuspect(k)) {
            suspect.push_back(curve);
            continue;
        }
        const geo::Cubic piece = curve.piece(span->t0, span->t1);
        // Each piece's length is estimated by its chord. For example, fifty 600 px chords sum to
        // 30000, which is not beyond kFullStrokeLength; one more makes the paint dense.
        length += std::hypot(piece.p1.x - piece.p0.x, piece.p1.y - piece.p0.y);
        if (geo::nearlyStraight(piece, kStraightTolerance))
            straight.emplace_back(piece.p0.x, piece.p0.y, piece.p1.x, piece.p1.y);
        else
            curved.push_back(piece);
    }
    // Counts what this paint draws; the hovered link is added below.
    paintedLinks_ = straight.size() + curved.size() + suspect.size();
    const bool dense = length > kFullStrokeLength;
    p.setRenderHint(QPainter::Antialiasing, !dense);
    p.setBrush(Qt::NoBrush);
    p.setPen(dense ? QPen(accent, 1) : QPen(accent, geo::kStrokeWidth, Qt::SolidLine, Qt::RoundCap));
    // All straight pieces are drawn with one call.
    if (!straight.empty()) p.drawLines(straight.data(), static_cast<int>(straight.size()));
    for (const geo::Cubic& piece : curved) {
        if (!dense) {
            p.drawPath(curvePath(piece));
            continue;
        }
        // Samples the piece at kDenseSegments + 1 evenly spaced parameters, 0, 1/12, … 1, and
        // joins them.
        QPointF points[kDenseSegments + 1];
        for (int i = 0; i <= kDenseSegments; ++i) {
            const geo::Point at = piece.at(double(i) / kDenseSegments);
            points[i] = QPointF(at.x, at.y);
        }
        p.drawPolyline(points, kDenseSegments + 1);
    }
    // Antialiasing comes back on for the suspect, hovered, port and drag strokes, whatever the
    // density.
    p.setRenderHint(QPainter::Antialiasing);
    // Suspect links are few: each whole, dashed from its upstream end, so the dashes stay put while
    // the view scrolls.
    p.setPen(QPen(warn, geo::kStrokeWidth, Qt::DashLine, Qt::FlatCap));
    for (const geo::Cubic& curve : suspect) p.drawPath(curvePath(curve));
    if (hovered_ && *hovered_ < columns_.links.size()) {
        const RowLink& link = columns_.links[*hovered_];
        p.setPen(isSuspect(*hovered_) ? QPen(warn, geo::kHoverStrokeWidth, Qt::DashLine, Qt::FlatCap)
                                      : QPen(accent, geo::kHoverStrokeWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(curvePath(geo::linkCurve(link.upstream, link.downstream)));
        ++paintedLinks_;
    }

    // Ports over the ends of the curves; the source of a drag (and the port it would land on) active.
    std::optional<geo::Port> target;
    if (drag_ && pointer_)
        if (auto port = geo::portAt(*pointer_, columns_.upstream.size(), columns_.downstream.size());
            port && port->side != drag_->side)
            target = port;
    const double radius = geo::kPortDiameter / 2;
    for (Side side : {Side::Upstream, Side::Downstream}) {
        const std::size_t count = records(side).size();
        const geo::RowRange rows = geo::rowsIn(top, bottom, count);
        const double x = side == Side::Upstream ? geo::kUpstreamPortX : geo::kDownstreamPortX;
        for (std::size_t r = rows.first; r < rows.last; ++r) {
            const geo::Port port{side, r};
            const bool active = drag_ == port || target == port;
            p.setPen(QPen(accent, 1.5));
            p.setBrush(active ? accent : rowFill);
            // Shrinking by 0.75, half the 1.5 pen width, keeps the outline inside the port
            // diameter.
            p.drawEllipse(QPointF(x, geo::rowCentre(r)), radius - 0.75, radius - 0.75);
        }
    }

    // The ghost curve appears only after the pointer has moved, because a press resets pointer_.
    if (drag_ && pointer_) {
        QColor ghost = accent;
        ghost.setAlphaF(0.6);
        QPen dashed(ghost, 2, Qt::DashLine, Qt::RoundCap);
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawPath(curvePath(geo::dragCurve(drag_->side, drag_->row, *pointer_)));
    }
}

// Rejects points outside the span between the two port columns, widened by kHitReach. It then
// skips each link whose end-row centres, widened the same way, don't span the point's y, and
// measures the rest. Because of <=, a later link wins a tie. The result is nullopt when nothing is
// within kHitReach.
std::optional<std::size_t> LinkCanvas::linkAt(QPointF viewportPoint) const {
    const Point at = toColumns(viewportPoint);
    if (at.x < geo::kUpstreamPortX - kHitReach || at.x > geo::kDownstreamPortX + kHitReach) return std::nullopt;
    std::optional<std::size_t> best;
    double bestDistance = kHitReach;
    for (std::size_t k = 0; k < columns_.links.size(); ++k) {
        const RowLink& link = columns_.links[k];
        const double y0 = geo::rowCentre(link.upstream), y1 = geo::rowCentre(link.downstream);
        if (at.y < std::min(y0, y1) - kHitReach || at.y > std::max(y0, y1) + kHitReach) continue;
        const double d = geo::distanceTo(geo::linkCurve(link.upstream, link.downstream), at, kHitReach);
        if (d <= bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// Repaints only when the hovered link actually changes.
void LinkCanvas::setHovered(std::optional<std::size_t> link) {
    if (hovered_ == link) return;
    hovered_ = link;
    viewport()->update();
}

void LinkCanvas::updateCursor(QPointF viewportPoint) {
    const bool onPort =
        geo::portAt(toColumns(viewportPoint), columns_.upstream.size(), columns_.downstream.size()).has_value();
    viewport()->setCursor(onPort || hovered_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Other buttons go to the base class. A press on a port starts a drag and clears the hover. A
// press elsewhere remembers the link under it, which may be none, for the release to compare.
void LinkCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    event->accept();
    const Point at = toColumns(event->position());
    if (auto port = geo::portAt(at, columns_.upstream.size(), columns_.downstream.size())) {
        drag_ = port;
        pointer_.reset();
        setHovered(std::nullopt);
        viewport()->update();
        return;
    }
    pressedLink_ = linkAt(event->position());
}

// Inside an edge band, the step grows by one pixel per two pixels of depth, plus one. With h =
// 600, y = 10 gives -(18 / 2) - 1 = -10 per tick, and y = 595 gives 23 / 2 + 1 = 12. Exactly at y
// 28 or 572 the step is 0. Outside a drag, only the hover changes.
void LinkCanvas::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (drag_) {
        pointer_ = toColumns(event->position());
        const double y = event->position().y();
        const int h = viewport()->height();
        autoScrollStep_ = y < kAutoScrollEdge ? -static_cast<int>((kAutoScrollEdge - y) / 2) - 1
                          : y > h - kAutoScrollEdge ? static_cast<int>((y - (h - kAutoScrollEdge)) / 2) + 1
                                                    : 0;
        // Starting the timer only when it is idle keeps each move from restarting its interval.
        if (autoScrollStep_ != 0 && !autoScroll_.isActive()) autoScroll_.start();
        if (autoScrollStep_ == 0) autoScroll_.stop();
        viewport()->update();
    } else {
        setHovered(linkAt(event->position()));
    }
    updateCursor(event->position());
}

// Each tick scrolls by the step, which the scroll bar clamps to its range. It re-reads the cursor
// because no move event arrives while the pointer stands still.
void LinkCanvas::autoScroll() {
    if (!drag_ || autoScrollStep_ == 0) {
        autoScroll_.stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + autoScrollStep_);
    pointer_ = toColumns(viewport()->mapFromGlobal(QCursor::pos()));
    viewport()->update();
}

// A drag takes precedence over a pressed link. The link callback always gets the upstream row
// first: a drag from downstream row 3 dropped on upstream row 7 calls link(7, 3).
void LinkCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    event->accept();
    const Point at = toColumns(event->position());
    if (drag_) {
        // Any release ends the drag; over a port of the other side it links the two records.
        const geo::Port source = *drag_;
        drag_.reset();
        pointer_.reset();
        autoScroll_.stop();
        viewport()->update();
        const auto target = geo::portAt(at, columns_.upstream.size(), columns_.downstream.size());
        if (target && target->side != source.side && callbacks_.link) {
            const bool fromUpstream = source.side == Side::Upstream;
            callbacks_.link(fromUpstream ? source.row : target->row, fromUpstream ? target->row : source.row);
        }
        return;
    }
    // exchange clears pressedLink_ on every path. A click counts only if the release lands on the
    // same link as the press, and that link is still an index of the current columns.
    const auto pressed = std::exchange(pressedLink_, std::nullopt);
    if (!pressed || linkAt(event->position()) != pressed || *pressed >= columns_.links.size()) return;
    // The link is copied, so the callbacks get a value independent of columns_.
    const RowLink link = columns_.links[*pressed];
    if (isSuspect(*pressed)) {
        if (callbacks_.suspectClicked) callbacks_.suspectClicked(link, event->position().toPoint());
    } else if (callbacks_.unlink) {
        callbacks_.unlink(link);
    }
}

// During a drag the hover stays as it is, that is, cleared.
void LinkCanvas::leaveEvent(QEvent* event) {
    if (!drag_) setHovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

// A suspect link under the pointer gets its message first. Otherwise a row's full text is shown,
// since the painted text may be elided. Returning true after ignore keeps the base class from
// handling the tooltip.
bool LinkCanvas::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Point at = toColumns(help->pos());
        if (const auto link = linkAt(help->pos()); link && isSuspect(*link)) {
            QToolTip::showText(help->globalPos(), linkToolTip(*link), viewport());
            return true;
        }
        for (Side side : {Side::Upstream, Side::Downstream}) {
            const double x = side == Side::Upstream ? 0 : geo::kDownstreamPortX;
            const std::size_t count = records(side).size();
            if (at.x < x || at.x >= x + geo::kColumnWidth) continue;
            if (auto row = geo::rowAt(at.y, count)) {
                QToolTip::showText(help->globalPos(), rowText(side, *row), viewport());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LinkCanvas::keyPressEvent(QKeyEvent* event) {
    // The arrows and page keys scroll as in any scrolled view; Home and End go to either end.
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        verticalScrollBar()->setValue(event->key() == Qt::Key_Home ? 0 : verticalScrollBar()->maximum());
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace quild::trace
