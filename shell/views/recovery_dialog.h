#pragma once
// The question about work left unsaved when an editor ended, an overlay above every other while it
// is open: "破棄" at the left; "後で" and "復元" at the right. Enter presses the focused button,
// "復元" to begin with; Escape and a press on the overlay answer "後で", which loses nothing. It
// looks like the unsaved-changes question.
#include "core/store/observable.h"
#include "shell/recovery_decision.h"
#include "shell/views/overlay.h"

class QLabel;
class QPushButton;

namespace quild::shell::views {

class RecoveryDialog : public Overlay {
    Q_OBJECT
public:
    RecoveryDialog(QWidget* host, RecoveryDecision& decision);

    QPushButton* button(RecoveryChoice choice) const;
    QLabel* question() const { return question_; }

protected:
    QSize arrangeBox(QSize area) override;
    bool handlesKey(const QKeyEvent& key) const override;
    void handleKey(const QKeyEvent& key) override;

private:
    void showQuestion(const RecoveryQuestion& question);

    RecoveryDecision& decision_;
    QLabel* question_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* restore_ = nullptr;
    Subscription subscription_;
};

}  // namespace quild::shell::views
