/*
 * Builds what an item's bar shows from the item and its template, lays it out and paints it, and
 * turns clicks, keys and context-menu requests into the bar's callbacks. barContent yields a
 * BarContent that ItemBar::setContent stores; paintEvent asks boxes() for the number, title and
 * cell rectangles, which rest on bar::cellRects so the list header can take the same boxes.
 * Nothing is painted until setColors has given a colour set. The free badgeWidth and paintBadge
 * draw the pill badges for these bars and for other views.
 */
#include "views/item_bar.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/outline/document_outline.h"
#include "appearance/mark_styles.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "views/view_support.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// Space on each side of a badge's text; badgeWidth adds it twice.
constexpr int kBadgePad = 8;

// Every font of the bar is the Japanese UI font at a pixel size and weight.
QFont fontAt(double px, int weight = QFont::Normal) {
    return appearance::japaneseFont(px, weight);
}

}  // namespace

BarContent barContent(const json::Value& templ, const json::Value& group, const json::Value* child,
                      const json::Value& item, bool open, bool suspect) {
    BarContent c;
    c.mark = itemBarMark(item, templ);
    c.number = qs(itemNoDisplay(group, child, item));
    c.title = qs(itemTitle(item, templ));
    c.open = open;
    // With status columns the bar shows one cell per column and returns before any badge is added,
    // so the 表, 図, review and 要確認 badges appear only under templates without status columns.
    const auto columns = statusColumns(templ);
    if (!columns.empty()) {
        for (const StatusColumn& column : columns) {
            const std::string value = fieldText(item, column.key);
            // Only status cells get a mark class, taken from the value's issue status; other cells
            // keep MarkClass::None and are drawn as plain muted text.
            c.cells.push_back({qs(value), column.widthPx(), column.isStatus,
                               column.isStatus ? issueStatusMark(value) : MarkClass::None});
        }
        return c;
    }
    // Badges go in the order 表, 図, review, 要確認; paintEvent lays them out from the right in
    // reverse, so on screen they read left to right in this order. A zero count adds no badge.
    if (const std::size_t tables = tableCount(item))
        c.badges.push_back({QStringLiteral("表 %1").arg(tables), MarkClass::None});
    if (const std::size_t figures = figureCount(item))
        c.badges.push_back({QStringLiteral("図 %1").arg(figures), MarkClass::None});
    // The review badge takes the item's own bar mark class, so it is coloured like the state mark.
    if (const std::string review = reviewBadgeText(item); !review.empty()) c.badges.push_back({qs(review), c.mark});
    if (suspect) c.badges.push_back({kSuspectBadge, MarkClass::Hold});
    return c;
}

// Looks for the badge by its text alone.
bool showsSuspectBadge(const BarContent& content) {
    return std::any_of(content.badges.begin(), content.badges.end(),
                       [](const BarBadge& badge) { return badge.text == kSuspectBadge; });
}

int bar::titleLeft() {
    // The title's left edge when the number box has its least width; boxes() moves the title
    // further right for a long number.
    return padLeft + appearance::kStateMarkPx + gap + numberMinWidth + gap;
}

std::vector<QRect> bar::cellRects(int width, int barHeight, const std::vector<int>& columnWidths) {
    // `end` is the cells' right edge, a gap left of the chevron; `room` is what lies between the
    // end of the title's least room and that edge.
    const int end = width - padRight - chevron - gap;
    const int room = end - (titleLeft() + titleMinWidth + gap);
    std::size_t shown = 0;
    // Takes columns from the left while their widths still fit: with room 200 and widths 80, 90,
    // 60, the first two use 170 and the third would make 230, so two are shown.
    for (int used = 0; shown < columnWidths.size() && used + columnWidths[shown] <= room; ++shown)
        used += columnWidths[shown];
    std::vector<QRect> rects(shown);
    int right = end;
    // Boxes are placed right to left from `end`, packed together: in the example the 90 px box
    // ends at `end` and the 80 px one ends 90 px to its left.
    for (std::size_t i = shown; i-- > 0;) {
        right -= columnWidths[i];
        rects[i] = QRect(right, 0, columnWidths[i], barHeight);
    }
    return rects;
}

QRect bar::cellTextRect(const QRect& cell) {
    // 8 px in from the left and 4 px from the right, at full height.
    return cell.adjusted(8, 0, -4, 0);
}

ItemBar::ItemBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("itemBar"));
    // Strong focus lets both Tab and a click give the bar the keyboard; focusInEvent decides
    // whether the ring shows.
    setFocusPolicy(Qt::StrongFocus);
    // Hover events make the widget repaint on entering and leaving, which the hover fill in
    // paintEvent needs.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(bar::height);
}

