#pragma once
// The open item card: its bar and, beneath it, the item page, in one frame drawn more strongly
// than the closed cards (the column paints its shadow behind it).
#include <QWidget>

#include "views/item_bar.h"
#include "views/item_page.h"

namespace quild::views {

class CardOutline;

class ItemCard : public QWidget {
    Q_OBJECT

public:
    ItemCard(PageServices services, QWidget* parent = nullptr);

    ItemBar* bar() const { return bar_; }
    ItemPage* page() const { return page_; }
    void setColors(const appearance::ColorSet* colors);
    // The paper look draws the page's inner edges over it.
    void setPaper(bool paper);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ItemBar* bar_ = nullptr;
    ItemPage* page_ = nullptr;
    CardOutline* outline_ = nullptr;
    const appearance::ColorSet* colors_ = nullptr;
    bool paper_ = false;
};

}  // namespace quild::views
