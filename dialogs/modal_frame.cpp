#include "dialogs/modal_frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "appearance/qt_theme.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// Frame geometry, as fractions of the window and in px.
constexpr double kTopFraction = 0.09;
constexpr double kMaxWidthFraction = 0.92;
constexpr double kMaxHeightFraction = 0.82;
constexpr double kMaxBodyFraction = 0.64;
constexpr int kNarrowWidth = 460;
constexpr int kWideWidth = 680;
// The inset of header, body and footer: 16 px leaves 426 px of content in the narrow box, room for
// a label column and a four-way choice side by side.
constexpr int kInset = ap::size::space4;
constexpr int kHeaderPadding = 14;
// The window content beneath is blurred by 2 px (a Gaussian of that deviation); Qt's blur radius
// reaches about twice as far as the deviation.
constexpr double kBackdropBlurRadius = 4.0;

// The box: a dialog for assistive technology, and it keeps mouse presses to itself so that a press
// on its empty parts never reaches the overlay.
class ModalBox : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

class ModalBoxAccessible : public QAccessibleWidget {
public:
    explicit ModalBoxAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

QAccessibleInterface* modalBoxAccessible(const QString& key, QObject* object) {
    if (object && object->isWidgetType() && key == QLatin1String(ModalBox::staticMetaObject.className()))
        return new ModalBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

enum class KeyAction { None, Close, Submit };

KeyAction keyAction(const QKeyEvent* key, bool hasSubmit) {
    if (key->key() == Qt::Key_Escape) return KeyAction::Close;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl, or Command where the keyboard has it (Qt reports Command as Ctrl on macOS and the
    // Windows/Super key as Meta elsewhere).
    const bool chord = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (enter && chord && hasSubmit) return KeyAction::Submit;
    return KeyAction::None;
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

QPushButton* footerButton(const QString& label, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setAutoDefault(false);
    button->setMinimumWidth(80);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

struct ModalFrame::Parts {
    ModalFrameOptions options;
    QPointer<QWidget> host;
    ModalBox* box = nullptr;
    QLabel* title = nullptr;
    QFrame* header = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* page = nullptr;  // the scrolled widget: padding around the body
    QWidget* body = nullptr;
    QFrame* footer = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* submitButton = nullptr;
    QPointer<QWidget> initialFocus;

    QPropertyAnimation* appear = nullptr;
    double reveal = 1.0;
    int boxTop = 0;  // the box's resting place

    std::vector<QPointer<QGraphicsBlurEffect>> blurs;
    bool listening = false;
    bool relayoutPending = false;

    QImage shadow;
    QSize shadowBox;
    int shadowMargin = 0;
};

ModalFrame::ModalFrame(QWidget* host, ModalFrameOptions options) : QWidget(host), parts_(new Parts) {
    static const bool factoryInstalled = (QAccessible::installFactory(modalBoxAccessible), true);
    (void)factoryInstalled;

    Parts& p = *parts_;
    p.options = std::move(options);
    p.host = host;
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host ? host->rect() : QRect());
    if (host) host->installEventFilter(this);

    p.box = new ModalBox(this);
    p.box->setObjectName(QStringLiteral("modalBox"));
    p.box->setAccessibleName(p.options.title);
    p.box->setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(p.box);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(ap::size::hairline, ap::size::hairline, ap::size::hairline, ap::size::hairline);
    column->setSpacing(0);

    p.header = new QFrame(p.box);
    p.header->setObjectName(QStringLiteral("modalHeader"));
    auto* headerRow = new QHBoxLayout(p.header);
    headerRow->setContentsMargins(kInset, kHeaderPadding, kInset, kHeaderPadding);
    p.title = new QLabel(p.options.title, p.header);
    p.title->setObjectName(QStringLiteral("modalTitle"));
    p.title->setTextFormat(Qt::PlainText);
    headerRow->addWidget(p.title);
    column->addWidget(p.header);

    p.scroll = new QScrollArea(p.box);
    p.scroll->setObjectName(QStringLiteral("modalScroll"));
    p.scroll->setFrameShape(QFrame::NoFrame);
    p.scroll->setWidgetResizable(true);
    p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scrolled body is no stop of its own: Tab goes from control to control.
    p.scroll->setFocusPolicy(Qt::NoFocus);
    p.page = new QWidget;
    p.page->setObjectName(QStringLiteral("modalBody"));
    auto* pageColumn = new QVBoxLayout(p.page);
    pageColumn->setContentsMargins(kInset, ap::size::space4, kInset, ap::size::space4);
    p.body = new QWidget(p.page);
    pageColumn->addWidget(p.body);
    p.scroll->setWidget(p.page);
    column->addWidget(p.scroll);
    p.page->installEventFilter(this);
    p.body->installEventFilter(this);

    p.footer = new QFrame(p.box);
    p.footer->setObjectName(QStringLiteral("modalFooter"));
    auto* footerRow = new QHBoxLayout(p.footer);
    footerRow->setContentsMargins(kInset, ap::size::space3, kInset, ap::size::space3);
    footerRow->setSpacing(ap::size::space2);
    footerRow->addStretch(1);
    p.closeButton = footerButton(p.options.closeLabel, "plain", p.footer);
    connect(p.closeButton, &QPushButton::clicked, this, &ModalFrame::closeRequested);
    footerRow->addWidget(p.closeButton);
    if (p.options.hasSubmit) {
        p.submitButton = footerButton(p.options.submitLabel, "accent", p.footer);
        connect(p.submitButton, &QPushButton::clicked, this, &ModalFrame::submitRequested);
        footerRow->addWidget(p.submitButton);
    }
    column->addWidget(p.footer);

    p.appear = new QPropertyAnimation(this, "reveal", this);
    p.appear->setDuration(ap::motion::durationMs);
    p.appear->setStartValue(0.0);
    p.appear->setEndValue(1.0);
    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(ap::motion::easeX1, ap::motion::easeY1),
                               QPointF(ap::motion::easeX2, ap::motion::easeY2), QPointF(1, 1));
    p.appear->setEasingCurve(ease);
    connect(p.appear, &QPropertyAnimation::finished, this, [this] {
        // The fade is done: draw the box directly again (sharper text, a live caret).
        parts_->box->setGraphicsEffect(nullptr);
    });

    hide();
}

ModalFrame::~ModalFrame() {
    takeDown();
    delete parts_;
}

QWidget* ModalFrame::body() const { return parts_->body; }
QWidget* ModalFrame::box() const { return parts_->box; }
QPushButton* ModalFrame::closeButton() const { return parts_->closeButton; }
QPushButton* ModalFrame::submitButton() const { return parts_->submitButton; }
double ModalFrame::reveal() const { return parts_->reveal; }

void ModalFrame::setReveal(double value) {
    Parts& p = *parts_;
    p.reveal = std::clamp(value, 0.0, 1.0);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(p.box->graphicsEffect())) fade->setOpacity(p.reveal);
    const int drop = int(std::lround(ap::motion::popOffsetPx * (1.0 - p.reveal)));
    p.box->move(p.box->x(), p.boxTop - drop);
    update();
}

void ModalFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Parts& p = *parts_;
    if (p.host) setGeometry(p.host->rect());
    raise();

    // Blur what lies beneath: the host's other children (as a rule its one content widget).
    if (p.host && p.blurs.empty()) {
        for (QObject* child : p.host->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == this || widget->isWindow() || !widget->isVisibleTo(p.host)) continue;
            if (qobject_cast<ModalFrame*>(widget) || widget->graphicsEffect()) continue;
            auto* blur = new QGraphicsBlurEffect(widget);
            blur->setBlurRadius(kBackdropBlurRadius);
            blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
            widget->setGraphicsEffect(blur);
            p.blurs.emplace_back(blur);
        }
    }
    if (!p.listening) {
        qApp->installEventFilter(this);
        p.listening = true;
    }
    relayout();

