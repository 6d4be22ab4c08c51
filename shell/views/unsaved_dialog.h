#pragma once
// The unsaved-changes question, an overlay above every other (a dialog included) while the
// decision is open: "保存しない" at the left; "キャンセル", "名前を付けて保存" and "保存" at the right.
// Escape and a press on the overlay answer "cancel". It looks like the dialog frame but is 520 px
// wide.
#include "core/store/observable.h"
#include "shell/unsaved_decision.h"
#include "shell/views/overlay.h"

class QPushButton;

namespace quild::shell::views {

class UnsavedChangesDialog : public Overlay {
    Q_OBJECT
public:
    UnsavedChangesDialog(QWidget* host, UnsavedDecision& decision);

    QPushButton* button(UnsavedChoice choice) const;

protected:
    QSize arrangeBox(QSize area) override;

private:
    UnsavedDecision& decision_;
    QWidget* footer_ = nullptr;
    QWidget* leftGroup_ = nullptr;
    QWidget* rightGroup_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveAs_ = nullptr;
    QPushButton* save_ = nullptr;
    Subscription subscription_;
};

}  // namespace quild::shell::views
