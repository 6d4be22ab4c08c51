#pragma once
// The editor's window for the view benchmarks: the stores and a root view of 1100 x 720, shown
// offscreen, wired with the editor's bodies, dialogs and tabs as the program wires it. No host:
// nothing is run or exported.
#include <QCoreApplication>
#include <QWidget>
#include <string_view>

#include "app/editor_wiring.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "shell/qt/qt_native_ops.h"
#include "shell/unsaved_decision.h"
#include "shell/views/root_view.h"
#include "view_timing.h"

namespace quild::bench {

struct BenchWindow {
    UiStore ui;
    DocumentStore documents{ui};
    MemoryPreferences preferences;
    appearance::AppearanceStore look{preferences};
    shell::UnsavedDecision decision;
    QWidget window;
    shell::QtNativeOps native{window};
    shell::HostCommand host = [](std::string_view, const json::Value&) -> Result<json::Value> {
        return Error{"no host"};
    };
    shell::FileLifecycle lifecycle{documents, native, decision, host};
    shell::views::RootView* root = nullptr;

    BenchWindow() {
        root = new shell::views::RootView({documents, ui, look, native, decision, host}, lifecycle,
                                          app::editorWiring(lifecycle), &window);
        root->resize(1100, 720);
        window.resize(1100, 720);
        window.show();
        QCoreApplication::processEvents();
    }
};

}  // namespace quild::bench
