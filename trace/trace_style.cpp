/*
 * Holds the style rules for the trace views: the document tabs, the incomplete list, project
 * search, the link canvas, the origin and result panes and the impact view. traceStyleSheet hands
 * them to views::viewRules along with the current appearance state. The rules name colours, sizes
 * and radii only through var(--…) names, so they carry no theme of their own.
 */
#include "trace/trace_style.h"

#include "views/views_style.h"

namespace quild::trace {

namespace {

// The focus rules replace a hairline border with 2 px of the focus ring. On impactIssue, the
// padding drops from 10 px to 9 px when focused, so the button keeps its width. Rules here are
// selected by object name, so a widget picks up a rule only when its objectName matches.
constexpr const char* kRules = R"QSS(
#documentTabs { background-color: var(--bg-elevated); border: none; border-bottom: var(--hairline) solid var(--border); }
#documentTabs QToolButton[role="tabAction"] {
    background-color: transparent; border: var(--hairline) solid transparent; border-radius: var(--radius-sm);
    min-width: 24px; max-width: 24px; min-height: 24px; max-height: 24px; padding: 0;
}
#documentTabs QToolButton[role="tabAction"]:hover { background-color: var(--hover); border-color: var(--border-soft); }
#documentTabs QToolButton[role="tabAction"]:pressed { background-color: var(--bg-sunken); }
#documentTabs QToolButton[role="tabAction"]:focus { border: 2px solid var(--focus-ring); }
#viewTabSeparator { background-color: var(--border); border: none; }

#incompleteList, #projectSearch { background-color: var(--bg); border: none; }
#projectSearchViewport { background-color: var(--bg); }
#projectSearchTop { background-color: var(--bg); border: none; border-bottom: var(--hairline) solid var(--border-soft); }
#incompleteViewport { background-color: var(--bg); }
#incompleteTop { background-color: var(--bg); border: none; border-bottom: var(--hairline) solid var(--border-soft); }
#incompleteCaption { color: var(--text); font-size: var(--fs-sm); font-weight: 600; }
#incompleteNote { color: var(--text-faint); font-size: var(--fs-xs); }
#sectionLabel { color: var(--text); font-size: var(--fs-h2); font-weight: 700; }
#sectionCount { color: var(--text-muted); font-size: var(--fs-sm); }
#sectionCount[complete="true"] { color: var(--success); font-weight: 700; }
#sectionAllOk { color: var(--text-faint); font-size: var(--fs-sm); font-style: italic; }
#linkEditorView, #impactView { background-color: var(--bg); }
#traceHead { background-color: var(--bg-elevated); border: none; border-bottom: var(--hairline) solid var(--border); }
#traceHint { color: var(--text-muted); font-size: var(--fs-sm); }
#traceEmpty { color: var(--text-muted); }

#linkCanvas { background-color: var(--bg); border: none; }
#linkCanvas:focus { border: 2px solid var(--focus-ring); }

#originPane { background-color: var(--bg-elevated); border: none; border-right: var(--hairline) solid var(--border); }
#originCaption, #resultCaption { color: var(--text-muted); font-size: var(--fs-xs); font-weight: 700; }
#originList { background: transparent; border: none; outline: 0; }
#originList:focus { border: 2px solid var(--focus-ring); }
#resultPane { background-color: var(--bg); border: none; }
#impactWarnings {
    background-color: var(--bg-sunken); border: var(--hairline) solid var(--border-soft);
    border-radius: var(--radius-sm);
}
#impactWarning { color: var(--danger-ink); font-size: var(--fs-sm); }
#impactRows { background: transparent; border: none; }
#impactRowsContent { background: transparent; }
QPushButton#impactJump {
    background-color: var(--bg-elevated); border: var(--hairline) solid var(--border-soft);
    border-radius: var(--radius-sm); padding: 0; text-align: left;
}
QPushButton#impactJump:hover { background-color: var(--hover); border-color: var(--border); }
QPushButton#impactJump:focus { border: 2px solid var(--focus-ring); }
QPushButton#impactIssue { padding: 0 10px; font-size: var(--fs-sm); }
QPushButton#impactIssue:focus { padding: 0 9px; }
)QSS";

}  // namespace

// TraceMatrixView::showLook places this sheet before its own matrix rules, so for equal selectors
// the matrix rules come later in the same sheet.
QString traceStyleSheet(const appearance::AppearanceState& state) {
    return views::viewRules(state, kRules);
}

}  // namespace quild::trace
