#pragma once
// What is drawn over the window content: the dialog frame, the unsaved-changes question and the
// popups that join them (the context menu). An overlay covers its host (the window's content
// widget): the content beneath is darkened and blurred, a box 9 % below the top fades and drops
// into place, Escape and a press outside the box ask to close it.
//
// The overlays open over one window form a stack, and only its topmost layer owns the keyboard:
// keys meant for anything beneath are swallowed and window shortcuts wait, focus that strays out of
// it is brought back, Tab goes round its own controls, and only it hears Escape and the presses
// outside its box. When a layer closes, the keyboard goes back to where it was when that layer
// opened; if that is gone, into the layer now on top.
//
// The stack is the one judge of the window's keyboard. Everything else asks it: the window's
// shortcuts (addWindowShortcut) and a view's own keys (listen) act only while no layer is open, and
// the keys editable text takes for itself (undo, redo) not while such text has the keyboard.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QFrame;
class QKeyEvent;
class QPushButton;

namespace quild::shell::views {

class Overlay;

class OverlayStack : public QObject {
    Q_OBJECT
public:
    // The stack of the window `widget` lies in; made the first time it is asked for.
    static OverlayStack& of(QWidget* widget);

    // A popup of this window (the context menu, drawn by the platform in a window of its own)
    // joins the stack while it is shown: the overlays beneath hear no keys meanwhile, and the
    // keyboard comes back where it was when the popup closes.
    void track(QWidget* popup);

    // The open layers, bottom first; null when none is open.
    std::vector<QWidget*> layers() const;
    QWidget* top() const;

    // Where a key of the window itself may act: wherever the focus is, or only away from editable
    // text, which keeps undo and redo (and the keys it leaves, Ctrl+Y) to itself.
    enum class Reach { Anywhere, OutsideText };
    // Whether a key of the window itself (a window shortcut, a view's own key) may act now: never
    // while a layer owns the keyboard.
    bool windowKeyMayAct(Reach reach = Reach::Anywhere) const;

    // A view's own keys (the document layout's j / k / Space / Escape): `handler` hears each key
    // press of the window once, where it is delivered first (the focused control, else the window),
    // while no layer is open, and answers whether it took the key (its ordinary effect suppressed).
    // Heard until stopListening(owner) or until `owner` is gone.
    using KeyHandler = std::function<bool(const QKeyEvent& key)>;
    void listen(QObject* owner, KeyHandler handler);
    void stopListening(QObject* owner);
    bool isListening(const QObject* owner) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Overlay;
    explicit OverlayStack(QWidget* window);

    void enter(QWidget* layer, int level);
    // `moveFocus`: the keyboard goes back where it was (not when the layer is being destroyed).
    void leave(QWidget* layer, bool moveFocus);
    // A tracked popup deleted while open (it sends no hide).
    void forget(QObject* popup);
    // The application's events are watched while a layer is open or a view listens for keys.
    void updateWatch();
    bool inWindow(const QWidget* widget) const;
    bool filterKey(QWidget* target, QKeyEvent* key);
    bool offerToListeners(QWidget* target, const QKeyEvent& key);
    void bringFocusBack(QWidget* stray, Qt::FocusReason reason);
    void blurBeneath(Overlay* overlay);
    void clearBlur(QWidget* host);

    struct Layer {
        QPointer<QWidget> widget;
        int level = 0;
        QPointer<QWidget> focusBefore;  // where the keyboard goes back to when it closes
    };
    struct Blur {
        QPointer<QWidget> host;
        std::vector<QPointer<QObject>> effects;
    };
    struct Listener {
        QObject* owner;
        KeyHandler handler;
        QMetaObject::Connection gone;
    };
    QWidget* window_;
    std::vector<Layer> layers_;
    std::vector<Blur> blurs_;
    std::vector<QPointer<QWidget>> tracked_;
    std::vector<Listener> listeners_;
    bool watching_ = false;
};

class Overlay : public QWidget {
    Q_OBJECT
    // 0 → 1 while the overlay appears: overlay opacity, box opacity and the box's 8 px drop.
    Q_PROPERTY(double reveal READ reveal WRITE setReveal)
public:
    // Where an overlay sits in the stack: a question about the whole window stays above any
    // dialog, even one opened after it.
    enum class Level { Dialog = 0, Question = 1 };

    ~Overlay() override;

    // The box: the dialog as assistive technology sees it (named `accessibleName`), holding the
    // overlay's controls.
    QWidget* box() const;

    // The control that takes the keyboard when the overlay is shown; without one, or while it is
    // hidden or disabled, the box itself takes it.
    void setInitialFocus(QWidget* control);
    // The initial control when it can take the keyboard, else the box.
    QWidget* focusEntry() const;
    // The controls Tab goes round, in the window's focus order.
    std::vector<QWidget*> tabStops() const;

    // Whether it is the layer that owns the keyboard now.
    bool isTopmost() const;

    double reveal() const;
    void setReveal(double value);

signals:
    void closeRequested();  // Escape, a press on the overlay outside the box (and any close button)

protected:
    // Covers `host` (the window's content widget) entirely; hidden until shown.
    Overlay(QWidget* host, const QString& accessibleName, Level level = Level::Dialog);

    // The box's size for an overlay of `area`; lays out the box's own bands for it.
    virtual QSize arrangeBox(QSize area) = 0;
    // At most `preferred` px, and never wider than 92 % of the window.
    int fittedWidth(int preferred) const;
    // Lays the box out again once the current event is done (the body changed its size).
    void scheduleRelayout();
    void relayout();
    // Layout changes inside `widget` (below a scroll area, where they do not reach the box) lay
    // the box out again.
    void watchLayoutOf(QWidget* widget);

    // The bands every box is made of: the header with the title in it (`padding` around it), and
    // the buttons of the footer (style variant "plain", "accent" or none).
    QFrame* makeHeader(const QString& title, const QMargins& padding) const;
    static QPushButton* makeFooterButton(const QString& label, const char* variant, QWidget* parent);

    // Keys of the overlay's own, heard while it is the topmost wherever the focus is. Escape asks
    // to close, Return or Enter presses the focused button; a subclass adds its own and passes
    // the rest on.
    virtual bool handlesKey(const QKeyEvent& key) const;
    virtual void handleKey(const QKeyEvent& key);
    // Return or Enter alone (the keypad's too).
    static bool isPlainEnter(const QKeyEvent& key);
    // A button of the box that has the keyboard, enabled.
    QAbstractButton* focusedButton() const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class OverlayStack;
    void takeDown();
    // The focus entry takes the keyboard, typing going on after its text.
    void takeKeyboard();

    struct Parts;
    Parts* parts_;
};

}  // namespace quild::shell::views
