#pragma once
// "文書を追加（タブ追加）": fills a slot of the open project with a new empty document of the slot's
// template, with a new document of that template made from an Excel workbook or CSV file, or
// imports a document file into its slot through the file lifecycle.
#include <vector>

#include "dialogs/modal_frame.h"
#include "shell/file_lifecycle.h"
#include "shell/views/shell_context.h"

class QLabel;
class QPushButton;

namespace quild::trace {

class AddDocumentDialog : public dialogs::ModalFrame {
    Q_OBJECT
public:
    // Null without an open project.
    static AddDocumentDialog* create(QWidget* host, shell::views::ShellContext& context, shell::FileLifecycle& lifecycle);

    // One button per slot without a document, in slot order.
    const std::vector<QPushButton*>& slotButtons() const { return slotButtons_; }
    QPushButton* importButton() const { return import_; }
    // "Excelから取り込み…" per slot without a document, in slot order.
    const std::vector<QPushButton*>& sheetButtons() const { return sheetButtons_; }

    // A new empty document of the slot's template into the slot; asks first when the project file
    // has an entry there that could not be read.
    void addEmpty(SlotKey slot);
    // The file lifecycle's import; its warnings or failure are told, then the dialog closes.
    void importFile();
    // A workbook or CSV file chosen by the user as a new document of the slot's template (the
    // first visible sheet of a workbook); its warnings or failure are told, then the dialog closes.
    void importSheet(SlotKey slot);

private:
    AddDocumentDialog(QWidget* host, shell::views::ShellContext& context, shell::FileLifecycle& lifecycle);

    shell::views::ShellContext& context_;
    shell::FileLifecycle& lifecycle_;
    std::vector<QPushButton*> slotButtons_;
    std::vector<QPushButton*> sheetButtons_;
    QPushButton* import_ = nullptr;
};

}  // namespace quild::trace
