#pragma once
// "この文書を複製して別種別を作成": copies the skeleton of the active design document (groups, child
// groups, items and their titles) into another design slot, with links to the source records when
// the copy goes downstream. A slot that is taken is replaced only after the user says yes.
#include <optional>
#include <vector>

#include "core/model/document_model.h"
#include "dialogs/modal_frame.h"
#include "shell/views/shell_context.h"

class QPushButton;

namespace quild::trace {

class DuplicateDocumentDialog : public dialogs::ModalFrame {
    Q_OBJECT
public:
    // Null without an open project.
    static DuplicateDocumentDialog* create(QWidget* host, shell::views::ShellContext& context);

    // The other design slots in level order; empty when the active document is no design document.
    const std::vector<QPushButton*>& targetButtons() const { return targetButtons_; }

    void copyTo(SlotKey target);

private:
    DuplicateDocumentDialog(QWidget* host, shell::views::ShellContext& context);

    shell::views::ShellContext& context_;
    std::optional<SlotKey> source_;
    std::vector<QPushButton*> targetButtons_;
};

}  // namespace quild::trace
