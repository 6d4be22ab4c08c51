/*
 * Picks the body widget for each kind the root view asks for: the link editor and the impact view
 * are made here, and any other kind comes from the document views' factory.
 */
#include "trace/trace_bodies.h"

#include "trace/impact_view.h"
#include "trace/link_editor_view.h"
#include "views/document_bodies.h"

namespace quild::trace {

shell::views::RootView::BodyFactory traceBodies() {
    // The document factory is built once, when traceBodies runs, and every call of the returned
    // factory reuses that captured copy.
    return [documentBodies = views::documentBodies()](shell::views::BodyKind kind, shell::views::ShellContext& context,
                                                      QWidget* parent) -> QWidget* {
        switch (kind) {
        case shell::views::BodyKind::LinkEditor: return new LinkEditorView(context, parent);
        case shell::views::BodyKind::ImpactView: return new ImpactView(context, parent);
        default: return documentBodies(kind, context, parent);
        }
    };
}

}  // namespace quild::trace
