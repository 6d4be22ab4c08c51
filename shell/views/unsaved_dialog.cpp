/*
 * Builds the unsaved-changes overlay: a header, the question and its note, and a footer with
 * Discard on the left and Cancel, Save As and Save on the right. Each button, and the overlay's
 * own close request as Cancel, answers the shared UnsavedDecision, and a subscription shows the
 * dialog exactly while the decision is open. arrangeBox sizes the box and decides whether the
 * footer groups share a row.
 */
#include "shell/views/unsaved_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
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

UnsavedChangesDialog::UnsavedChangesDialog(QWidget* host, UnsavedDecision& decision)
    : Overlay(host, QStringLiteral("未保存の変更"), Level::Question), decision_(decision) {
    setObjectName(QStringLiteral("unsavedChanges"));
    auto* column = new QVBoxLayout(box());
    column->setContentsMargins(size::hairline, size::hairline, size::hairline, size::hairline);
    column->setSpacing(0);
    column->addWidget(makeHeader(QStringLiteral("未保存の変更"), QMargins(size::space5, size::space4, size::space5, size::space3)));

    auto* body = new QWidget(box());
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

    footer_ = new QFrame(box());
    footer_->setObjectName(QStringLiteral("modalFooter"));
    auto* footerGrid = new QGridLayout(footer_);
    footerGrid->setContentsMargins(size::space5, size::space3, size::space5, size::space3);
    footerGrid->setHorizontalSpacing(size::space2);
    footerGrid->setVerticalSpacing(size::space2);
    // Discard sits in its own group so arrangeBox can move the right-hand group as a whole below
    // it.
    leftGroup_ = new QWidget(footer_);
    auto* left = new QHBoxLayout(leftGroup_);
    left->setContentsMargins(0, 0, 0, 0);
    discard_ = makeFooterButton(QStringLiteral("保存しない"), "plain", leftGroup_);
    // Borderless (but for the focus ring): the one choice that loses work should not look like the
    // others.
    discard_->setObjectName(QStringLiteral("unsavedDiscard"));
    discard_->setFlat(true);
    left->addWidget(discard_);
    rightGroup_ = new QWidget(footer_);
    auto* right = new QHBoxLayout(rightGroup_);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(size::space2);
    cancel_ = makeFooterButton(QStringLiteral("キャンセル"), "plain", rightGroup_);
    saveAs_ = makeFooterButton(QStringLiteral("名前を付けて保存"), nullptr, rightGroup_);
    save_ = makeFooterButton(QStringLiteral("保存"), "accent", rightGroup_);
    right->addWidget(cancel_);
    right->addWidget(saveAs_);
    right->addWidget(save_);
    column->addWidget(footer_);
    // Save, the accent button, holds focus when the dialog appears.
    setInitialFocus(save_);

    auto answer = [this](QPushButton* b, UnsavedChoice choice) {
        // Each lambda captures its own choice, so a click answers the decision with exactly that
        // button's choice.
        connect(b, &QPushButton::clicked, this, [this, choice] { decision_.answer(choice); });
    };
    answer(discard_, UnsavedChoice::Discard);
    answer(cancel_, UnsavedChoice::Cancel);
    answer(saveAs_, UnsavedChoice::SaveAs);
    answer(save_, UnsavedChoice::Save);
    connect(this, &Overlay::closeRequested, this, [this] { decision_.answer(UnsavedChoice::Cancel); });

    // The subscription lives in a member, tying the callback to the dialog's lifetime; the next
    // line sets the visibility as the decision stands when the dialog is built.
    subscription_ = decision_.subscribe([this](bool, bool isOpen) { setVisible(isOpen); });
    setVisible(decision_.isOpen());
}

QPushButton* UnsavedChangesDialog::button(UnsavedChoice choice) const {
    switch (choice) {
    case UnsavedChoice::Save: return save_;
    case UnsavedChoice::SaveAs: return saveAs_;
    case UnsavedChoice::Discard: return discard_;
    case UnsavedChoice::Cancel: return cancel_;
    }
    // Only reached for a value outside the four choices.
    return nullptr;
}

QSize UnsavedChangesDialog::arrangeBox(QSize) {
    const int boxWidth = fittedWidth(kBoxWidth);
    // The two groups share one row while they fit, else the right group goes below; column 1
    // is the room between them.
    auto* grid = static_cast<QGridLayout*>(footer_->layout());
    // Polishing first makes the groups' size hints reflect the style sheet before they are
    // measured.
    footer_->ensurePolished();
    // Both groups are removed and re-added, so repeated calls place each once instead of stacking
    // them.
    grid->removeWidget(leftGroup_);
    grid->removeWidget(rightGroup_);
    const QMargins m = grid->contentsMargins();
    // Room inside the border and margins: with a 520 width, a 1 px hairline and 20 px side margins
    // it is 478.
    const int room = boxWidth - 2 * size::hairline - m.left() - m.right();
    const bool oneRow = leftGroup_->sizeHint().width() + size::space2 + rightGroup_->sizeHint().width() <= room;
    grid->addWidget(leftGroup_, 0, 0, Qt::AlignLeft);
    // One row puts the right group in column 2; two rows put it in row 1 across all three columns,
    // still right-aligned.
    grid->addWidget(rightGroup_, oneRow ? 0 : 1, oneRow ? 2 : 0, 1, oneRow ? 1 : 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    box()->setFixedWidth(boxWidth);
    box()->layout()->activate();
    // Fixing the width and activating first lets wrapped labels report their height at that width;
    // a non-positive answer falls back to the size hint's height.
    const int forWidth = box()->layout()->heightForWidth(boxWidth);
    return {boxWidth, forWidth > 0 ? forWidth : box()->sizeHint().height()};
}

}  // namespace quild::shell::views
