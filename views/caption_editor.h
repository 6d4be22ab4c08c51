#pragma once
// An in-place editable one-line caption (table names, figure captions). Shows the value, or the
// placeholder in the faint colour while empty. Enter ends the editing; when the text loses focus,
// the edit is committed only if it differs from the stored value.
#include <QLineEdit>
#include <functional>

namespace quild::views {

class CaptionEditor : public QLineEdit {
    Q_OBJECT

public:
    CaptionEditor(const QString& value, const QString& placeholder, std::function<void(const QString&)> commit,
                  QWidget* parent = nullptr);

    const QString& storedValue() const { return stored_; }
    // The stored value changed elsewhere (an undo, say): shown unless the user is editing it.
    void setStoredValue(const QString& value);

private:
    void finish();

    QString stored_;
    std::function<void(const QString&)> commit_;
};

}  // namespace quild::views
