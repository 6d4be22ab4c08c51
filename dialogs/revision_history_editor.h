#pragma once
// "改訂履歴" in the document information dialog: a small table of 版数 / 日付 / 改訂内容 / 作成者,
// one row per revision in the order the document keeps them, with buttons to add a row below the
// current one, remove the current row and move it up or down. Every change is handed on as the
// whole list; the dialog stores it on apply.
#include <QWidget>
#include <functional>
#include <vector>

#include "core/document_info/document_issue.h"

class QPushButton;
class QTableWidget;

namespace quild::dialogs {

class RevisionHistoryEditor : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const std::vector<RevisionEntry>&)>;
    RevisionHistoryEditor(std::vector<RevisionEntry> entries, Changed onChange,
                          QWidget* parent = nullptr);

    const std::vector<RevisionEntry>& entries() const { return entries_; }
    QTableWidget* table() const { return table_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }

    void addRow();
    void removeRow();
    void moveRow(int step);  // -1 up, +1 down

private:
    void fill();
    void cellEdited(int row, int column);
    void updateButtons();
    void changed();

    std::vector<RevisionEntry> entries_;
    Changed onChange_;
    QTableWidget* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    bool filling_ = false;
};

}  // namespace quild::dialogs
