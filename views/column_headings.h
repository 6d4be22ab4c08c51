#pragma once
// The fixed pieces of the document column around the item cards: the breadcrumb bar, the group
// heading, the child-group sub-heading and the list header of the issue trackers' columns.
#include <QFrame>
#include <functional>
#include <optional>
#include <vector>

#include "appearance/design_tokens.h"

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace quild::views {

// Pinned at the top of the column: a row with the crumbs and the add-group button, and beneath it
// a band of column background down to where an item scrolled to the top begins, so that nothing
// half cut shows between the bar and that item.
class Breadcrumb : public QFrame {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 44;

    explicit Breadcrumb(std::function<void()> addGroup, QWidget* parent = nullptr);
    void setText(const QString& group, const std::optional<QString>& current);
    void setInset(int left, int right);
    void setIconColor(const QColor& color);
    QString text() const;
    QToolButton* addGroupButton() const { return add_; }

private:
    QHBoxLayout* row_ = nullptr;
    QLabel* group_ = nullptr;
    QLabel* separator_ = nullptr;
    QLabel* current_ = nullptr;
    QToolButton* add_ = nullptr;
};

class GroupHeading : public QWidget {
    Q_OBJECT

public:
    GroupHeading(std::function<void()> edit, std::function<void()> addChild, QWidget* parent = nullptr);
    // `number` empty for an unnumbered group.
    void setText(const QString& number, const QString& label);
    void setIconColor(const QColor& color);
    QString text() const;
    QToolButton* editButton() const { return edit_; }
    QToolButton* addChildButton() const { return addChild_; }

private:
    QLabel* number_ = nullptr;
    QLabel* label_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* addChild_ = nullptr;
};

class SubHeading : public QWidget {
    Q_OBJECT

public:
    explicit SubHeading(QWidget* parent = nullptr);
    void setContent(const std::optional<QString>& chip, const QString& name, std::size_t count);
    void setIconColor(const QColor& color);
    std::function<void()> onEdit;

    QLabel* chip() const { return chip_; }
    QLabel* name() const { return name_; }
    QLabel* count() const { return count_; }
    QToolButton* editButton() const { return edit_; }

private:
    QLabel* chip_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* edit_ = nullptr;
};

// The captions of the status columns over the bars, in the bars' cell boxes.
class ListHeader : public QWidget {
    Q_OBJECT

public:
    explicit ListHeader(QWidget* parent = nullptr);
    void setColumns(std::vector<std::pair<QString, int>> captionsAndWidths);
    void setColors(const appearance::ColorSet* colors);
    const std::vector<std::pair<QString, int>>& columns() const { return columns_; }
    // The caption boxes, as the bars place their cells.
    std::vector<QRect> captionRects() const;

    static constexpr int kHeight = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<QString, int>> columns_;
    const appearance::ColorSet* colors_ = nullptr;
};

}  // namespace quild::views
