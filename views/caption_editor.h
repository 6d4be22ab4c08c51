#pragma once
// An in-place editable one-line caption (table names, figure captions). Shows the value, or the
// placeholder in the faint colour while empty. Enter ends the editing; when the text loses focus,
// the edit is committed only if it differs from the stored value. Text typed and not yet committed
// is a pending edit of the window: committed before a save, an undo or any other action.
#include <QLineEdit>
#include <functional>

#include "shell/views/pending_edit.h"

namespace quild::views {

class CaptionEditor : public QLineEdit, public shell::views::PendingEdit {
    Q_OBJECT

public:
    CaptionEditor(const QString& value, const QString& placeholder, std::function<void(const QString&)> commit,
                  QWidget* parent = nullptr);

    const QString& storedValue() const { return stored_; }
    // The stored value changed elsewhere (an undo, say): shown unless the user is editing it.
    void setStoredValue(const QString& value);

    bool editPending() const override { return text() != stored_; }
    void commitPending() override { finish(); }
    QString pendingText() const override { return text(); }

private:
    void finish();

    QString stored_;
    std::function<void(const QString&)> commit_;
};

}  // namespace quild::views
