#include "views/wrapped_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quild::views {

namespace {

constexpr double kLineHeight = 1.6;

// Lays the text out at `width`, one paragraph per line of the text; calls `line` for each line
// with its top and where its paragraph starts in the text. Answers the total height.
template <class LineFn>
int layOut(const QString& text, const QFont& font, int width, LineFn&& line) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetricsF metrics(font);
    const qreal step = WrappedText::lineHeight(font);
    const qreal lead = (step - metrics.height()) / 2;
    qreal y = 0;
    int start = 0;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(std::max(1, width));
            l.setPosition(QPointF(0, lead));
            line(layout, l, y, start);
            y += step;
        }
        layout.endLayout();
        start += int(paragraph.size()) + 1;
    }
    return int(std::ceil(y));
}

}  // namespace

// 1.6 times the font size, as body text is set elsewhere in the editor; never less than the font's
// own line (the CJK faces' ascent and descent already add half the size again).
int WrappedText::lineHeight(const QFont& font) {
    const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return int(std::ceil(std::max(QFontMetricsF(font).height(), px * kLineHeight)));
}

WrappedText::WrappedText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
}

void WrappedText::setTextColor(const QColor& color) {
    color_ = color;
    update();
}

int WrappedText::heightForWidth(int width) const {
    return layOut(text_, font(), width, [](QTextLayout&, QTextLine&, qreal, int) {});
}

QSize WrappedText::sizeHint() const {
    const int width = std::min(fontMetrics().horizontalAdvance(text_), 480);
    return {width, heightForWidth(std::max(width, 1))};
}

QSize WrappedText::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()};
}

void WrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    painter.setFont(font());
    // The laid-out lines are drawn while their layout is alive, each over its part of the mark.
    layOut(text_, font(), width(), [&](QTextLayout&, QTextLine& line, qreal y, int start) {
        if (const QRectF mark = markOn(line, y, start); !mark.isEmpty()) painter.fillRect(mark, markColor_);
        line.draw(&painter, QPointF(0, y));
    });
}

void WrappedText::setMark(int start, int length, const QColor& background) {
    markStart_ = std::max(0, start);
    markLength_ = std::max(0, length);
    markColor_ = background;
    update();
}

QRect WrappedText::markRect() const {
    QRectF first;
    layOut(text_, font(), width(), [&](QTextLayout&, QTextLine& line, qreal y, int start) {
        if (first.isEmpty()) first = markOn(line, y, start);
    });
    return first.toAlignedRect();
}

// The part of the mark on one laid-out line, in the widget; empty when the mark is not on it.
QRectF WrappedText::markOn(const QTextLine& line, qreal y, int paragraphStart) const {
    if (markLength_ <= 0) return {};
    const int lineStart = paragraphStart + line.textStart();
    const int from = std::max(markStart_, lineStart);
    const int to = std::min(markStart_ + markLength_, lineStart + line.textLength());
    if (from >= to) return {};
    const qreal x1 = line.cursorToX(from - paragraphStart);
    const qreal x2 = line.cursorToX(to - paragraphStart);
    return QRectF(std::min(x1, x2), y + line.y(), std::abs(x2 - x1), line.height());
}

void WrappedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace quild::views
