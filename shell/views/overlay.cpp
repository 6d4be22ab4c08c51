#include "shell/views/overlay.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "appearance/qt_theme.h"

namespace quild::shell::views {

namespace ap = quild::appearance;

namespace {

constexpr double kTopFraction = 0.09;
constexpr double kMaxWidthFraction = 0.92;
// The window content beneath is blurred by 2 px (a Gaussian of that deviation); Qt's blur radius
// reaches about twice as far as the deviation.
constexpr double kBackdropBlurRadius = 4.0;
// A popup (the context menu) opens from what the user points at, above any overlay.
constexpr int kPopupLevel = int(Overlay::Level::Question) + 1;

// The box keeps mouse presses to itself, so that a press on its empty parts never reaches the
// overlay (which would close it).
class OverlayBox : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

class OverlayBoxAccessible : public QAccessibleWidget {
public:
    explicit OverlayBoxAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

QAccessibleInterface* overlayBoxAccessible(const QString& key, QObject* object) {
    if (object && object->isWidgetType() && key == QLatin1String(OverlayBox::staticMetaObject.className()))
        return new OverlayBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

bool within(const QWidget* outer, const QWidget* widget) {
    return outer && widget && (outer == widget || outer->isAncestorOf(widget));
}

// Blurs an 8-bit alpha mask in place: three box blurs approximate a Gaussian of deviation sigma.
void blurAlpha(QImage& mask, double sigma) {
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = mask.width(), h = mask.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k) line[k] = at(i, k);
            int sum = 0;
            for (int k = 0; k <= std::min(r, length - 1); ++k) sum += line[k];
            for (int k = 0; k < length; ++k) {
                at(i, k) = uchar(sum / (2 * r + 1));
                if (k + r + 1 < length) sum += line[k + r + 1];
                if (k - r >= 0) sum -= line[k - r];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int y, int x) -> uchar& { return mask.scanLine(y)[x]; });
        pass(w, h, [&](int x, int y) -> uchar& { return mask.scanLine(y)[x]; });
    }
}

// The drop shadows of a rounded box, as CSS draws them, on an image `margin` px larger all round.
QImage shadowImage(QSize box, int radius, const std::vector<ap::ShadowLayer>& layers, int margin) {
    QImage out(box + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (const ap::ShadowLayer& layer : layers) {
        QImage mask(out.size(), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);  // full coverage; the colour comes below
            p.drawRoundedRect(QRectF(margin + layer.dx, margin + layer.dy, box.width(), box.height()), radius, radius);
        }
        blurAlpha(mask, layer.blur / 2.0);
        QImage tinted(out.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter p(&tinted);
            p.drawImage(0, 0, mask);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(tinted.rect(), ap::toQColor(layer.color));
        }
        QPainter(&out).drawImage(0, 0, tinted);
    }
    // Nothing under the box itself: it shows through while the box fades in.
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(margin, margin, box.width(), box.height()), radius, radius);
    p.end();
    return out;
}

}  // namespace

// ---- the stack ----------------------------------------------------------------------------------

OverlayStack::OverlayStack(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("overlayStack"));
}

OverlayStack& OverlayStack::of(QWidget* widget) {
    QWidget* window = widget->window();
    if (auto* stack = window->findChild<OverlayStack*>(QString(), Qt::FindDirectChildrenOnly)) return *stack;
    return *new OverlayStack(window);
}

void OverlayStack::track(QWidget* popup) {
    if (std::find(tracked_.begin(), tracked_.end(), popup) != tracked_.end()) return;
    tracked_.emplace_back(popup);
    popup->installEventFilter(this);
    // A menu deleted while open sends no hide: its layer goes with it.
    connect(popup, &QObject::destroyed, this, [this, popup] { forget(popup); });
    if (popup->isVisible()) enter(popup, kPopupLevel);
}

std::vector<QWidget*> OverlayStack::layers() const {
    std::vector<QWidget*> out;
    for (const Layer& layer : layers_)
        if (layer.widget) out.push_back(layer.widget);
    return out;
}

QWidget* OverlayStack::top() const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (it->widget) return it->widget;
    return nullptr;
}

bool OverlayStack::inWindow(const QWidget* widget) const { return widget && widget->window() == window_; }

