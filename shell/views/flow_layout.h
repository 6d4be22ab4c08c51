#pragma once
// A row of widgets that wraps onto further rows when it runs out of width; each row is centred.
#include <QLayout>
#include <QList>

namespace quild::shell::views {

class CentredFlowLayout : public QLayout {
public:
    CentredFlowLayout(QWidget* parent, int gap);
    ~CentredFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace quild::shell::views
