/*
 * Implements the wrapping layout. Items are kept in insertion order, and trailingStart_ holds the
 * index where the trailing group begins; its huge default means there is no group until
 * startTrailingGroup is called. arrange does all the work: setGeometry calls it to place items,
 * while heightForWidth, and through it minimumSize, call it only to measure. Items always keep
 * their sizeHint size and are never stretched.
 */
#include "shell/views/flow_layout.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace quild::shell::views {

FlowLayout::FlowLayout(QWidget* parent, int gap, Lines lines) : QLayout(parent), gap_(gap), lines_(lines) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so each one taken out is deleted here.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    // Removing an item before the group moves the group's start down by one, so it still begins at
    // the same item. For example, with start 3, taking index 1 gives 2. The default value, larger
    // than the item count, is left alone.
    if (trailingStart_ > index && trailingStart_ <= items_.size()) --trailingStart_;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    // Items keep their preferred widths, so the widest one is as narrow as the row can go.
    int width = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) width = std::max(width, item->sizeHint().width());
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    // The minimum height is the wrapped height at that narrowest width.
    return {width, heightForWidth(width)};
}

QSize FlowLayout::sizeHint() const {
    // All on one line.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // A gap goes before every shown item but the first: widths 40, 60 and 20 with gap 8 give
        // 136.
        width += item->sizeHint().width() + (shown++ ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Break into lines first; the trailing group goes onto the last line whole, or onto a line of
    // its own when it does not fit there.
    struct Line {
        std::vector<QLayoutItem*> items;
        int width = 0;
        int trailingFrom = -1;  // where the trailing group starts in `items`
    };
    std::vector<Line> lines(1);
    auto add = [&lines, this](QLayoutItem* item, int w) {
        Line& line = lines.back();
        line.width += (line.items.empty() ? 0 : gap_) + w;
        line.items.push_back(item);
    };
    int trailingWidth = 0;
    std::vector<QLayoutItem*> trailing;
    for (int i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        if (item->isEmpty()) continue;
        const int w = item->sizeHint().width();
        if (i >= trailingStart_) {
            trailingWidth += (trailing.empty() ? 0 : gap_) + w;
            trailing.push_back(item);
            continue;
        }
        // A new line opens only after the current one holds something, so an item wider than the
        // area sits alone on its line instead of leaving an empty one behind.
        if (!lines.back().items.empty() && lines.back().width + gap_ + w > area.width()) lines.emplace_back();
        add(item, w);
    }
    if (!trailing.empty()) {
        // The trailing group is measured as one block, so it is never split across lines.
        if (!lines.back().items.empty() && lines.back().width + gap_ + trailingWidth > area.width())
            lines.emplace_back();
        lines.back().trailingFrom = int(lines.back().items.size());
        for (QLayoutItem* item : trailing) add(item, item->sizeHint().width());
    }

    int y = area.y();
    bool first = true;
    for (const Line& line : lines) {
        if (line.items.empty()) continue;
        if (!first) y += gap_;
        first = false;
        int height = 0;
        for (QLayoutItem* item : line.items) height = std::max(height, item->sizeHint().height());
        // Centred lines start at half the spare width, clamped at 0: an area of 300 and a line of
        // 136 start at x + 82, and an overwide line starts at the left edge.
        int x = lines_ == Lines::Centred ? area.x() + std::max(0, (area.width() - line.width) / 2) : area.x();
        for (int i = 0; i < int(line.items.size()); ++i) {
            QLayoutItem* item = line.items[std::size_t(i)];
            const QSize hint = item->sizeHint();
            // The trailing group keeps to the right end, never left of what stands before it.
            if (i == line.trailingFrom && lines_ == Lines::Leading) {
                int rest = 0;
                for (std::size_t j = std::size_t(i); j < line.items.size(); ++j)
                    rest += line.items[j]->sizeHint().width() + (j > std::size_t(i) ? gap_ : 0);
                // right() + 1 is one past the last pixel. With an area from 0 to 299 and a group
                // 100 wide, x becomes 200, unless the items before it already reach further.
                x = std::max(x, area.right() + 1 - rest);
            }
            // Each item is centred vertically within the height of the line's tallest item.
            if (apply) item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + gap_;
        }
        y += height;
    }
    const QMargins m = contentsMargins();
    // The content height is the distance walked from the area's top; the margins are added back
    // for the caller.
    return y - area.y() + m.top() + m.bottom();
}

}  // namespace quild::shell::views