void OverlayStack::enter(QWidget* layer, int level) {
    for (const Layer& l : layers_)
        if (l.widget == layer) return;
    // Above every layer of its level or lower: a dialog that opens while the window's question is
    // up goes beneath the question.
    auto at = std::find_if(layers_.begin(), layers_.end(), [level](const Layer& l) { return l.level > level; });
    QWidget* focus = window_->focusWidget();
    Layer entry{layer, level, within(layer, focus) ? nullptr : focus};
    // Beneath another layer it takes over where that one sends the keyboard back to; that one,
    // closing, then finds this layer on top and hands the keyboard to it.
    if (at != layers_.end()) entry.focusBefore = at->focusBefore;
    layers_.insert(at, entry);
    updateWatch();
    // Stacked as listed: the topmost layer is drawn on top.
    for (const Layer& l : layers_)
        if (auto* overlay = qobject_cast<Overlay*>(l.widget.data())) overlay->raise();
    if (auto* overlay = qobject_cast<Overlay*>(layer)) blurBeneath(overlay);
}

void OverlayStack::leave(QWidget* layer, bool moveFocus) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [layer](const Layer& l) { return l.widget == layer; });
    if (it == layers_.end()) return;
    const Layer gone = *it;
    const bool wasTop = std::next(it) == layers_.end();
    it = layers_.erase(it);
    // The layers above that would send the keyboard back into this one send it where this one
    // would have.
    for (; it != layers_.end(); ++it)
        if (!it->focusBefore || within(layer, it->focusBefore)) it->focusBefore = gone.focusBefore;

    auto* overlay = qobject_cast<Overlay*>(layer);
    auto* next = qobject_cast<Overlay*>(top());
    if (overlay && wasTop && moveFocus && within(layer, window_->focusWidget())) {
        // The keyboard goes back where it was, not to the next control in line; into the layer now
        // on top when that lies outside it or is gone.
        QWidget* target = gone.focusBefore;
        if (next && !within(next, target)) target = next->focusEntry();
        if (!target || !target->isVisible() || !target->isEnabled())
            target = next ? next->focusEntry() : layer->parentWidget();
        if (target) target->setFocus(Qt::OtherFocusReason);
    } else if (!overlay && wasTop && moveFocus && next && !within(next, window_->focusWidget())) {
        // A popup (in a window of its own) closes over an overlay that opened beneath it meanwhile
        // (a dialog asked for from the menu): that overlay takes the keyboard as when shown.
        next->takeKeyboard();
    }
    if (overlay) {
        QWidget* host = layer->parentWidget();
        const bool hostStillCovered = std::any_of(layers_.begin(), layers_.end(), [host](const Layer& l) {
            auto* other = qobject_cast<Overlay*>(l.widget.data());
            return other && other->parentWidget() == host;
        });
        if (!hostStillCovered) clearBlur(host);
    }
    updateWatch();
}

void OverlayStack::forget(QObject* popup) {
    auto gone = [popup](const QPointer<QWidget>& w) { return !w || w.data() == popup; };
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(), [&](const Layer& l) { return gone(l.widget); }),
                  layers_.end());
    tracked_.erase(std::remove_if(tracked_.begin(), tracked_.end(), gone), tracked_.end());
    updateWatch();
}

void OverlayStack::updateWatch() {
    const bool needed = !layers_.empty() || !listeners_.empty();
    if (needed == watching_) return;
    watching_ = needed;
    if (needed)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool OverlayStack::windowKeyMayAct(Reach reach) const {
    if (top()) return false;
    if (reach == Reach::Anywhere) return true;
    const QWidget* focus = window_->focusWidget();
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(focus)) return text->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus)) return rich->isReadOnly();
    return true;
}

void OverlayStack::listen(QObject* owner, KeyHandler handler) {
    stopListening(owner);
    // An owner that goes without saying so stops listening with it.
    const QMetaObject::Connection gone =
        connect(owner, &QObject::destroyed, this, [this, owner] { stopListening(owner); });
    listeners_.push_back({owner, std::move(handler), gone});
    updateWatch();
}

void OverlayStack::stopListening(QObject* owner) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [owner](const Listener& l) { return l.owner == owner; });
    if (it == listeners_.end()) return;
    disconnect(it->gone);
    listeners_.erase(it);
    updateWatch();
}

bool OverlayStack::isListening(const QObject* owner) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [owner](const Listener& l) { return l.owner == owner; });
}

