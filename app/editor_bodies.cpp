/*
 * Builds the composition root's tables: each body kind maps to a factory that makes its view from
 * the shell context and a parent widget. editorWiring bundles those bodies with the dialog table
 * and a factory for the document tabs.
 */
#include "app/editor_wiring.h"

#include "trace/compare_view.h"
#include "trace/document_tabs.h"
#include "trace/impact_view.h"
#include "trace/incomplete_list_view.h"
#include "trace/link_editor_view.h"
#include "trace/project_search_view.h"
#include "trace/trace_matrix_view.h"
#include "views/document_layout.h"

namespace quild::app {

using shell::views::BodyKind;
using shell::views::ShellContext;

namespace {

// The returned lambda captures nothing, so the shell can call it any number of times, each call
// making a fresh View under parent.
template <class View>
shell::views::ViewFactory make() {
    return [](ShellContext& context, QWidget* parent) -> QWidget* { return new View(context, parent); };
}

}  // namespace

shell::views::BodyTable editorBodies() {
    return {
        {BodyKind::Document, make<views::DocumentLayout>()},
        {BodyKind::LinkEditor, make<trace::LinkEditorView>()},
        {BodyKind::ImpactView, make<trace::ImpactView>()},
        {BodyKind::TraceMatrix, make<trace::TraceMatrixView>()},
        {BodyKind::IncompleteList, make<trace::IncompleteListView>()},
        {BodyKind::Compare, make<trace::CompareView>()},
        {BodyKind::ProjectSearch, make<trace::ProjectSearchView>()},
    };
}

shell::views::RootWiring editorWiring(shell::FileLifecycle& lifecycle) {
    // lifecycle goes on to editorDialogs, whose add-document factory holds it by reference, so it
    // must outlive every use of this wiring.
    return {editorBodies(), editorDialogs(lifecycle), make<trace::DocumentTabs>()};
}

}  // namespace quild::app
