#pragma once
// Text a field holds that is not yet in the document. A caption, a column heading or a dialog field
// that commits when the user leaves it has such a pending edit while its text differs from the
// stored value. Before a save, an export, a close, a document switch, an undo or redo, or any other
// action on the document, the window commits it, as a step of its own; and the window shows the
// unsaved mark as soon as a field's text differs, not only once it is committed.
//
// A field takes part by deriving from PendingEdit beside its widget class and by calling
// changed() whenever its text or its stored value changes.
#include <functional>

class QWidget;

namespace quild::shell::views {

class PendingEdit {
public:
    explicit PendingEdit(QWidget* field);
    virtual ~PendingEdit();
    PendingEdit(const PendingEdit&) = delete;
    PendingEdit& operator=(const PendingEdit&) = delete;

    QWidget* field() const { return field_; }
    // The text differs from the stored value.
    virtual bool editPending() const = 0;
    // The text committed to the document, when it differs from the stored value.
    virtual void commitPending() = 0;

protected:
    // Tells the window the field's text or stored value changed.
    void changed();

private:
    QWidget* field_;
};

// Commits every pending edit of the fields shown inside `within`, in the order the fields were
// made; not that of `keep`'s field, when `keep` is a field or lies in one (a press inside the field
// being typed into).
void commitPendingEdits(const QWidget* within, const QWidget* keep = nullptr);
// Whether a field inside `within` holds text not yet committed.
bool hasPendingEdit(const QWidget* within);

// `notify` runs when a field inside `within` reports a change, until the watch ends.
class PendingEditWatch {
public:
    PendingEditWatch(const QWidget* within, std::function<void()> notify);
    ~PendingEditWatch();
    PendingEditWatch(const PendingEditWatch&) = delete;
    PendingEditWatch& operator=(const PendingEditWatch&) = delete;

private:
    friend class PendingEdit;
    const QWidget* within_;
    std::function<void()> notify_;
};

}  // namespace quild::shell::views
