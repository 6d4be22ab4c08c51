#pragma once
// The one dialog frame of the editor, an overlay drawn inside the window: a box 9 % below the top
// with a header (title), a body that scrolls past 64 % of the window height, and a footer (close
// button, optional submit button). Escape closes, Ctrl+Enter submits, Return presses the focused
// button, a press on the overlay outside the box closes, while it is the topmost overlay.
//
// Create it over the window's content widget, fill body(), then show() it.
#include <QString>

#include "shell/views/overlay.h"

class QAbstractButton;
class QPushButton;

namespace quild::dialogs {

struct ModalFrameOptions {
    QString title;                                      // also the dialog's accessible name
    QString closeLabel = QStringLiteral("キャンセル");
    bool hasSubmit = false;                             // a submit button and Ctrl+Enter
    QString submitLabel = QStringLiteral("OK");
    bool wide = false;                                  // 680 px box instead of 460 px
};

class ModalFrame : public shell::views::Overlay {
    Q_OBJECT
public:
    // Covers `host` (the window's content widget) entirely.
    ModalFrame(QWidget* host, ModalFrameOptions options);
    ~ModalFrame() override;

    // The widget to put the dialog's content into.
    QWidget* body() const;

    // The footer buttons; the submit button is null without a submit.
    QPushButton* closeButton() const;
    QPushButton* submitButton() const;

signals:
    void submitRequested();  // submit button, Ctrl+Enter

protected:
    QSize arrangeBox(QSize area) override;
    bool handlesKey(const QKeyEvent& key) const override;
    void handleKey(const QKeyEvent& key) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Parts;
    Parts* parts_;
};

}  // namespace quild::dialogs
