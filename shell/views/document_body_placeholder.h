#pragma once
// The body while a document is open, until the document layout takes its place: the document's
// title, its template and a short note.
#include <QWidget>

#include "core/store/document_store.h"
#include "core/store/observable.h"
#include "shell/views/shell_context.h"
#include "shell/views/shell_layout.h"

class QLabel;
class QPushButton;

namespace quild::shell::views {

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

// The body of a project view that is not built yet (link editor, impact view, incomplete list):
// the view's name, a note, and " 閉じる", which, like Escape, clears the view's flag so that the
// document comes back. Escape waits while a dialog or the unsaved-changes question is open.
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

// The placeholder body of a kind: the project views get their close button.
QWidget* placeholderBody(BodyKind kind, ShellContext& context, QWidget* parent);

// What the placeholder names the document by: its report title, else the title among its
// information fields, else its template's name.
std::string documentDisplayTitle(const DocumentState& state);

}  // namespace quild::shell::views
