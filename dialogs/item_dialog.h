#pragma once
// Edits every template field of one item in a single form: the item the request names. For an
// issue raised by the impact analysis it shows where the impact came from and where it lands, with
// a way to jump to either record.
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/editing/dialog_rules.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "dialogs/modal_frame.h"

class QLabel;
class QPushButton;

namespace quild::dialogs {

class FieldWidget;

class ItemDialog : public ModalFrame {
    Q_OBJECT
public:
    // Asks the user a yes/no question; true goes on.
    using Confirm = std::function<bool(const QString& question)>;

    // The dialog for an "item-edit" request over `host`; null when nothing is open or the item
    // does not exist. Both stores must outlive the dialog.
    static ItemDialog* create(QWidget* host, DocumentStore& documents, UiStore& ui, const DialogRequest& request,
                              Confirm confirm);

    // One per template item field, in template order; the extra fields after them.
    const std::vector<FieldWidget*>& fields() const { return fields_; }
    const std::vector<FieldWidget*>& extraFields() const { return extraFields_; }
    FieldWidget* field(const QString& key) const;
    // The "表 N 件" badge; null without tables.
    QLabel* tableBadge() const { return tableBadge_; }
    // The impact section's jumps; null when that line is not shown.
    QPushButton* originJump() const { return originJump_; }
    QPushButton* targetJump() const { return targetJump_; }
    // The edited copy of the item.
    const Value& workingCopy() const { return copy_; }

    // The submit button and Ctrl+Enter: confirms dates in a wrong form, then applies.
    void submit();

private:
    ItemDialog(QWidget* host, DocumentStore& documents, UiStore& ui, const Address& at, const Value& item,
               Confirm confirm);

    void buildBody();
    void addTablesHint(QWidget* content);
    void addImpactSection(QWidget* content, const ImpactSection& impact);
    QPushButton* addRecordLine(QWidget* content, const QString& text, const RecordRef& record);
    void jumpTo(const RecordRef& record);

    DocumentStore& documents_;
    UiStore& ui_;
    Address at_;
    Value copy_;
    Confirm confirm_;

    std::vector<FieldWidget*> fields_;
    std::vector<FieldWidget*> extraFields_;
    QLabel* tableBadge_ = nullptr;
    QPushButton* originJump_ = nullptr;
    QPushButton* targetJump_ = nullptr;
};

}  // namespace quild::dialogs
