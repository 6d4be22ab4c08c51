#pragma once
// What the shell's views work with: the three stores, the platform, the unsaved-changes question
// and the host's commands. The program owns all of them; the views only refer to them.
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "appearance/appearance_store.h"
#include "shell/file_lifecycle.h"
#include "shell/native_ops.h"
#include "shell/unsaved_decision.h"

namespace quild::shell::views {

struct ShellContext {
    DocumentStore& documents;
    UiStore& ui;
    appearance::AppearanceStore& appearance;
    NativeOps& native;
    UnsavedDecision& decision;
    HostCommand host;
};

}  // namespace quild::shell::views
