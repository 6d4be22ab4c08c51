#pragma once
// The one-line item bar of an item card: state mark, number, title (cut with an ellipsis), the
// issue tracker's status cells or the 表 / 図 / review badges, and the chevron. The whole bar is one
// focusable control: click, Enter or Space toggle the item, right-click (or the Menu key, or
// Shift+F10) asks for the context menu.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/json/value.h"
#include "core/review/review_rules.h"
#include "appearance/design_tokens.h"

namespace quild::views {

struct BarCell {
    QString text;  // empty: a faint "—"
    int width = 0;
    bool isStatus = false;
    MarkClass mark = MarkClass::None;  // the status badge's class
    bool operator==(const BarCell&) const = default;
};

struct BarBadge {
    QString text;
    MarkClass mark = MarkClass::None;
    bool operator==(const BarBadge&) const = default;
};

// The pill badge (表 n, 図 n, a review or status mark, 要確認) that the bars and the rows of the
// trace views show: its width for a text, and its painting in a box of that width and
// appearance::kBadgeHeightPx in the colours of its mark class.
int badgeWidth(const QString& text);
void paintBadge(QPainter& painter, const QRectF& box, const BarBadge& badge, const appearance::ColorSet& colors);

struct BarContent {
    MarkClass mark = MarkClass::None;
    QString number;
    QString title;
    std::vector<BarCell> cells;  // only under templates with status columns
    std::vector<BarBadge> badges;
    bool open = false;
    bool operator==(const BarContent&) const = default;
};

// What the bar of `item` shows; `child` is null for the group's own items. `suspect`: the item
// holds a link whose upstream changed since it was confirmed, shown as a "要確認" badge.
BarContent barContent(const json::Value& templ, const json::Value& group, const json::Value* child,
                      const json::Value& item, bool open, bool suspect = false);
inline const QString kSuspectBadge = QStringLiteral("要確認");
bool showsSuspectBadge(const BarContent& content);

// The bar's geometry, shared with the list header above the bars so that heads and cells line up.
namespace bar {
inline constexpr int height = 40;
inline constexpr int padLeft = 14;
inline constexpr int padRight = 12;
inline constexpr int chevron = 16;
inline constexpr int gap = 10;
inline constexpr int numberMinWidth = 44;
// The least room the title keeps: about twelve full-width characters of the title's size.
inline constexpr int titleMinWidth = 12 * int(appearance::size::fsBody);
// Where the title starts with a number of the least width.
int titleLeft();
// The status cells' boxes in a bar (or list header) `width` px wide, in column order: as many of
// the columns, from the left, as leave the title its least room; the others are left out (their
// values stay on the item page). The bars and the list header take the same boxes at one width.
std::vector<QRect> cellRects(int width, int barHeight, const std::vector<int>& columnWidths);
// Where a cell's text (or a list header's caption) stands inside its box, so both line up.
QRect cellTextRect(const QRect& cell);
}  // namespace bar

class ItemBar : public QWidget {
    Q_OBJECT

public:
    explicit ItemBar(QWidget* parent = nullptr);

    void setContent(BarContent content);
    const BarContent& content() const { return content_; }
    void setColors(const appearance::ColorSet* colors);
    // A closed card draws its own frame; inside the open card the card draws it.
    void setFramed(bool framed);

    // Focus that came by the keyboard shows the focus ring.
    bool hasKeyboardFocus() const { return hasFocus() && keyboardFocus_; }

    // Where the number, the title and the shown status cells stand at the bar's width.
    struct Boxes {
        QRect number;
        QRect title;
        std::vector<QRect> cells;
    };
    Boxes boxes() const;

    std::function<void()> onToggle;
    std::function<void(QPoint windowPos)> onContextMenu;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int paintBadge(QPainter& painter, int right, const BarBadge& badge) const;
    // Where a menu opened from the keyboard stands, in window coordinates.
    QPoint keyboardMenuPosition() const;

    BarContent content_;
    const appearance::ColorSet* colors_ = nullptr;
    bool framed_ = true;
    bool keyboardFocus_ = false;
};

}  // namespace quild::views
