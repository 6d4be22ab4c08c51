#pragma once
// Stand-in bodies for the shell's own tests, which show the root view without the views above the
// shell: for a document, its title, its template and a short note; for a project view, its name and
// a close button.
#include <QWidget>

#include "core/store/document_store.h"
#include "core/store/observable.h"
#include "shell/views/root_view.h"
#include "shell/views/shell_context.h"
#include "shell/views/shell_layout.h"

class QLabel;
class QPushButton;

namespace quild::shell::views::testing {

class DocumentBodyPlaceholder : public QWidget {
public:
    DocumentBodyPlaceholder(DocumentStore& documents, QWidget* parent = nullptr);

    QString titleText() const;

private:
    void showState(const DocumentState& state);

    QLabel* title_ = nullptr;
    QLabel* templateName_ = nullptr;
    QLabel* note_ = nullptr;
    json::Value shownDocument_;
    Subscription subscription_;
};

// The body of a project view (link editor, impact view, incomplete list): the view's name, a note,
// and " 閉じる", which, like Escape, clears the view's flag so that the document comes back. Escape
// waits while a dialog or the unsaved-changes question is open.
class ProjectViewPlaceholder : public QWidget {
public:
    ProjectViewPlaceholder(BodyKind kind, ShellContext& context, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return close_; }

private:
    void closeView();

    BodyKind kind_;
    ShellContext& context_;
    QPushButton* close_ = nullptr;
};

// A stand-in for every body kind but the welcome screen: the project views get their close button.
BodyTable placeholderBodies();

// What the placeholder names the document by: its report title, else the title among its
// information fields, else its template's name.
std::string documentDisplayTitle(const DocumentState& state);

}  // namespace quild::shell::views::testing
