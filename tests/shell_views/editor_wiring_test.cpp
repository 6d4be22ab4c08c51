// The editor's wiring: every dialog kind the editor names has its dialog, and every body kind but
// the welcome screen opens its real view in the window.
#include "app/editor_wiring.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "shell_fixture.h"
#include "trace/impact_view.h"
#include "trace/incomplete_list_view.h"
#include "trace/link_editor_view.h"
#include "trace/trace_matrix_view.h"
#include "views/document_layout.h"

using namespace quild;
using namespace quild::shell::views;
using quild::shell::views::testing::ShellUnderTest;

TEST(EditorWiring, EveryDialogKindHasItsDialog) {
    ShellUnderTest shell;
    // The table is built from the shell's lifecycle, the same way the editor gets it.
    const DialogTable dialogs = app::editorDialogs(shell.lifecycle);
    int kinds = 0;
    // Kinds are counted by walking the enum up from 0 until dialogKindName gives an empty name.
    // This assumes the kinds run without gaps from 0.
    for (int i = 0; !dialogKindName(static_cast<DialogKind>(i)).empty(); ++i, ++kinds) {
        const auto kind = static_cast<DialogKind>(i);
        SCOPED_TRACE(std::string(dialogKindName(kind)));
        auto factory = dialogs.find(kind);
        ASSERT_NE(factory, dialogs.end());
        // The mapped factory must test true, so a kind registered with an empty factory also
        // fails.
        EXPECT_TRUE(factory->second);
    }
    // Equal counts mean the table holds no entry beyond the named kinds.
    EXPECT_EQ(static_cast<std::size_t>(kinds), dialogs.size());
}

TEST(EditorWiring, EveryBodyKindOpensItsView) {
    struct Case {
        BodyKind kind;
        // Setter on UiStore that opens this view; null for Document, which a new project shows
        // without any setter.
        void (UiStore::*open)(bool);
        std::type_index view;
    };
    const Case cases[] = {
        {BodyKind::Document, nullptr, typeid(views::DocumentLayout)},
        {BodyKind::LinkEditor, &UiStore::setLinkEditorOpen, typeid(trace::LinkEditorView)},
        {BodyKind::ImpactView, &UiStore::setImpactViewOpen, typeid(trace::ImpactView)},
        {BodyKind::TraceMatrix, &UiStore::setMatrixViewOpen, typeid(trace::TraceMatrixView)},
        {BodyKind::IncompleteList, &UiStore::setIncompleteViewOpen, typeid(trace::IncompleteListView)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A fresh shell for each case, so no view opened by an earlier case is still showing.
        ShellUnderTest shell;
        shell.documents.newProject();
        if (c.open) (shell.ui.*c.open)(true);
        ShellUnderTest::settle();
        ASSERT_EQ(shell.root->bodyKind(), std::optional<BodyKind>(c.kind));
        ASSERT_NE(shell.root->body(), nullptr);
        // Compares the exact dynamic type of the body, so a subclass or a different view of the
        // same kind fails.
        EXPECT_EQ(std::type_index(typeid(*shell.root->body())), c.view);
    }
}
