#include "shell/views/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace quild::shell::views {

CentredFlowLayout::CentredFlowLayout(QWidget* parent, int gap) : QLayout(parent), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

CentredFlowLayout::~CentredFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void CentredFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* CentredFlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize CentredFlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

QSize CentredFlowLayout::sizeHint() const {
    // All in one row.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (shown++ ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void CentredFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CentredFlowLayout::arrange(const QRect& rect, bool apply) const {
    // Break into rows first, then place each row centred.
    std::vector<std::vector<QLayoutItem*>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int w = item->sizeHint().width();
        if (!rows.back().empty() && rowWidth + gap_ + w > rect.width()) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rowWidth += (rows.back().empty() ? 0 : gap_) + w;
        rows.back().push_back(item);
    }
    int y = rect.y();
    for (const auto& row : rows) {
        if (row.empty()) continue;
        int width = 0, height = 0;
        for (QLayoutItem* item : row) {
            width += item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        width += gap_ * int(row.size() - 1);
        int x = rect.x() + std::max(0, (rect.width() - width) / 2);
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (apply) item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + gap_;
        }
        y += height + gap_;
    }
    return y - rect.y() - (y > rect.y() ? gap_ : 0);
}

}  // namespace quild::shell::views