    auto* fade = new QGraphicsOpacityEffect(p.box);
    p.box->setGraphicsEffect(fade);
    p.appear->stop();
    setReveal(0.0);
    p.appear->start();

    // Keys go to the dialog, not to the view beneath: to its first field when it names one, so
    // that the first keystrokes land there.
    QWidget* first = p.initialFocus;
    if (first && first->isEnabled() && first->isVisibleTo(p.box)) {
        first->setFocus(Qt::OtherFocusReason);
        // Typing goes on after the stored text, not before it.
        if (auto* line = qobject_cast<QLineEdit*>(first)) line->end(false);
        if (auto* area = qobject_cast<QPlainTextEdit*>(first)) area->moveCursor(QTextCursor::End);
        p.scroll->ensureWidgetVisible(first);
    } else {
        p.box->setFocus(Qt::OtherFocusReason);
    }
}

void ModalFrame::setInitialFocus(QWidget* control) { parts_->initialFocus = control; }

void ModalFrame::hideEvent(QHideEvent* event) {
    takeDown();
    QWidget::hideEvent(event);
}

void ModalFrame::takeDown() {
    Parts& p = *parts_;
    if (p.listening) {
        qApp->removeEventFilter(this);
        p.listening = false;
    }
    for (auto& blur : p.blurs) {
        if (!blur) continue;
        auto* widget = qobject_cast<QWidget*>(blur->parent());
        if (widget && widget->graphicsEffect() == blur) widget->setGraphicsEffect(nullptr);
    }
    p.blurs.clear();
    if (p.appear->state() != QAbstractAnimation::Stopped) {
        p.appear->stop();
        setReveal(1.0);
        p.box->setGraphicsEffect(nullptr);
    }
}

