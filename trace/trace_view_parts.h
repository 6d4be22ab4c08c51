#pragma once
// What the link editor and the impact view share: the head row (tabs, hint, close button), Escape
// for closing, and the style sheet of both views.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "appearance/appearance_store.h"
#include "shell/views/shell_context.h"
#include "trace/trace_style.h"

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;

namespace quild::trace {

// One row: the tabs (one checked at a time), the hint and " 閉じる" at the right end.
class ViewHead : public QWidget {
public:
    ViewHead(const QString& tabListName, const QStringList& tabs, std::function<void(int)> onTab,
             std::function<void()> onClose, QWidget* parent);

    void setCurrentTab(int index);
    int currentTab() const;
    void setHint(const QString& hint);
    QAbstractButton* tab(int index) const { return tabs_[static_cast<std::size_t>(index)]; }
    QPushButton* closeButton() const { return close_; }
    QLabel* hint() const { return hint_; }
    void setLook(const appearance::AppearanceState& look);

private:
    std::vector<QAbstractButton*> tabs_;
    QLabel* hint_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Escape anywhere in the window runs `close`, except while a dialog or the unsaved-changes
// question holds the keyboard.
void closeOnEscape(QWidget* view, shell::views::ShellContext& context, std::function<void()> close);

}  // namespace quild::trace