void ItemBar::setContent(BarContent content) {
    // Equal content returns before the accessible texts are set again and before a repaint.
    if (content == content_) return;
    content_ = std::move(content);
    // Screen readers get "number title"; the description says only whether the item is open.
    setAccessibleName(content_.number + u' ' + content_.title);
    setAccessibleDescription(content_.open ? QStringLiteral("開いている項目") : QString());
    update();
}

void ItemBar::setColors(const appearance::ColorSet* colors) {
    colors_ = colors;
    update();
}

void ItemBar::setFramed(bool framed) {
    framed_ = framed;
    update();
}

QSize ItemBar::sizeHint() const {
    return {480, bar::height};
}

int badgeWidth(const QString& text) {
    // Measured in the bold extra-small font the badge text is painted in.
    return QFontMetrics(fontAt(size::fsXs, QFont::Bold)).horizontalAdvance(text) + 2 * kBadgePad;
}

void paintBadge(QPainter& painter, const QRectF& box, const BarBadge& badge, const appearance::ColorSet& colors) {
    // A radius of half the height makes the ends fully round.
    const double radius = box.height() / 2.0;
    const auto style = appearance::badgeStyle(badge.mark, colors);
    // A border is drawn only when the style's border colour is not fully transparent.
    painter.setPen(style.border.a > 0 ? QPen(appearance::toQColor(style.border), size::hairline) : Qt::NoPen);
    painter.setBrush(appearance::toQColor(style.background));
    // Inset half a pixel so the hairline falls on whole pixels under antialiasing.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setPen(appearance::toQColor(style.text));
    painter.setFont(fontAt(size::fsXs, QFont::Bold));
    painter.drawText(box, Qt::AlignCenter, badge.text);
}

// Draws a badge whose right edge is `right`, centred in the bar's height, and returns its width so
// the caller can step left.
int ItemBar::paintBadge(QPainter& painter, int right, const BarBadge& badge) const {
    const int width = badgeWidth(badge.text);
    const int h = appearance::kBadgeHeightPx;
    views::paintBadge(painter, QRectF(right - width, (height() - h) / 2.0, width, h), badge, *colors_);
    return width;
}

void ItemBar::paintEvent(QPaintEvent*) {
    // Without colours the bar stays blank.
    if (!colors_) return;
    const appearance::ColorSet& c = *colors_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hover = underMouse();
    // A framed bar draws its own border and fill, both stronger on hover; an unframed bar draws
    // only a hover fill, the card around it drawing the frame.
    if (framed_) {
        p.setPen(QPen(appearance::color(c, hover ? ColorToken::BorderStrong : ColorToken::BorderSoft), size::hairline));
        p.setBrush(appearance::color(c, hover ? ColorToken::Hover : ColorToken::BgElevated));
        p.drawRoundedRect(box, size::radius, size::radius);
    } else if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(appearance::color(c, ColorToken::Hover));
        QPainterPath top;
        top.addRoundedRect(box, size::radius - 1, size::radius - 1);
        p.drawPath(top);
    }
    // The ring shows only while keyboardFocus_ is set.
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(appearance::color(c, ColorToken::FocusRing), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), size::radius, size::radius);
    }

    const int h = height();
    const Boxes at = boxes();
    // State mark.
    p.setFont(fontAt(appearance::kStateMarkPx));
    p.setPen(appearance::toQColor(appearance::stateMarkStyle(content_.mark, c).color));
    // The state mark is a "■" glyph in the mark class's colour, centred in its fixed box.
    p.drawText(QRect(bar::padLeft, 0, appearance::kStateMarkPx, h), Qt::AlignCenter, QStringLiteral("■"));
    // Number.
    const QFont numberFont = fontAt(size::fsSm);
    p.setFont(numberFont);
    p.setPen(appearance::color(c, ColorToken::TextMuted));
    // A number wider than its box is cut with an ellipsis.
    p.drawText(at.number, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(numberFont).elidedText(content_.number, Qt::ElideRight, at.number.width()));

    // Chevron.
    const int chevronLeft = width() - bar::padRight - bar::chevron;
    // The icon is made at the screen's pixel ratio so it stays sharp.
    const qreal dpr = devicePixelRatioF();
    const QPixmap chevron =
        shell::views::iconPixmap("chevron-right", appearance::color(c, ColorToken::TextMuted), bar::chevron, dpr);
    p.save();
    p.translate(chevronLeft + bar::chevron / 2.0, h / 2.0);
    // Rotating about the chevron's centre points it down for an open item.
    if (content_.open) p.rotate(90);
    p.drawPixmap(QPointF(-bar::chevron / 2.0, -bar::chevron / 2.0), chevron);
    p.restore();

    // Status cells, or the badges, which take their room from the title.
    QRect title = at.title;
    // Iterates over the shown boxes, which may be fewer than the cells; cellRects keeps the
    // leftmost columns, so box i belongs to cell i.
    for (std::size_t i = 0; i < at.cells.size(); ++i) {
        const BarCell& cell = content_.cells[i];
        const QRect r = bar::cellTextRect(at.cells[i]);
        if (cell.text.isEmpty()) {
            p.setFont(fontAt(size::fsSm));
            p.setPen(appearance::color(c, ColorToken::TextFaint));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("—"));
        } else if (cell.isStatus) {
            const int w = QFontMetrics(fontAt(size::fsXs, QFont::Bold)).horizontalAdvance(cell.text) + 2 * kBadgePad;
            // The badge's right edge goes at the cell's left plus the badge width, but no further
            // than the cell text box's right edge, so a badge too wide for the cell is pushed left
            // rather than past it.
            paintBadge(p, std::min(r.right() + 1, r.left() + w), {cell.text, cell.mark});
        } else {
            p.setFont(fontAt(size::fsSm));
            p.setPen(appearance::color(c, ColorToken::TextMuted));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(p.font()).elidedText(cell.text, Qt::ElideRight, r.width()));
        }
    }
    // Badges are drawn only without cells, right to left from one gap before the chevron, each
    // followed by space1 + 2 px.
    if (content_.cells.empty() && !content_.badges.empty()) {
        int right = chevronLeft - bar::gap;
        for (auto it = content_.badges.rbegin(); it != content_.badges.rend(); ++it)
            right -= paintBadge(p, right, *it) + size::space1 + 2;
        // After the loop `right` stands space1 + 2 px left of the leftmost badge; adding that back
        // and taking a gap ends the title one gap before the badges, with a width never below
        // zero.
        title.setWidth(std::max(0, right - (bar::gap - size::space1 - 2) - title.left()));
    }

    const QFont titleFont = fontAt(size::fsBody, QFont::Medium);
    p.setFont(titleFont);
    p.setPen(appearance::color(c, ColorToken::Text));
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(content_.title, Qt::ElideRight, title.width()));
}

