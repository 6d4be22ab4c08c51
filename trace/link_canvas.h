#pragma once
// The two record columns of the link editor and the curves between them, drawn by one widget. Only
// the rows and the parts of curves inside the viewport are painted and hit-tested, so a pair of
// thousands of records with tens of thousands of links scrolls as smoothly as a short one.
//
// A press on a port starts a drag; releasing over a port of the other side asks for that link; a
// click on a curve asks for its removal. A suspect link (its upstream changed since the link was
// stamped) is drawn dashed in the warning colour and names the changed upstream when hovered; a
// click on it asks what to do instead of removing it. The canvas changes nothing itself: it
// reports through the callbacks and is handed the new columns when the project changes.
#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "appearance/design_tokens.h"
#include "core/trace/link_geometry.h"
#include "core/trace/link_pairs.h"

namespace quild::trace {

class LinkCanvas : public QAbstractScrollArea {
public:
    struct Callbacks {
        // Link downstream row to upstream row.
        std::function<void(std::size_t upstream, std::size_t downstream)> link;
        // Remove the link (an entry of columns().links).
        std::function<void(const RowLink& link)> unlink;
        // A click on a suspect link, at that viewport point.
        std::function<void(const RowLink& link, QPoint viewportPoint)> suspectClicked;
    };

    LinkCanvas(Callbacks callbacks, QWidget* parent = nullptr);

    // The columns shown; the scroll position stays where it was (within the new height).
    // `suspect` holds one flag per entry of columns.links (none: no link is suspect).
    void setColumns(LinkColumns columns, std::vector<bool> suspect = {});
    const LinkColumns& columns() const { return columns_; }
    bool isSuspect(std::size_t link) const { return link < suspect_.size() && suspect_[link]; }
    // What hovering a link tells: for a suspect link, which upstream changed; empty otherwise.
    QString linkToolTip(std::size_t link) const;
    void setColors(const appearance::ColorSet& colors);

    // Space around the columns inside the viewport.
    static constexpr int kMargin = 24;

    // A point of the viewport in column coordinates, and back.
    linkgeo::Point toColumns(QPointF viewportPoint) const;
    QPointF toViewport(linkgeo::Point columnsPoint) const;

    // What a test or a look at the view may ask: the link under a viewport point, the hovered link,
    // the drag in progress, and how many links the last paint drew.
    std::optional<std::size_t> linkAt(QPointF viewportPoint) const;
    std::optional<std::size_t> hoveredLink() const { return hovered_; }
    std::optional<linkgeo::Port> dragSource() const { return drag_; }
    std::size_t paintedLinks() const { return paintedLinks_; }
    std::size_t paintedRows() const { return paintedRows_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    void setHovered(std::optional<std::size_t> link);
    void updateCursor(QPointF viewportPoint);
    void autoScroll();
    // One column's records.
    const std::vector<RecordRef>& records(linkgeo::Side side) const;
    QString rowText(linkgeo::Side side, std::size_t row) const;

    Callbacks callbacks_;
    LinkColumns columns_;
    std::vector<bool> suspect_;
    appearance::ColorSet colors_;
    std::optional<std::size_t> hovered_;
    std::optional<std::size_t> pressedLink_;
    std::optional<linkgeo::Port> drag_;
    std::optional<linkgeo::Point> pointer_;  // during a drag, once the pointer has moved
    QTimer autoScroll_;
    int autoScrollStep_ = 0;
    std::size_t paintedLinks_ = 0, paintedRows_ = 0;
};

}  // namespace quild::trace
