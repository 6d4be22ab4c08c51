#pragma once
// The compare view: what changed between the open document or project and its saved file (or
// another file the user picks), grouped by document in the categories of `quild diff`: added,
// removed, changed (each changed field old and new side by side with the changed words marked;
// tables, figures and links), moved, groups, document information. A click on a record opens it
// and closes the view; " 閉じる" or Escape return to editing. The comparison follows the open
// document as it changes. Every change is listed: the records are pooled rows of the shared row
// list, so two versions of a large document a thousand changes apart open and scroll as fast as
// two small ones.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/compare/document_diff.h"
#include "core/store/observable.h"
#include "shell/views/shell_context.h"

class QLabel;
class QPushButton;

namespace quild::trace {

class ViewHead;
class CompareRows;

class CompareView : public QWidget {
public:
    // The categories whose entries are records one can open (or, removed, read).
    enum class Category : std::size_t { Added, Removed, Changed, Moved };

    CompareView(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~CompareView() override;

    // What is compared now (empty documents when nothing differs or the other version cannot be
    // read), and the line above the list.
    const Diff& diff() const { return diff_; }
    ViewHead* head() const { return head_; }
    QLabel* summary() const { return summary_; }
    QWidget* list() const;
    // The record buttons that exist now (in view or next to it), top to bottom.
    std::vector<QPushButton*> shownRecords() const;
    // Scrolls a record of the `document`-th listed document into view and answers its button.
    QPushButton* revealRecord(std::size_t document, Category category, std::size_t index);
    // How many record buttons exist: stays small for any number of changes.
    std::size_t recordWidgets() const;
    // Opens the record of a change (in the new version) and closes the view.
    void jumpTo(const std::string& docKey, const Address& at);
    // The file dialog for another file to compare with.
    void chooseOtherFile();

private:
    // The other version, read afresh when what to compare with changed; then the diff.
    void showState(bool reread);
    void showLook(const appearance::AppearanceState& look);
    void rebuildList();

    shell::views::ShellContext& context_;
    // The version compared with: null when it could not be read (the reason in `problem_`).
    Workspace other_;
    std::string otherName_;
    std::string problem_;
    json::Value shownProject_, shownDocument_;
    Diff diff_;

    ViewHead* head_ = nullptr;
    QLabel* summary_ = nullptr;
    CompareRows* rows_ = nullptr;
    Subscription documents_, ui_, appearance_;
};

}  // namespace quild::trace