void ModalFrame::scheduleRelayout() {
    if (parts_->relayoutPending) return;
    parts_->relayoutPending = true;
    QMetaObject::invokeMethod(this, [this] {
        parts_->relayoutPending = false;
        relayout();
    }, Qt::QueuedConnection);
}

void ModalFrame::relayout() {
    Parts& p = *parts_;
    const int W = width(), H = height();
    if (W <= 0 || H <= 0) return;
    const int frameEdge = 2 * ap::size::hairline;
    const int boxWidth = std::min(p.options.wide ? kWideWidth : kNarrowWidth, int(W * kMaxWidthFraction));
    const int pageWidth = boxWidth - frameEdge;

    p.page->ensurePolished();
    p.body->ensurePolished();
    const int natural = p.page->hasHeightForWidth() ? p.page->heightForWidth(pageWidth)
                                                    : p.page->sizeHint().height();
    const int headerHeight = p.header->sizeHint().height();
    const int footerHeight = p.footer->sizeHint().height();
    const int maxBox = int(H * kMaxHeightFraction);
    int bodyHeight = std::min(natural, int(H * kMaxBodyFraction));
    bodyHeight = std::min(bodyHeight, maxBox - headerHeight - footerHeight - frameEdge);
    bodyHeight = std::max(bodyHeight, 0);
    p.scroll->setFixedHeight(bodyHeight);
    const int boxHeight = headerHeight + bodyHeight + footerHeight + frameEdge;

    p.boxTop = int(std::lround(H * kTopFraction));
    const int drop = int(std::lround(ap::motion::popOffsetPx * (1.0 - p.reveal)));
    p.box->setGeometry((W - boxWidth) / 2, p.boxTop - drop, boxWidth, boxHeight);
    update();
}

void ModalFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool ModalFrame::event(QEvent* event) {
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

void ModalFrame::keepFocusInside(QWidget* stray, Qt::FocusReason reason) {
    Parts& p = *parts_;
    if (!stray || stray->window() != window() || stray == this || isAncestorOf(stray)) return;
    // Tab walked out of the box: wrap around to its first (Backtab: last) control.
    std::vector<QWidget*> inside;
    for (QWidget* w = p.box->nextInFocusChain(); w && w != p.box; w = w->nextInFocusChain())
        if (p.box->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(p.box) && (w->focusPolicy() & Qt::TabFocus))
            inside.push_back(w);
    QWidget* target = p.box;
    if (!inside.empty()) target = reason == Qt::BacktabFocusReason ? inside.back() : inside.front();
    QPointer<QWidget> guard = target;
    QMetaObject::invokeMethod(this, [guard, reason] {
        if (guard) guard->setFocus(reason);
    }, Qt::QueuedConnection);
}

bool ModalFrame::eventFilter(QObject* watched, QEvent* event) {
    Parts& p = *parts_;
    if (watched == p.host && event->type() == QEvent::Resize) {
        setGeometry(p.host->rect());
        return false;
    }
    if ((watched == p.page || watched == p.body) && event->type() == QEvent::LayoutRequest) {
        scheduleRelayout();
        return false;
    }
    if (!p.listening) return false;

    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* target = qobject_cast<QWidget*>(watched);
        // Only this window: a drop-down's list or a message box handles its own keys.
        if (!target || target->window() != window()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const KeyAction action = keyAction(key, p.options.hasSubmit);
        if (action == KeyAction::None) return false;
        key->accept();
        if (event->type() == QEvent::ShortcutOverride) return true;  // no window shortcut takes it
        if (action == KeyAction::Close)
            emit closeRequested();
        else
            emit submitRequested();
        return true;
    }
    case QEvent::FocusIn: {
        auto* focus = static_cast<QFocusEvent*>(event);
        keepFocusInside(qobject_cast<QWidget*>(watched), focus->reason());
        return false;
    }
    default:
        return false;
    }
}

void ModalFrame::keyPressEvent(QKeyEvent* event) {
    // Keys the dialog's controls leave alone stop here, never reaching the view beneath.
    event->accept();
}

void ModalFrame::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!parts_->box->geometry().contains(event->position().toPoint())) emit closeRequested();
}

void ModalFrame::wheelEvent(QWheelEvent* event) { event->accept(); }

void ModalFrame::paintEvent(QPaintEvent*) {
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

}  // namespace quild::dialogs

#include "modal_frame.moc"
