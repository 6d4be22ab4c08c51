#include "shell/views/unsaved_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "appearance/qt_theme.h"
#include "shell/views/soft_shadow.h"

namespace quild::shell::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

constexpr int kBoxWidth = 520;
constexpr double kMaxWidthFraction = 0.92;
constexpr double kTopFraction = 0.09;
constexpr double kNoteScale = 0.9;
// The content beneath is blurred by 2 px, as under the dialog frame (Qt's radius reaches about
// twice the deviation).
constexpr double kBackdropBlurRadius = 4.0;

// The box keeps presses on its empty parts from reaching the overlay.
class Box : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

QPushButton* footerButton(const QString& text, const char* variant, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (variant) b->setProperty("variant", QString::fromLatin1(variant));
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QEasingCurve easing() {
    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(appearance::motion::easeX1, appearance::motion::easeY1),
                               QPointF(appearance::motion::easeX2, appearance::motion::easeY2), QPointF(1, 1));
    return ease;
}

}  // namespace

UnsavedChangesDialog::UnsavedChangesDialog(QWidget* host, UnsavedDecision& decision)
    : QWidget(host), host_(host), decision_(decision) {
    setObjectName(QStringLiteral("unsavedChanges"));
    setAttribute(Qt::WA_NoMousePropagation);
    host_->installEventFilter(this);

    box_ = new Box(this);
    box_->setObjectName(QStringLiteral("modalBox"));
    box_->setAccessibleName(QStringLiteral("未保存の変更"));
    box_->setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(size::hairline, size::hairline, size::hairline, size::hairline);
    column->setSpacing(0);

    auto* header = new QFrame(box_);
    header->setObjectName(QStringLiteral("modalHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(size::space5, size::space4, size::space5, size::space3);
    auto* title = new QLabel(QStringLiteral("未保存の変更"), header);
    title->setObjectName(QStringLiteral("modalTitle"));
    headerRow->addWidget(title);
    column->addWidget(header);

    auto* body = new QWidget(box_);
    body->setObjectName(QStringLiteral("modalBody"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(size::space5, size::space4, size::space5, size::space4);
    bodyColumn->setSpacing(size::space1);
    auto* question = new QLabel(QStringLiteral("保存されていない変更があります。保存しますか？"), body);
    question->setWordWrap(true);
    bodyColumn->addWidget(question);
    auto* note = new QLabel(QStringLiteral("保存しないと変更は失われます。"), body);
    note->setObjectName(QStringLiteral("unsavedNote"));
    note->setFont(appearance::japaneseFont(size::fsBody * kNoteScale));
    note->setWordWrap(true);
    bodyColumn->addWidget(note);
    column->addWidget(body);

    footer_ = new QFrame(box_);
    footer_->setObjectName(QStringLiteral("modalFooter"));
    auto* footerGrid = new QGridLayout(footer_);
    footerGrid->setContentsMargins(size::space5, size::space3, size::space5, size::space3);
    footerGrid->setHorizontalSpacing(size::space2);
    footerGrid->setVerticalSpacing(size::space2);
    leftGroup_ = new QWidget(footer_);
    auto* left = new QHBoxLayout(leftGroup_);
    left->setContentsMargins(0, 0, 0, 0);
    discard_ = footerButton(QStringLiteral("保存しない"), "plain", leftGroup_);
    // Borderless: the one choice that loses work should not look like the others.
    discard_->setFlat(true);
    discard_->setStyleSheet(QStringLiteral("QPushButton { border-color: transparent; }"));
    left->addWidget(discard_);
    rightGroup_ = new QWidget(footer_);
    auto* right = new QHBoxLayout(rightGroup_);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(size::space2);
    cancel_ = footerButton(QStringLiteral("キャンセル"), "plain", rightGroup_);
    saveAs_ = footerButton(QStringLiteral("名前を付けて保存"), nullptr, rightGroup_);
    save_ = footerButton(QStringLiteral("保存"), "accent", rightGroup_);
    right->addWidget(cancel_);
    right->addWidget(saveAs_);
    right->addWidget(save_);
    column->addWidget(footer_);

    auto answer = [this](QPushButton* b, UnsavedChoice choice) {
        QObject::connect(b, &QPushButton::clicked, this, [this, choice] { decision_.answer(choice); });
    };
    answer(discard_, UnsavedChoice::Discard);
    answer(cancel_, UnsavedChoice::Cancel);
    answer(saveAs_, UnsavedChoice::SaveAs);
    answer(save_, UnsavedChoice::Save);

    appear_ = new QVariantAnimation(this);
    appear_->setDuration(appearance::motion::durationMs);
    appear_->setEasingCurve(easing());
    appear_->setStartValue(0.0);
    appear_->setEndValue(1.0);
    QObject::connect(appear_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setReveal(v.toReal()); });
    QObject::connect(appear_, &QVariantAnimation::finished, this, [this] { box_->setGraphicsEffect(nullptr); });

    hide();
    subscription_ = decision_.subscribe([this](bool, bool isOpen) { isOpen ? open() : close(); });
    if (decision_.isOpen()) open();
}

UnsavedChangesDialog::~UnsavedChangesDialog() {
    if (listening_) qApp->removeEventFilter(this);
    blurBeneath(false);
}

QPushButton* UnsavedChangesDialog::button(UnsavedChoice choice) const {
    switch (choice) {
    case UnsavedChoice::Save: return save_;
    case UnsavedChoice::SaveAs: return saveAs_;
    case UnsavedChoice::Discard: return discard_;
    case UnsavedChoice::Cancel: return cancel_;
    }
    return nullptr;
}

void UnsavedChangesDialog::blurBeneath(bool on) {
    for (auto& blur : blurs_)
        if (blur) if (auto* w = qobject_cast<QWidget*>(blur->parent()); w && w->graphicsEffect() == blur) w->setGraphicsEffect(nullptr);
    blurs_.clear();
    if (!on) return;
    // The window content beneath goes out of focus, as under the dialog frame; a dialog frame
    // that is open already has its own blur in place.
    for (QObject* child : host_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == this || widget->isWindow() || !widget->isVisible() || widget->graphicsEffect()) continue;
        if (widget->inherits("quild::dialogs::ModalFrame")) continue;
        auto* blur = new QGraphicsBlurEffect(widget);
        blur->setBlurRadius(kBackdropBlurRadius);
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        widget->setGraphicsEffect(blur);
        blurs_.emplace_back(blur);
    }
}

void UnsavedChangesDialog::open() {
    setGeometry(host_->rect());
    blurBeneath(true);
    show();
    raise();
    relayout();
    if (!listening_) {
        qApp->installEventFilter(this);
        listening_ = true;
    }
    if (QWidget* focus = QApplication::focusWidget(); focus && !isAncestorOf(focus)) focusBefore_ = focus;
    box_->setGraphicsEffect(new QGraphicsOpacityEffect(box_));
    appear_->stop();
    setReveal(0.0);
    appear_->start();
    save_->setFocus(Qt::OtherFocusReason);
}

void UnsavedChangesDialog::close() {
    if (listening_) {
        qApp->removeEventFilter(this);
        listening_ = false;
    }
    appear_->stop();
    box_->setGraphicsEffect(nullptr);
    reveal_ = 1.0;
    blurBeneath(false);
    if (QWidget* focus = QApplication::focusWidget(); !focus || isAncestorOf(focus)) {
        if (focusBefore_ && focusBefore_->isVisible())
            focusBefore_->setFocus(Qt::OtherFocusReason);
        else
            host_->setFocus(Qt::OtherFocusReason);
    }
    hide();
}

void UnsavedChangesDialog::setReveal(qreal reveal) {
    reveal_ = std::clamp<qreal>(reveal, 0, 1);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(box_->graphicsEffect())) fade->setOpacity(reveal_);
    box_->move(box_->x(), boxTop_ - int(std::lround(appearance::motion::popOffsetPx * (1 - reveal_))));
    update();
}

void UnsavedChangesDialog::relayout() {
    const int W = width(), H = height();
    if (W <= 0 || H <= 0) return;
    const int boxWidth = std::min(kBoxWidth, int(W * kMaxWidthFraction));

    // The two groups share one row while they fit, else the right group goes below; column 1
    // is the room between them.
    auto* grid = static_cast<QGridLayout*>(footer_->layout());
    footer_->ensurePolished();
    grid->removeWidget(leftGroup_);
    grid->removeWidget(rightGroup_);
    const QMargins m = grid->contentsMargins();
    const int room = boxWidth - 2 * size::hairline - m.left() - m.right();
    const bool oneRow = leftGroup_->sizeHint().width() + size::space2 + rightGroup_->sizeHint().width() <= room;
    grid->addWidget(leftGroup_, 0, 0, Qt::AlignLeft);
    grid->addWidget(rightGroup_, oneRow ? 0 : 1, oneRow ? 2 : 0, 1, oneRow ? 1 : 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    box_->setFixedWidth(boxWidth);
    box_->layout()->activate();
    const int boxHeight = box_->layout()->heightForWidth(boxWidth) > 0 ? box_->layout()->heightForWidth(boxWidth)
                                                                       : box_->sizeHint().height();
    boxTop_ = int(std::lround(H * kTopFraction));
    box_->setGeometry((W - boxWidth) / 2, boxTop_ - int(std::lround(appearance::motion::popOffsetPx * (1 - reveal_))),
                      boxWidth, boxHeight);
    update();
}

void UnsavedChangesDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool UnsavedChangesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) {
        setGeometry(host_->rect());
        return false;
    }
    if (!listening_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) {
        // Window shortcuts (save, open, help) wait until the question is answered.
        if (event->type() == QEvent::ShortcutOverride && !box_->isAncestorOf(target)) {
            key->accept();
            return true;
        }
        return false;
    }
    key->accept();
    if (event->type() == QEvent::KeyPress) decision_.answer(UnsavedChoice::Cancel);
    return true;
}

void UnsavedChangesDialog::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!box_->geometry().contains(event->position().toPoint())) decision_.answer(UnsavedChoice::Cancel);
}

void UnsavedChangesDialog::paintEvent(QPaintEvent*) {
    const appearance::ColorSet& colors = appearance::activeColors();
    QPainter p(this);
    p.setOpacity(reveal_);
    p.fillRect(rect(), appearance::color(colors, ColorToken::BgOverlay));
    paintSoftShadow(p, QRectF(box_->geometry()), size::radiusLg, colors.shadowPop);
}

}  // namespace quild::shell::views
