/*
 * Joins the project views to the shell's root view. The body factory is wrapped so the incomplete
 * list is made here and every other kind is passed on, and the document tabs and both slot dialogs
 * are registered with the root.
 */
#include "trace/project_views.h"

#include "shell/views/dialog_host.h"
#include "trace/add_document_dialog.h"
#include "trace/document_tabs.h"
#include "trace/duplicate_document_dialog.h"
#include "trace/incomplete_list_view.h"

namespace quild::trace {

using shell::views::BodyKind;
using shell::views::Overlay;
using shell::views::ShellContext;

void installProjectViews(shell::views::RootView& root, shell::views::RootView::BodyFactory bodies) {
    root.setBodyFactory([bodies = std::move(bodies)](BodyKind kind, ShellContext& context, QWidget* parent) -> QWidget* {
        // Only the incomplete list is made here; every other kind goes to the given factory.
        if (kind == BodyKind::IncompleteList) return new IncompleteListView(context, parent);
        return bodies(kind, context, parent);
    });
    root.setDocumentTabs(new DocumentTabs(root.context(), &root));
    // The add dialog's factory holds this lifecycle by reference, so the root's lifecycle must
    // outlive the dialog host's registrations.
    shell::FileLifecycle& lifecycle = root.lifecycle();
    root.dialogHost().registerDialog(
        DialogKind::ProjectAddDoc, [&lifecycle](const DialogRequest&, ShellContext& context, QWidget* over) -> Overlay* {
            return AddDocumentDialog::create(over, context, lifecycle);
        });
    root.dialogHost().registerDialog(DialogKind::ProjectDupDoc,
                                     [](const DialogRequest&, ShellContext& context, QWidget* over) -> Overlay* {
                                         return DuplicateDocumentDialog::create(over, context);
                                     });
}

}  // namespace quild::trace
