/*
 * Builds the recovery question as an overlay at the Question level: a header, a body with the
 * question text and a note, and a footer with 破棄, 後で and 復元. Each button and any close request
 * answers the RecoveryDecision. The dialog subscribes to that decision and resets its text and
 * visibility whenever the question changes, so whether it is shown follows the decision, not the
 * buttons. Enter handling and the box's sizing extend the Overlay base.
 */
#include "shell/views/recovery_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/qt_theme.h"

namespace quild::shell::views {

namespace {

namespace size = appearance::size;

constexpr int kBoxWidth = 520;
constexpr double kNoteScale = 0.9;

}  // namespace

// The Question level keeps this box above any dialog, even one opened after it.
RecoveryDialog::RecoveryDialog(QWidget* host, RecoveryDecision& decision)
    : Overlay(host, QStringLiteral("未保存の変更の復元"), Level::Question), decision_(decision) {
    setObjectName(QStringLiteral("recoveryQuestion"));
    auto* column = new QVBoxLayout(box());
    column->setContentsMargins(size::hairline, size::hairline, size::hairline, size::hairline);
    column->setSpacing(0);
    column->addWidget(makeHeader(QStringLiteral("未保存の変更の復元"),
                                 QMargins(size::space5, size::space4, size::space5, size::space3)));

    auto* body = new QWidget(box());
    body->setObjectName(QStringLiteral("modalBody"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(size::space5, size::space4, size::space5, size::space4);
    bodyColumn->setSpacing(size::space1);
    question_ = new QLabel(body);
    question_->setWordWrap(true);
    bodyColumn->addWidget(question_);
    auto* note = new QLabel(
        QStringLiteral("「後で」を選ぶと、次に起動したときにもう一度確認します。"), body);
    note->setObjectName(QStringLiteral("unsavedNote"));
    note->setFont(appearance::japaneseFont(size::fsBody * kNoteScale));
    note->setWordWrap(true);
    bodyColumn->addWidget(note);
    column->addWidget(body);

    auto* footer = new QFrame(box());
    footer->setObjectName(QStringLiteral("modalFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(size::space5, size::space3, size::space5, size::space3);
    row->setSpacing(size::space2);
    discard_ = makeFooterButton(QStringLiteral("破棄"), "plain", footer);
    // Borderless like "保存しない": the one choice that loses work should not look like the others.
    discard_->setObjectName(QStringLiteral("unsavedDiscard"));
    discard_->setFlat(true);
    later_ = makeFooterButton(QStringLiteral("後で"), "plain", footer);
    restore_ = makeFooterButton(QStringLiteral("復元"), "accent", footer);
    row->addWidget(discard_);
    row->addStretch(1);
    row->addWidget(later_);
    row->addWidget(restore_);
    column->addWidget(footer);
    // 復元 takes the keyboard when shown; if it is hidden or disabled, the box takes it instead.
    setInitialFocus(restore_);

    auto answer = [this](QPushButton* b, RecoveryChoice choice) {
        connect(b, &QPushButton::clicked, this, [this, choice] { decision_.answer(choice); });
    };
    answer(discard_, RecoveryChoice::Discard);
    answer(later_, RecoveryChoice::Later);
    answer(restore_, RecoveryChoice::Restore);
    // Closing without a choice keeps the unsaved work, which is asked about again at the next
    // start.
    connect(this, &Overlay::closeRequested, this,
            [this] { decision_.answer(RecoveryChoice::Later); });

    subscription_ = decision_.subscribe(
        [this](const RecoveryQuestion&, const RecoveryQuestion& now) { showQuestion(now); });
    // Shows the current state at once rather than waiting for the decision's first change.
    showQuestion(RecoveryQuestion{decision_.isOpen(), decision_.text()});
}

void RecoveryDialog::showQuestion(const RecoveryQuestion& question) {
    question_->setText(QString::fromStdString(question.text));
    // The layout is redone only when opening, after the current event, since the new text may wrap
    // to another height.
    if (question.open) scheduleRelayout();
    setVisible(question.open);
}

QPushButton* RecoveryDialog::button(RecoveryChoice choice) const {
    switch (choice) {
        case RecoveryChoice::Restore:
            return restore_;
        case RecoveryChoice::Discard:
            return discard_;
        case RecoveryChoice::Later:
            return later_;
    }
    // Reached only for a value outside the three choices.
    return nullptr;
}

bool RecoveryDialog::handlesKey(const QKeyEvent& key) const {
    return isPlainEnter(key) || Overlay::handlesKey(key);
}

void RecoveryDialog::handleKey(const QKeyEvent& key) {
    // Enter with no button of the box focused answers "復元", the default.
    if (isPlainEnter(key) && !focusedButton()) return restore_->click();
    Overlay::handleKey(key);
}

QSize RecoveryDialog::arrangeBox(QSize) {
    const int boxWidth = fittedWidth(kBoxWidth);
    box()->setFixedWidth(boxWidth);
    // Activated first so that heightForWidth reflects the fixed width just set.
    box()->layout()->activate();
    const int forWidth = box()->layout()->heightForWidth(boxWidth);
    // A layout without height-for-width gives a non-positive value; then the size hint's height is
    // used. For example, a 900 px window allows 828 px (92 %), so the box is 520 px wide and as
    // tall as the question needs when wrapped at 520.
    return {boxWidth, forWidth > 0 ? forWidth : box()->sizeHint().height()};
}

}  // namespace quild::shell::views
