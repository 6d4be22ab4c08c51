#pragma once
// "ラベル設定（列見出しの上書き）": per document, the captions of the template's item fields. One
// row per field: its key, the template's caption, the override being edited and "既定に戻す";
// "すべてクリア" empties every row. "適用" stores only what differs from the template.
#include <vector>

#include "core/document_info/document_info_rules.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "dialogs/modal_frame.h"

class QLineEdit;
class QPushButton;

namespace quild::dialogs {

class LabelSettingsDialog : public ModalFrame {
    Q_OBJECT
public:
    // The dialog for a "labels" request over `host`; null when no document is open.
    static LabelSettingsDialog* create(QWidget* host, DocumentStore& documents, UiStore& ui);

    const std::vector<LabelRow>& rows() const { return rows_; }
    // Per row, in template order.
    QLineEdit* input(std::size_t row) const { return inputs_[row]; }
    QPushButton* resetButton(std::size_t row) const { return resets_[row]; }
    QPushButton* clearAllButton() const { return clearAll_; }

    // The submit button and Ctrl+Enter.
    void submit();

private:
    LabelSettingsDialog(QWidget* host, DocumentStore& documents, UiStore& ui);
    void buildBody();
    void setRowText(std::size_t row, const QString& text);

    DocumentStore& documents_;
    UiStore& ui_;
    std::vector<LabelRow> rows_;
    std::vector<QLineEdit*> inputs_;
    std::vector<QPushButton*> resets_;
    QPushButton* clearAll_ = nullptr;
};

}  // namespace quild::dialogs
