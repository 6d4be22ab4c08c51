#include "dialogs/modal_frame.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "appearance/qt_theme.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// Frame geometry, as fractions of the window and in px.
constexpr double kMaxHeightFraction = 0.82;
constexpr double kMaxBodyFraction = 0.64;
constexpr int kNarrowWidth = 460;
constexpr int kWideWidth = 680;
// The inset of header, body and footer: 16 px leaves 426 px of content in the narrow box, room for
// a label column and a four-way choice side by side.
constexpr int kInset = ap::size::space4;
constexpr int kHeaderPadding = 14;

bool isSubmitKey(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Ctrl, or Command where the keyboard has it (Qt reports Command as Ctrl on macOS and the
    // Windows/Super key as Meta elsewhere).
    const bool chord = key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    return enter && chord;
}

}  // namespace

struct ModalFrame::Parts {
    ModalFrameOptions options;
    QFrame* header = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* page = nullptr;  // the scrolled widget: padding around the body
    QWidget* body = nullptr;
    QFrame* footer = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* submitButton = nullptr;
};

ModalFrame::ModalFrame(QWidget* host, ModalFrameOptions options)
    : Overlay(host, options.title), parts_(new Parts) {
    Parts& p = *parts_;
    p.options = std::move(options);
    QWidget* frameBox = box();
    auto* column = new QVBoxLayout(frameBox);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(ap::size::hairline, ap::size::hairline, ap::size::hairline, ap::size::hairline);
    column->setSpacing(0);

    p.header = makeHeader(p.options.title, QMargins(kInset, kHeaderPadding, kInset, kHeaderPadding));
    column->addWidget(p.header);

    p.scroll = new QScrollArea(frameBox);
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
    // The room kept for a scroll bar (see arrangeBox) stays below the body.
    pageColumn->addStretch();
    p.scroll->setWidget(p.page);
    column->addWidget(p.scroll);
    watchLayoutOf(p.page);
    watchLayoutOf(p.body);

    p.footer = new QFrame(frameBox);
    p.footer->setObjectName(QStringLiteral("modalFooter"));
    auto* footerRow = new QHBoxLayout(p.footer);
    footerRow->setContentsMargins(kInset, ap::size::space3, kInset, ap::size::space3);
    footerRow->setSpacing(ap::size::space2);
    footerRow->addStretch(1);
    p.closeButton = makeFooterButton(p.options.closeLabel, "plain", p.footer);
    connect(p.closeButton, &QPushButton::clicked, this, &ModalFrame::closeRequested);
    footerRow->addWidget(p.closeButton);
    if (p.options.hasSubmit) {
        p.submitButton = makeFooterButton(p.options.submitLabel, "accent", p.footer);
        connect(p.submitButton, &QPushButton::clicked, this, &ModalFrame::submitRequested);
        footerRow->addWidget(p.submitButton);
    }
    column->addWidget(p.footer);
}

ModalFrame::~ModalFrame() { delete parts_; }

QWidget* ModalFrame::body() const { return parts_->body; }
QPushButton* ModalFrame::closeButton() const { return parts_->closeButton; }
QPushButton* ModalFrame::submitButton() const { return parts_->submitButton; }

QSize ModalFrame::arrangeBox(QSize area) {
    Parts& p = *parts_;
    const int frameEdge = 2 * ap::size::hairline;
    const int boxWidth = fittedWidth(p.options.wide ? kWideWidth : kNarrowWidth);
    // The box's own border (its style's contents margins) narrows the page too.
    box()->ensurePolished();
    const QMargins border = box()->contentsMargins();
    const int pageWidth = boxWidth - frameEdge - border.left() - border.right();

    p.page->ensurePolished();
    p.body->ensurePolished();
    // Wrapped text is measured as if the scroll bar took its width: a body that fits then fits with
    // the bar or without it, so the bar never stays on over a body that only fits without it.
    const int barWidth = p.scroll->verticalScrollBar()->sizeHint().width();
    const int natural = p.page->hasHeightForWidth() ? p.page->heightForWidth(pageWidth - barWidth)
                                                    : p.page->sizeHint().height();
    const int headerHeight = p.header->sizeHint().height();
    const int footerHeight = p.footer->sizeHint().height();
    const int maxBox = int(area.height() * kMaxHeightFraction);
    int bodyHeight = std::min(natural, int(area.height() * kMaxBodyFraction));
    bodyHeight = std::min(bodyHeight, maxBox - headerHeight - footerHeight - frameEdge);
    bodyHeight = std::max(bodyHeight, 0);
    p.scroll->setFixedHeight(bodyHeight);
    return {boxWidth, headerHeight + bodyHeight + footerHeight + frameEdge};
}

bool ModalFrame::handlesKey(const QKeyEvent& key) const {
    return (parts_->options.hasSubmit && isSubmitKey(key)) || Overlay::handlesKey(key);
}

void ModalFrame::handleKey(const QKeyEvent& key) {
    if (parts_->options.hasSubmit && isSubmitKey(key))
        emit submitRequested();
    else
        Overlay::handleKey(key);
}

void ModalFrame::showEvent(QShowEvent* event) {
    Overlay::showEvent(event);
    // The first field is in view, however far down the body it lies.
    if (QWidget* first = focusEntry(); first != box()) parts_->scroll->ensureWidgetVisible(first);
}

}  // namespace quild::dialogs
