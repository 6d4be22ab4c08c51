/*
 * Builds the item-move dialog on the modal frame. create() checks that the request points at an
 * existing item of an open document that has a template. The constructor computes the move targets
 * once and builds a source line, a target list, a start/end choice and a hidden error line, with
 * the list starting on the item's own container. Submitting plans the move from the chosen target,
 * the item's address and the position. A failed plan shows its error in the dialog, and a
 * successful one goes to the document store, which is also asked to close the dialog; closing
 * without submitting goes to the UI store.
 */
#include "dialogs/move_item_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/operations/operations.h"
#include "dialogs/field_widget.h"
#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// Keeps the body at least this wide even when the target labels are short.
constexpr int kMinContentWidth = 420;

// Values of the position choice; submit() compares only against kStart, so any other value moves
// the item to the end.
const QString kStart = QStringLiteral("start");
const QString kEnd = QStringLiteral("end");

}  // namespace

MoveItemDialog* MoveItemDialog::create(QWidget* host, DocumentStore& documents, UiStore& ui,
                                       const DialogRequest& request) {
    const DocumentState& state = documents.state();
    // No dialog without an open document and its template, because the constructor dereferences
    // the template to compute the targets.
    if (!state.hasDocument() || !state.templ()) return nullptr;
    // A request without an address, or one whose address finds no item, also gives null.
    const Value* item = request.at ? itemAt(state.document(), *request.at) : nullptr;
    if (!item) return nullptr;
    return new MoveItemDialog(host, documents, ui, *request.at, *item);
}

MoveItemDialog::MoveItemDialog(QWidget* host, DocumentStore& documents, UiStore& ui, const Address& at,
                               const Value& item)
    : ModalFrame(host, {.title = QStringLiteral("項目の移動"),
                        .hasSubmit = true,
                        .submitLabel = QStringLiteral("移動"),
                        .wide = true}),
      documents_(documents),
      ui_(ui),
      at_(at),
      targets_(moveTargetsFor(documents.state().document(), *documents.state().templ(), at)) {
    setObjectName(QStringLiteral("moveItemDialog"));
    buildBody(item);
    setInitialFocus(targetBox_);
    // The close button, Escape and an outside press all reach the UI store, which closes the
    // dialog.
    connect(this, &ModalFrame::closeRequested, this, [this] { ui_.closeDialog(); });
    connect(this, &ModalFrame::submitRequested, this, &MoveItemDialog::submit);
}

void MoveItemDialog::buildBody(const Value& item) {
    QWidget* content = body();
    content->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // An address without ii is labelled as if ii were 0.
    source_ = hintLabel(QStringLiteral("移動元: ") + qs(moveSourceLabel(item, at_.ii.value_or(0))), content);
    source_->setContentsMargins(0, 0, 0, ap::size::space3);
    column->addWidget(source_);

    // Captioned like a field: a small muted caption above the control.
    QLabel* caption = captionLabel(QStringLiteral("移動先"), content);
    column->addWidget(caption);
    column->addSpacing(ap::size::space1);
    targetBox_ = new SelectBox(content);
    for (const MoveTarget& target : targets_)
        targetBox_->addItem(qs(target.label) + QStringLiteral("（%1 件）").arg(target.count));
    // If the item's container is not among the targets, this is -1 and the box shows no entry;
    // chosenTarget() then falls back to that container.
    targetBox_->setCurrentIndex(currentPlace());
    targetBox_->setAccessibleName(caption->text());
    caption->setBuddy(targetBox_);
    column->addWidget(targetBox_);
    column->addSpacing(ap::size::space3);

    position_ = new ChoiceBlock(QStringLiteral("挿入位置"),
                                {{kStart, QStringLiteral("先頭")}, {kEnd, QStringLiteral("末尾")}}, kEnd, nullptr,
                                content);
    column->addWidget(position_);

    errorLine_ = errorLabel(QString(), content);
    errorLine_->hide();
    column->addWidget(errorLine_);
}

// The entry of the item's own container (the list always has one for it).
int MoveItemDialog::currentPlace() const {
    for (std::size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].at == at_.container()) return int(i);
    return -1;
}

// An entry that is not in the list counts as the current place without items.
MoveTarget MoveItemDialog::chosenTarget() const {
    const int index = targetBox_->currentIndex();
    // For example, an empty box or index -1 yields {container, {}, 0}, so a submit without a
    // choice plans a move within the item's own container.
    if (index < 0 || std::size_t(index) >= targets_.size()) return MoveTarget{at_.container(), {}, 0};
    return targets_[std::size_t(index)];
}

void MoveItemDialog::submit() {
    const InsertAt insertAt = position_->value() == kStart ? InsertAt::Start : InsertAt::End;
    const Result<MovePlan> plan = planMove(chosenTarget(), at_, insertAt);
    // On a failed plan the message appears under the controls, and the dialog stays open for
    // another choice.
    if (!plan) {
        errorLine_->setText(qs(plan.error().message));
        errorLine_->show();
        return;
    }
    // The closeDialog option asks the store to close this dialog as part of the move.
    documents_.relocateItem(at_, plan->target, plan->insertIndex, {.ui = {.closeDialog = true}});
}

}  // namespace quild::dialogs
