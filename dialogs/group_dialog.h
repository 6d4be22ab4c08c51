#pragma once
// Adds or edits a group ("大項目") or a child group ("中項目"): its name, its item numbering
// format, the short name of the short-seq format and the template's group meta fields. A submit
// with a valid form makes exactly one store change and closes the dialog; closing it any other way
// changes nothing.
#include <QString>
#include <cstddef>
#include <vector>

#include "core/editing/dialog_rules.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "dialogs/modal_frame.h"

class QLabel;
class QLineEdit;

namespace quild::dialogs {

class ChoiceBlock;
class FieldWidget;

class GroupDialog : public ModalFrame {
    Q_OBJECT
public:
    // The dialog for a "group-add", "group-edit", "child-add" or "child-edit" request over `host`;
    // null when nothing is open or the request names a group or child group that does not exist.
    // Both stores must outlive the dialog.
    static GroupDialog* create(QWidget* host, DocumentStore& documents, UiStore& ui, const DialogRequest& request);

    QLineEdit* nameBox() const;
    // Null when the template offers no numbering.
    ChoiceBlock* formatChoice() const { return formatChoice_; }
    // The "略式名" box; shown only while the format is short-seq.
    QLineEdit* shortNameBox() const;
    QWidget* shortNameBlock() const;
    // Below the format choice while "項番を割り当てない" is selected.
    QLabel* noNumberingHint() const { return noNumberingHint_; }
    const std::vector<FieldWidget*>& metaFields() const { return metaFields_; }
    // Hidden until a submit fails.
    QLabel* errorLine() const { return errorLine_; }

    // The submit button and Ctrl+Enter.
    void submit();

private:
    GroupDialog(QWidget* host, DocumentStore& documents, UiStore& ui, DialogKind kind, const Address& at,
                const Value& record);

    bool editing() const { return kind_ == DialogKind::GroupEdit || kind_ == DialogKind::ChildEdit; }
    const Value* record() const { return editing() ? &record_ : nullptr; }
    void buildBody();
    void showFormat();

    DocumentStore& documents_;
    UiStore& ui_;
    DialogKind kind_;
    Address at_;  // the group, or the child group being edited
    Value record_;  // the stored group or child group (edit mode)
    GroupDialogSettings settings_;
    GroupDraft draft_;

    FieldWidget* name_ = nullptr;
    ChoiceBlock* formatChoice_ = nullptr;
    QLabel* noNumberingHint_ = nullptr;
    FieldWidget* shortName_ = nullptr;
    std::vector<FieldWidget*> metaFields_;
    QLabel* errorLine_ = nullptr;
};

}  // namespace quild::dialogs
