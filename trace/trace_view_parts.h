#pragma once
// What the link editor and the impact view share: the head row (tabs, hint, close button), Escape
// for closing, and the style sheet of both views.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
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

// A record's label as the rows show it: "（無題）" when it has none.
QString untitledIfEmpty(const std::string& label);

}  // namespace quild::trace
