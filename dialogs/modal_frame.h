#pragma once
// The one dialog frame of the editor, drawn inside the window: a darkened, blurred overlay over the
// window content and a box 9 % below the top with a header (title), a body that scrolls past 64 %
// of the window height, and a footer (close button, optional submit button). Escape closes,
// Ctrl+Enter submits, a press on the overlay outside the box closes. It fades and pops in.
//
// Create it over the window's content widget, fill body(), then show() it. While it is shown the
// host's other children are blurred and every key of the window passes its key handler; both end
// when it is hidden or destroyed.
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;

namespace quild::dialogs {

struct ModalFrameOptions {
    QString title;                                      // also the dialog's accessible name
    QString closeLabel = QStringLiteral("キャンセル");
    bool hasSubmit = false;                             // a submit button and Ctrl+Enter
    QString submitLabel = QStringLiteral("OK");
    bool wide = false;                                  // 680 px box instead of 460 px
};

class ModalFrame : public QWidget {
    Q_OBJECT
    // 0 → 1 while the frame appears: overlay opacity, box opacity and the box's 8 px drop.
    Q_PROPERTY(double reveal READ reveal WRITE setReveal)
public:
    // Covers `host` (the window's content widget) entirely.
    ModalFrame(QWidget* host, ModalFrameOptions options);
    ~ModalFrame() override;

    // The widget to put the dialog's content into.
    QWidget* body() const;

    // The box (the dialog as assistive technology sees it) and the footer buttons; the submit
    // button is null without a submit.
    QWidget* box() const;
    QPushButton* closeButton() const;
    QPushButton* submitButton() const;

    // The control that takes the keyboard when the frame is shown (the first field a dialog
    // edits); without one, or while it is hidden or disabled, the box itself takes it.
    void setInitialFocus(QWidget* control);

    double reveal() const;
    void setReveal(double value);

signals:
    void closeRequested();   // close button, Escape, press on the overlay
    void submitRequested();  // submit button, Ctrl+Enter

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void relayout();
    void scheduleRelayout();
    void takeDown();
    void keepFocusInside(QWidget* stray, Qt::FocusReason reason);

    struct Parts;
    Parts* parts_;
};

}  // namespace quild::dialogs
