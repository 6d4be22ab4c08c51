/*
 * Lays several differently fonted runs on one line. measure sums the runs' advances and keeps the
 * largest ascent and descent across their fonts; sizeHint and paintEvent both use it, so the hint
 * and the drawing agree, and setRuns refreshes the accessible name, geometry and paint.
 */
#include "shell/views/text_runs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "appearance/qt_theme.h"

namespace quild::shell::views {

namespace {

struct Extent {
    qreal width = 0, ascent = 0, descent = 0;
};

Extent measure(const std::vector<TextRun>& runs) {
    Extent e;
    for (const TextRun& run : runs) {
        QFontMetricsF m(run.font);
        e.width += m.horizontalAdvance(run.text);
        e.ascent = std::max(e.ascent, m.ascent());
        e.descent = std::max(e.descent, m.descent());
    }
    return e;
}

}  // namespace

TextRuns::TextRuns(std::vector<TextRun> runs, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), alignment_(alignment) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void TextRuns::setRuns(std::vector<TextRun> runs) {
    runs_ = std::move(runs);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString TextRuns::text() const {
    QString out;
    for (const TextRun& run : runs_) out += run.text;
    return out;
}

QSize TextRuns::sizeHint() const {
    Extent e = measure(runs_);
    // Width rounds up plus one pixel: a total advance of 40.2 gives 42.
    return {int(std::ceil(e.width)) + 1, int(std::ceil(e.ascent + e.descent))};
}

void TextRuns::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Extent e = measure(runs_);
    qreal x = 0;
    if (alignment_ & Qt::AlignHCenter) x = (width() - e.width) / 2;
    else if (alignment_ & Qt::AlignRight) x = width() - e.width;
    // Centres the tallest ascent plus descent vertically: height 20, ascent 12, descent 4 puts the
    // baseline at 2 + 12 = 14.
    const qreal baseline = (height() - (e.ascent + e.descent)) / 2 + e.ascent;
    const appearance::ColorSet& colors = appearance::activeColors();
    for (const TextRun& run : runs_) {
        p.setFont(run.font);
        p.setPen(appearance::color(colors, run.color));
        p.drawText(QPointF(x, baseline), run.text);
        x += QFontMetricsF(run.font).horizontalAdvance(run.text);
    }
}

}  // namespace quild::shell::views
