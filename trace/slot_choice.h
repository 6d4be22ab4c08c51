#pragma once
// What the two slot dialogs share: their content column, the grid of slot buttons and the template
// a new document of a slot is made with.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "shell/native_ops.h"

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace quild::trace {

struct SlotChoice {
    SlotKey slot;
    QString text;
};

// The column the dialog's content goes into, in `body` (the frame's body), at least 400 px wide.
QVBoxLayout* slotDialogColumn(QWidget* body);

// `columns` buttons a row, each with `icon` before its text; a click calls `pick` with the button's
// slot. The buttons are appended to `buttons` in the choices' order.
QWidget* slotButtonGrid(const std::vector<SlotChoice>& choices, int columns, const char* icon,
                        const std::function<void(SlotKey)>& pick, std::vector<QPushButton*>& buttons,
                        QWidget* parent);

// The catalogue template of a new empty document of the slot; when the catalogue lacks it the user
// is told ("テンプレートが見つかりません: " and the id) and the answer is null.
const json::Value* slotTemplateOrTell(SlotKey slot, shell::NativeOps& native);

}  // namespace quild::trace
