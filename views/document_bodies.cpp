/*
 * Supplies the root view's body factory: a document body becomes a DocumentLayout, and every other
 * kind gets the shell's placeholder body.
 */
#include "views/document_bodies.h"

#include "shell/views/document_body_placeholder.h"
#include "views/document_layout.h"

namespace quild::views {

shell::views::RootView::BodyFactory documentBodies() {
    return [](shell::views::BodyKind kind, shell::views::ShellContext& context, QWidget* parent) -> QWidget* {
        if (kind == shell::views::BodyKind::Document) return new DocumentLayout(context, parent);
        return shell::views::placeholderBody(kind, context, parent);
    };
}

}  // namespace quild::views
