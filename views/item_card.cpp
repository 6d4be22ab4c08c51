/*
 * Stacks an item bar and an item page in a vertical layout and covers them with a CardOutline
 * child that lets the mouse through and paints the rounded frame and the corners outside it.
 * resizeEvent keeps the outline over the whole card and on top, and takes again the paper page box
 * it draws inner edges around.
 */
#include "views/item_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "appearance/qt_theme.h"

namespace quild::views {

using appearance::ColorToken;
namespace size = appearance::size;

// Drawn over the card's content: the rounded frame, and the column's background in the corners
// outside it, so the page's square corners never show.
class CardOutline : public QWidget {
public:
    explicit CardOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    const appearance::ColorSet* colors = nullptr;
    // The paper page's box in the card, for its inner highlight and hairline; empty without paper.
    QRect paperPage;

protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing is drawn before the card hands over colours.
        if (!colors) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath inside;
        inside.addRoundedRect(frame, size::radius, size::radius);
        QPainterPath corners;
        corners.addRect(QRectF(rect()));
        // Paper edges go first, so the corner fill painted next covers whatever of them lies
        // outside the rounded frame.
        if (!paperPage.isEmpty()) paintPaperEdges(p);
        // All of the widget's rectangle outside the rounded frame gets the column background.
        p.fillPath(corners.subtracted(inside), appearance::color(*colors, ColorToken::Bg));
        p.setPen(QPen(appearance::color(*colors, ColorToken::BorderStrong), size::hairline));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inside);
    }

private:
    // Below the 2 px accent line a 1 px white highlight, and a faint hairline around the inside.
    void paintPaperEdges(QPainter& p) const {
        const appearance::PaperExtras extras = appearance::paperExtras();
        const QRectF page = QRectF(paperPage).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(appearance::toQColor(extras.innerHairline), size::hairline));
        p.setBrush(Qt::NoBrush);
        // The rectangle starts 2 px down, below the accent line.
        p.drawRect(page.adjusted(0, 2, 0, 0));
        p.setPen(QPen(appearance::toQColor(extras.innerHighlight), size::hairline));
        // The highlight runs 2 px below the top, 1 px in from each side.
        p.drawLine(QPointF(page.left() + 1, page.top() + 2), QPointF(page.right() - 1, page.top() + 2));
    }
};

ItemCard::ItemCard(PageServices services, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("itemCard"));
    auto* column = new QVBoxLayout(this);
    // Hairline margins keep the bar and the page inside the frame's stroke.
    column->setContentsMargins(size::hairline, size::hairline, size::hairline, size::hairline);
    column->setSpacing(0);
    bar_ = new ItemBar(this);
    // The card draws the frame, so the bar does not.
    bar_->setFramed(false);
    page_ = new ItemPage(services, this);
    column->addWidget(bar_);
    column->addWidget(page_);
    outline_ = new CardOutline(this);
    // Raised so it paints above the bar and the page added before it.
    outline_->raise();
}

void ItemCard::setColors(const appearance::ColorSet* colors) {
    colors_ = colors;
    outline_->colors = colors;
    bar_->setColors(colors);
    update();
}

int ItemCard::heightForWidth(int width) const {
    // The height follows the layout, so the page's wrapping content sets it.
    return layout()->totalHeightForWidth(width);
}

void ItemCard::setPaper(bool paper) {
    paper_ = paper;
    // The page's geometry at this moment; resizeEvent takes it again as the layout moves the page.
    outline_->paperPage = paper_ ? page_->geometry() : QRect();
    outline_->update();
}

void ItemCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    outline_->setGeometry(rect());
    outline_->paperPage = paper_ ? page_->geometry() : QRect();
    // Raised again so it stays above the children.
    outline_->raise();
}

void ItemCard::paintEvent(QPaintEvent*) {
    if (!colors_) return;
    QPainter p(this);
    // The elevated background fills the card behind the bar and the page.
    p.fillRect(rect(), appearance::color(*colors_, ColorToken::BgElevated));
}

}  // namespace quild::views
