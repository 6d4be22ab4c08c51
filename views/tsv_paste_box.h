#pragma once
// The paste box of the item page: a block of cells copied from a spreadsheet, pasted as
// tab-separated text and added to the item as a new table. Its text and options live as long as
// the item's card, so closing and opening it again finds them as they were.
#include <QFrame>
#include <functional>

#include "core/table/tsv_paste.h"
#include "shell/native_ops.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace quild::views {

inline constexpr const char* kEmptyPasteMessage = "貼り付けデータが空です。";

class TsvPasteBox : public QFrame {
    Q_OBJECT

public:
    TsvPasteBox(shell::NativeOps& native, QWidget* parent = nullptr);

    // Adds the table; called after the box has closed.
    std::function<void(const PastedTable&)> onAdd;
    std::function<void()> onClose;

    QCheckBox* headerOption() const { return header_; }
    QCheckBox* multilineOption() const { return multiline_; }
    QPlainTextEdit* textArea() const { return text_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* closeButton() const { return close_; }

    // "貼り付けで表を追加": the table of the text, or the empty-paste message with the box left open.
    void submit();

private:
    shell::NativeOps& native_;
    QCheckBox* header_ = nullptr;
    QCheckBox* multiline_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace quild::views
