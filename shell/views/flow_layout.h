#pragma once
// A row of widgets that wraps onto further lines when it runs out of width. Lines are either each
// centred (the welcome screen's buttons), or start at the left with a trailing group, the widgets
// added after startTrailingGroup(), kept together at the right end of the last line (an item
// page's action bar). Hidden widgets take no room.
#include <QLayout>
#include <QList>

namespace quild::shell::views {

class FlowLayout : public QLayout {
public:
    enum class Lines { Centred, Leading };

    FlowLayout(QWidget* parent, int gap, Lines lines = Lines::Centred);
    ~FlowLayout() override;

    // Widgets added from now on stand together at the right end of the last line.
    void startTrailingGroup() { trailingStart_ = int(items_.size()); }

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
    // Lays the items out in `rect` (or only measures); answers the height used, margins included.
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
    Lines lines_;
    int trailingStart_ = 1 << 30;
};

}  // namespace quild::shell::views
