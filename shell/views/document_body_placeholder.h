#pragma once
// The body while a document is open, until the document layout takes its place: the document's
// title, its template and a short note.
#include <QWidget>

#include "core/store/document_store.h"
#include "core/store/observable.h"

class QLabel;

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

// What the placeholder names the document by: its report title, else the title among its
// information fields, else its template's name.
std::string documentDisplayTitle(const DocumentState& state);

}  // namespace quild::shell::views