void OverlayStack::blurBeneath(Overlay* overlay) {
    QWidget* host = overlay->parentWidget();
    if (!host) return;
    for (const Blur& b : blurs_)
        if (b.host == host) return;
    Blur blur{host, {}};
    // The host's other children (as a rule its one content widget); the overlays stay sharp.
    for (QObject* child : host->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || !widget->isVisibleTo(host)) continue;
        if (qobject_cast<Overlay*>(widget) || widget->graphicsEffect()) continue;
        auto* effect = new QGraphicsBlurEffect(widget);
        effect->setBlurRadius(kBackdropBlurRadius);
        effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
        widget->setGraphicsEffect(effect);
        blur.effects.emplace_back(effect);
    }
    blurs_.push_back(std::move(blur));
}

void OverlayStack::clearBlur(QWidget* host) {
    auto it = std::find_if(blurs_.begin(), blurs_.end(), [host](const Blur& b) { return b.host == host; });
    if (it == blurs_.end()) return;
    for (const QPointer<QObject>& effect : it->effects) {
        if (!effect) continue;
        auto* widget = qobject_cast<QWidget*>(effect->parent());
        if (widget && widget->graphicsEffect() == effect) widget->setGraphicsEffect(nullptr);
    }
    blurs_.erase(it);
}

bool OverlayStack::filterKey(QWidget* target, QKeyEvent* key) {
    auto* overlay = qobject_cast<Overlay*>(top());
    if (!overlay) {
        // A popup is on top: it has the keyboard; nothing in the window hears a key meanwhile.
        key->accept();
        return true;
    }
    if (key->type() != QEvent::KeyRelease && overlay->handlesKey(*key)) {
        key->accept();
        if (key->type() == QEvent::KeyPress) overlay->handleKey(*key);
        return true;  // on ShortcutOverride: no window shortcut takes the key
    }
    // The window's shortcuts wait while an overlay is up; the key goes to the focused control.
    if (key->type() == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    if (within(overlay, target)) return false;
    // Not for a view or a dialog beneath.
    key->accept();
    return true;
}

bool OverlayStack::offerToListeners(QWidget* target, const QKeyEvent& key) {
    // Each key press once: where it is delivered first.
    QWidget* focus = window_->focusWidget();
    if (target != (focus ? focus : window_)) return false;
    // A handler may stop listening (its view goes) while the key is handled.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener& l : listeners)
        if (isListening(l.owner) && l.handler(key)) return true;
    return false;
}

void OverlayStack::bringFocusBack(QWidget* stray, Qt::FocusReason reason) {
    auto* overlay = qobject_cast<Overlay*>(top());
    if (!overlay || within(overlay, stray)) return;
    QPointer<Overlay> guard = overlay;
    // Not while the focus is changing: once it has settled.
    QMetaObject::invokeMethod(this, [this, guard, reason] {
        if (!guard || top() != guard || within(guard, window_->focusWidget())) return;
        const std::vector<QWidget*> stops = guard->tabStops();
        QWidget* target = guard->focusEntry();
        if (!stops.empty() && reason == Qt::TabFocusReason) target = stops.front();
        if (!stops.empty() && reason == Qt::BacktabFocusReason) target = stops.back();
        target->setFocus(reason);
    }, Qt::QueuedConnection);
}

bool OverlayStack::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide: {
        // A tracked popup comes and goes.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || event->spontaneous() || std::find(tracked_.begin(), tracked_.end(), widget) == tracked_.end())
            return false;
        if (event->type() == QEvent::Show)
            enter(widget, kPopupLevel);
        else
            leave(widget, true);
        return false;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* target = qobject_cast<QWidget*>(watched);
        // Only this window: a drop-down's list, a message box or a popup handles its own keys.
        if (!inWindow(target)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!layers_.empty()) return filterKey(target, key);
        return event->type() == QEvent::KeyPress && offerToListeners(target, *key);
    }
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (inWindow(widget)) bringFocusBack(widget, static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    default:
        return false;
    }
}

// ---- the overlay --------------------------------------------------------------------------------

struct Overlay::Parts {
    QPointer<QWidget> host;
    Level level = Level::Dialog;
    OverlayBox* box = nullptr;
    QPointer<QWidget> initialFocus;
    QPointer<OverlayStack> stack;
    std::vector<QObject*> watched;

    QPropertyAnimation* appear = nullptr;
    double reveal = 1.0;
    int boxTop = 0;  // the box's resting place
    bool relayoutPending = false;

