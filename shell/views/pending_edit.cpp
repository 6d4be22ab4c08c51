#include "shell/views/pending_edit.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace quild::shell::views {

namespace {

// The fields and watches that exist now; the editor runs on one thread.
std::vector<PendingEdit*>& fields() {
    static std::vector<PendingEdit*> all;
    return all;
}

std::vector<PendingEditWatch*>& watches() {
    static std::vector<PendingEditWatch*> all;
    return all;
}

// A field of `within` that is shown there: a view being replaced is hidden before it goes, and
// its fields name places that may be gone.
bool inside(const QWidget* within, const QWidget* field) {
    return within && field && (within == field || within->isAncestorOf(field)) && field->isVisibleTo(within);
}

template <class T>
void forget(std::vector<T*>& list, T* gone) {
    list.erase(std::remove(list.begin(), list.end(), gone), list.end());
}

}  // namespace

PendingEdit::PendingEdit(QWidget* field) : field_(field) { fields().push_back(this); }

PendingEdit::~PendingEdit() { forget(fields(), this); }

void PendingEdit::changed() {
    // A watch may end while another runs (its window closing): each is looked up afresh.
    const std::vector<PendingEditWatch*> now = watches();
    for (PendingEditWatch* watch : now)
        if (std::find(watches().begin(), watches().end(), watch) != watches().end() && inside(watch->within_, field_))
            watch->notify_();
}

void commitPendingEdits(const QWidget* within, const QWidget* keep) {
    // A commit may rebuild the view and so delete or make fields: each is looked up afresh.
    const std::vector<PendingEdit*> now = fields();
    for (PendingEdit* edit : now) {
        if (std::find(fields().begin(), fields().end(), edit) == fields().end()) continue;
        const QWidget* field = edit->field();
        if (keep && (keep == field || field->isAncestorOf(keep))) continue;
        if (inside(within, field) && edit->editPending()) edit->commitPending();
    }
}

Workspace PendingEdit::withPendingText(const Workspace& workspace) const {
    if (!target_ || !editPending()) return workspace;
    return target_(workspace, pendingText().toStdString());
}

Workspace withPendingEdits(const QWidget* within, Workspace workspace) {
    for (const PendingEdit* edit : fields())
        if (inside(within, edit->field())) workspace = edit->withPendingText(workspace);
    return workspace;
}

bool hasPendingEdit(const QWidget* within) {
    return std::any_of(fields().begin(), fields().end(),
                       [&](const PendingEdit* edit) { return inside(within, edit->field()) && edit->editPending(); });
}

PendingEditWatch::PendingEditWatch(const QWidget* within, std::function<void()> notify)
    : within_(within), notify_(std::move(notify)) {
    watches().push_back(this);
}

PendingEditWatch::~PendingEditWatch() { forget(watches(), this); }

}  // namespace quild::shell::views