ItemBar::Boxes ItemBar::boxes() const {
    Boxes out;
    const int h = height();
    const int numberLeft = bar::padLeft + appearance::kStateMarkPx + bar::gap;
    std::vector<int> widths;
    for (const BarCell& cell : content_.cells) widths.push_back(cell.width);
    out.cells = bar::cellRects(width(), h, widths);
    // The title ends one gap before the first shown cell, or before the chevron when no cell is
    // shown.
    const int titleRight = (out.cells.empty() ? width() - bar::padRight - bar::chevron : out.cells.front().left()) -
                           bar::gap;
    // A long number widens its box, but not into the title's least room; the number box itself
    // never goes below its least width.
    const int wanted =
        std::max(bar::numberMinWidth, QFontMetrics(fontAt(size::fsSm)).horizontalAdvance(content_.number));
    // `room` is how wide the number may be while the title keeps titleMinWidth.
    const int room = titleRight - bar::gap - bar::titleMinWidth - numberLeft;
    // With wanted 60, room 50 gives 50 and room 30 gives 44: the least width wins over the title's
    // room.
    const int numberWidth = std::max(std::min(wanted, room), bar::numberMinWidth);
    out.number = QRect(numberLeft, 0, numberWidth, h);
    const int titleLeft = numberLeft + numberWidth + bar::gap;
    out.title = QRect(titleLeft, 0, std::max(0, titleRight - titleLeft), h);
    return out;
}

void ItemBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the bar does nothing, so a press dragged off the bar does not toggle.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle) {
        event->accept();
        onToggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ItemBar::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Return, Enter and Space toggle only when a handler is set; otherwise the key goes on to
    // QWidget.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onToggle) {
        event->accept();
        onToggle();
        return;
    }
    if (opensMenu(*event) && onContextMenu) {
        event->accept();
        onContextMenu(keyboardMenuPosition());
        return;
    }
    QWidget::keyPressEvent(event);
}

void ItemBar::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted even without a handler, so the request does not go on to the parent.
    event->accept();
    if (!onContextMenu) return;
    // A keyboard request places the menu under the title's start, a mouse request at the pointer,
    // both in window coordinates.
    onContextMenu(event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPosition()
                                                                 : windowPosition(this, event->pos()));
}

QPoint ItemBar::keyboardMenuPosition() const {
    // Below the title's start, so the menu does not hide the bar it acts on.
    return windowPosition(this, QPoint(boxes().title.left(), height()));
}

void ItemBar::focusInEvent(QFocusEvent* event) {
    // Only Tab, Backtab and shortcut focus count as keyboard focus; a click gives focus without
    // the ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void ItemBar::focusOutEvent(QFocusEvent* event) {
    // Losing focus clears the flag, so a later click focus never inherits the ring.
    keyboardFocus_ = false;
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace quild::views