    QImage shadow;
    QSize shadowBox;
    int shadowMargin = 0;
};

Overlay::Overlay(QWidget* host, const QString& accessibleName, Level level) : QWidget(host), parts_(new Parts) {
    static const bool factoryInstalled = (QAccessible::installFactory(overlayBoxAccessible), true);
    (void)factoryInstalled;

    Parts& p = *parts_;
    p.host = host;
    p.level = level;
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host ? host->rect() : QRect());
    if (host) host->installEventFilter(this);

    p.box = new OverlayBox(this);
    p.box->setObjectName(QStringLiteral("modalBox"));
    p.box->setAccessibleName(accessibleName);
    p.box->setFocusPolicy(Qt::ClickFocus);

    p.appear = new QPropertyAnimation(this, "reveal", this);
    p.appear->setDuration(ap::motion::durationMs);
    p.appear->setStartValue(0.0);
    p.appear->setEndValue(1.0);
    p.appear->setEasingCurve(ap::motionEasing());
    connect(p.appear, &QPropertyAnimation::finished, this, [this] {
        // The fade is done: draw the box directly again (sharper text, a live caret).
        parts_->box->setGraphicsEffect(nullptr);
    });

    hide();
}

Overlay::~Overlay() {
    // Gone with its window or its dialog: the keyboard stays where Qt puts it.
    if (parts_->stack) parts_->stack->leave(this, false);
    delete parts_;
}

QWidget* Overlay::box() const { return parts_->box; }
double Overlay::reveal() const { return parts_->reveal; }

void Overlay::setInitialFocus(QWidget* control) { parts_->initialFocus = control; }

QWidget* Overlay::focusEntry() const {
    QWidget* first = parts_->initialFocus;
    if (first && first->isEnabled() && first->isVisibleTo(parts_->box)) return first;
    return parts_->box;
}

std::vector<QWidget*> Overlay::tabStops() const {
    QWidget* box = parts_->box;
    std::vector<QWidget*> stops;
    for (QWidget* w = box->nextInFocusChain(); w && w != box; w = w->nextInFocusChain())
        if (box->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(box) && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            stops.push_back(w);
    return stops;
}

bool Overlay::isTopmost() const { return parts_->stack && parts_->stack->top() == this; }

void Overlay::setReveal(double value) {
    Parts& p = *parts_;
    p.reveal = std::clamp(value, 0.0, 1.0);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(p.box->graphicsEffect())) fade->setOpacity(p.reveal);
    const int drop = int(std::lround(ap::motion::popOffsetPx * (1.0 - p.reveal)));
    p.box->move(p.box->x(), p.boxTop - drop);
    update();
}

int Overlay::fittedWidth(int preferred) const { return std::min(preferred, int(width() * kMaxWidthFraction)); }

void Overlay::watchLayoutOf(QWidget* widget) {
    widget->installEventFilter(this);
    parts_->watched.push_back(widget);
}

QFrame* Overlay::makeHeader(const QString& title, const QMargins& padding) const {
    auto* header = new QFrame(parts_->box);
    header->setObjectName(QStringLiteral("modalHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(padding);
    auto* label = new QLabel(title, header);
    label->setObjectName(QStringLiteral("modalTitle"));
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    return header;
}

QPushButton* Overlay::makeFooterButton(const QString& label, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    if (variant) button->setProperty("variant", QString::fromLatin1(variant));
    button->setAutoDefault(false);
    button->setMinimumWidth(80);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void Overlay::scheduleRelayout() {
    if (parts_->relayoutPending) return;
    parts_->relayoutPending = true;
    QMetaObject::invokeMethod(this, [this] {
        parts_->relayoutPending = false;
        relayout();
    }, Qt::QueuedConnection);
}

void Overlay::relayout() {
    Parts& p = *parts_;
    const int W = width(), H = height();
    if (W <= 0 || H <= 0) return;
    const QSize box = arrangeBox(size());
    p.boxTop = int(std::lround(H * kTopFraction));
    const int drop = int(std::lround(ap::motion::popOffsetPx * (1.0 - p.reveal)));
    p.box->setGeometry((W - box.width()) / 2, p.boxTop - drop, box.width(), box.height());
    update();
}

void Overlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window comes back from the task bar: nothing new
    Parts& p = *parts_;
    if (p.host) setGeometry(p.host->rect());
    p.stack = &OverlayStack::of(this);
    p.stack->enter(this, int(p.level));
    relayout();

    p.box->setGraphicsEffect(new QGraphicsOpacityEffect(p.box));
    p.appear->stop();
    setReveal(0.0);
    p.appear->start();

    if (isTopmost()) takeKeyboard();
}

void Overlay::takeKeyboard() {
    // Keys go to the overlay, not to the view beneath: to its first field when it names one, so
    // that the first keystrokes land there.
    QWidget* first = focusEntry();
    first->setFocus(Qt::OtherFocusReason);
    // Typing goes on after the stored text, not before it.
    if (auto* line = qobject_cast<QLineEdit*>(first)) line->end(false);
    if (auto* area = qobject_cast<QPlainTextEdit*>(first)) area->moveCursor(QTextCursor::End);
}

void Overlay::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) takeDown();
    QWidget::hideEvent(event);
}

