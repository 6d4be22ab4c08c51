#pragma once
// The control a field definition becomes inside a dialog, and the small building blocks of dialog
// bodies: section separator, hint, error and choice block.
//
// A FieldWidget is a labelled block: a small muted caption above the control. The kind follows the
// field's "widget" ("text" when absent): "textarea" a multi-line box of "lines" rows, "select" a
// drop-down of "options", "date" a single-line box with a "(YYYY-MM-DD)" hint, anything else a
// single-line box. Only the user's edits reach the change callback, always with the whole text,
// so a stored value the control cannot show exactly stays as stored until the user changes it.
#include <QComboBox>
#include <QString>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"

class QLabel;
class QButtonGroup;

namespace quild::dialogs {

using TextCallback = std::function<void(const QString&)>;

// The text a control shows for a stored value: strings as they are, numbers as JavaScript writes
// them, flags as "true" / "false", null as nothing.
QString valueText(const json::Value& value);

// A field definition for a box a dialog shows that the template does not define.
json::Value plainField(std::string_view key, const QString& label);

// A small muted caption above a control, as field widgets have.
QLabel* captionLabel(const QString& text, QWidget* parent);

// A drop-down that leaves the wheel to the scrolling dialog body: turning the wheel over a field
// must not change a stored value.
class SelectBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

class FieldWidget : public QWidget {
    Q_OBJECT
public:
    // The item dialog's form: the caller's caption, and with readOnly a monospace, read-only box
    // (the automatic item number) whatever the field's kind.
    struct ItemForm {
        QString caption;
        bool readOnly = false;
    };

    FieldWidget(const json::Value& field, const QString& value, TextCallback onChange, QWidget* parent = nullptr);
    FieldWidget(const json::Value& field, ItemForm form, const QString& value, TextCallback onChange,
                QWidget* parent = nullptr);

    // "text", "textarea", "select" or "date" (what the control is; "text" for unknown kinds and for
    // the read-only item form).
    QString kind() const { return kind_; }
    QString caption() const;
    // The field's key.
    QString key() const { return key_; }
    // The control itself: QLineEdit, QPlainTextEdit or QComboBox.
    QWidget* control() const { return control_; }
    // What the control shows (for a drop-down, the value of the shown entry).
    QString text() const;

private:
    void build(const json::Value& field, const QString& caption, bool readOnly, const QString& value);

    QString kind_;
    QString key_;
    QLabel* caption_ = nullptr;
    QWidget* control_ = nullptr;
    TextCallback onChange_;
};

// The labels of the item numbering formats, in the order the group dialog offers them.
struct NumberingFormatLabel {
    std::string_view value;
    QString label;
};
const std::vector<NumberingFormatLabel>& numberingFormatLabels();
// The choice beside them whose value is the empty text: the group is not numbered.
QString noNumberingLabel();  // "項番を割り当てない"
// The label of a format value: one of the table, the "no numbering" label for the empty text, and
// the value itself for anything else.
QString numberingFormatLabel(std::string_view value);

// A small, bold, muted, upper-case caption with a hairline rule beneath, opening a further section
// of a dialog body.
QWidget* sectionSeparator(const QString& caption, QWidget* parent = nullptr);
// A paragraph of small, faint text.
QLabel* hintLabel(const QString& text, QWidget* parent = nullptr);
// A paragraph of small text in the danger ink.
QLabel* errorLabel(const QString& text, QWidget* parent = nullptr);

// A caption followed by inline radio choices, at most one selected. Only the user's picks reach the
// callback, with the picked choice's value.
class ChoiceBlock : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString label;
    };
    // Inline choices stand side by side; stacked ones one below the other (for long labels).
    enum class Arrangement { Inline, Stacked };
    ChoiceBlock(const QString& caption, std::vector<Choice> choices, const QString& current,
                TextCallback onPick, QWidget* parent = nullptr, Arrangement arrangement = Arrangement::Inline);

    // The selected choice's value; the empty text when none is selected (check selectedIndex()).
    QString value() const;
    int selectedIndex() const;
    void setValue(const QString& value);

private:
    std::vector<Choice> choices_;
    QButtonGroup* group_ = nullptr;
};

}  // namespace quild::dialogs
