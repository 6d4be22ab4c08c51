#pragma once
// The paste box of the item page: a block of cells copied from a spreadsheet, pasted (or typed) as
// tab-separated text and added to the item as a new table. It belongs to the item it was opened
// on: its text and options stay while that item's page is closed and opened again, and the page
// puts it back to its first state when another item opens.
#include <QFrame>
#include <QString>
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

    // The text as typed or pasted, character for character: a no-break space, a line separator
    // and a paragraph separator stay what they are.
    QString text() const;
    // No text, both options on: the box as it first opens.
    void reset();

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