void Overlay::takeDown() {
    Parts& p = *parts_;
    if (p.stack) p.stack->leave(this, true);
    if (p.appear->state() != QAbstractAnimation::Stopped) {
        p.appear->stop();
        setReveal(1.0);
        p.box->setGraphicsEffect(nullptr);
    }
}

void Overlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool Overlay::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        // A new appearance: new colours for the overlay and shadow, maybe new sizes.
        parts_->shadow = QImage();
        scheduleRelayout();
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    Parts& p = *parts_;
    if (watched == p.host && event->type() == QEvent::Resize) {
        setGeometry(p.host->rect());
        return false;
    }
    if (event->type() == QEvent::LayoutRequest &&
        std::find(p.watched.begin(), p.watched.end(), watched) != p.watched.end())
        scheduleRelayout();
    return false;
}

bool Overlay::isPlainEnter(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Return presses a focused button as Space does, as on a platform dialog (Qt's buttons outside a
// dialog window take Space alone).
QAbstractButton* Overlay::focusedButton() const {
    auto* button = qobject_cast<QAbstractButton*>(window()->focusWidget());
    if (!button || !button->isEnabled() || !box()->isAncestorOf(button)) return nullptr;
    return button;
}

bool Overlay::handlesKey(const QKeyEvent& key) const {
    return key.key() == Qt::Key_Escape || (isPlainEnter(key) && focusedButton());
}

void Overlay::handleKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Escape)
        emit closeRequested();
    else if (QAbstractButton* button = isPlainEnter(key) ? focusedButton() : nullptr)
        button->click();
}

// Tab and Backtab go round the box's own controls; they never leave it for the view beneath.
bool Overlay::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> stops = tabStops();
    if (stops.empty()) {
        parts_->box->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const int n = int(stops.size());
    const auto at = std::find(stops.begin(), stops.end(), window()->focusWidget());
    const int from = at == stops.end() ? (next ? -1 : n) : int(at - stops.begin());
    const int to = ((from + (next ? 1 : -1)) % n + n) % n;
    stops[std::size_t(to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Overlay::keyPressEvent(QKeyEvent* event) {
    // Keys the overlay's controls leave alone stop here, never reaching the view beneath.
    event->accept();
}

void Overlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (isTopmost() && !parts_->box->geometry().contains(event->position().toPoint())) emit closeRequested();
}

void Overlay::wheelEvent(QWheelEvent* event) { event->accept(); }

void Overlay::paintEvent(QPaintEvent*) {
    Parts& p = *parts_;
    const ap::ColorSet& colors = ap::activeColors();
    QPainter painter(this);
    painter.setOpacity(p.reveal);
    painter.fillRect(rect(), ap::color(colors, ap::ColorToken::BgOverlay));

    const QSize boxSize = p.box->size();
    if (p.shadow.isNull() || p.shadowBox != boxSize) {
        int margin = 0;
        for (const auto& layer : colors.shadowPop) margin = std::max(margin, layer.blur + std::abs(layer.dy) + std::abs(layer.dx));
        p.shadow = shadowImage(boxSize, ap::size::radiusLg, colors.shadowPop, margin);
        p.shadowBox = boxSize;
        p.shadowMargin = margin;
    }
    painter.drawImage(p.box->pos() - QPoint(p.shadowMargin, p.shadowMargin), p.shadow);
}

}  // namespace quild::shell::views

#include "overlay.moc"
