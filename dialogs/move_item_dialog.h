#pragma once
// Moves one item to the start or the end of another group or child group of the same document
// (or of its own container). The targets are the document's groups, and with three levels their
// child groups too, each shown with the number of items it holds; an item of a child group under
// two levels also gets an entry for where it is, and the dialog starts there.
#include <cstddef>
#include <optional>
#include <vector>

#include "core/editing/dialog_rules.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "dialogs/modal_frame.h"

class QComboBox;
class QLabel;

namespace quild::dialogs {

class ChoiceBlock;

class MoveItemDialog : public ModalFrame {
    Q_OBJECT
public:
    // The dialog for an "item-move" request over `host`; null when nothing is open or the item
    // does not exist. Both stores must outlive the dialog.
    static MoveItemDialog* create(QWidget* host, DocumentStore& documents, UiStore& ui, const DialogRequest& request);

    QLabel* sourceLine() const { return source_; }
    // One entry per target, in order.
    QComboBox* targetBox() const { return targetBox_; }
    const std::vector<MoveTarget>& targets() const { return targets_; }
    // "start" or "end".
    ChoiceBlock* positionChoice() const { return position_; }
    QLabel* errorLine() const { return errorLine_; }

    // The submit button and Ctrl+Enter.
    void submit();

private:
    MoveItemDialog(QWidget* host, DocumentStore& documents, UiStore& ui, const Address& at, const Value& item);

    void buildBody(const Value& item);
    int currentPlace() const;
    MoveTarget chosenTarget() const;

    DocumentStore& documents_;
    UiStore& ui_;
    Address at_;  // the item moved
    std::vector<MoveTarget> targets_;

    QLabel* source_ = nullptr;
    QComboBox* targetBox_ = nullptr;
    ChoiceBlock* position_ = nullptr;
    QLabel* errorLine_ = nullptr;
};

}  // namespace quild::dialogs
