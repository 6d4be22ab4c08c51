#pragma once
// Text a field holds that is not yet in the document. A caption, a column heading or a dialog field
// that commits when the user leaves it has such a pending edit while its text differs from the
// stored value. Before a save, an export, a close, a document switch, an undo or redo, or any other
// action on the document, the window commits it, as a step of its own; and the window shows the
// unsaved mark as soon as a field's text differs, not only once it is committed.
//
// A field takes part by deriving from PendingEdit beside its widget class and by calling
// changed() whenever its text or its stored value changes. A field whose view names the place its
// text goes (setPendingTarget) also has that text in the recovery snapshot while it is typed.
#include <QString>
#include <functional>
#include <string>

#include "core/store/document_store.h"

class QWidget;

namespace quild::shell::views {

// Where a field's text goes, as a pure change: a copy of the workspace with the text put there
// (the workspace itself when the place is gone). It commits nothing and makes no undo step.
using PendingTarget = std::function<Workspace(const Workspace& workspace, const std::string& text)>;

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
    // The text as typed, committed or not.
    virtual QString pendingText() const { return {}; }
    void setPendingTarget(PendingTarget target) { target_ = std::move(target); }
    // The workspace with this field's pending text put in its place; unchanged without a pending
    // edit or a target.
    Workspace withPendingText(const Workspace& workspace) const;

protected:
    // Tells the window the field's text or stored value changed.
    void changed();

private:
    QWidget* field_;
    PendingTarget target_;
};

// Commits every pending edit of the fields shown inside `within`, in the order the fields were
// made; not that of `keep`'s field, when `keep` is a field or lies in one (a press inside the field
// being typed into).
void commitPendingEdits(const QWidget* within, const QWidget* keep = nullptr);
// Whether a field inside `within` holds text not yet committed.
bool hasPendingEdit(const QWidget* within);
// The workspace with the pending text of every field inside `within` put in its place, in the
// order the fields were made: what the recovery snapshot writes, so that a crash keeps the text
// being typed. The document and its history stay as they are.
Workspace withPendingEdits(const QWidget* within, Workspace workspace);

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
