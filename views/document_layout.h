#pragma once
// The main editing view: the outline rail on the left, the document column on the right. It keeps
// no state of its own: it shows the document store's document and selection, changes them only
// through store actions and asks the UI store for dialogs and the context menu.
//
// While the layout is shown it walks the items with the keyboard: j / ArrowDown, k / ArrowUp,
// Space and Escape step through the current segment of the selected group, open its first item or
// close the open page. These are the layout's own keys of the window, heard through the window's
// overlay stack: not while a dialog, the question or the menu owns the keyboard, and left alone
// while the focus is on a control that takes keys itself (text, lists, buttons, outline rows, item
// bars).
//
// Ctrl+F opens the find bar above the document column and Ctrl+H the bar with its replace row; F3
// and Shift+F3 go to the next and previous hit while it is open. Each hit opens its group or item,
// the page marking the found text and the column scrolling it into view. In a project, Ctrl+Shift+F
// opens the project search in the body's place.
#include <QPointer>
#include <QWidget>

#include "core/store/observable.h"
#include "shell/views/overlay.h"
#include "shell/views/shell_context.h"

namespace quild::views {

class OutlineRail;
class DocumentColumn;
class ContextMenu;
class FindBar;

class DocumentLayout : public QWidget {
    Q_OBJECT

public:
    DocumentLayout(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~DocumentLayout() override;

    OutlineRail* rail() const { return rail_; }
    DocumentColumn* column() const { return column_; }
    ContextMenu* contextMenu() const { return menu_; }
    FindBar* findBar() const { return find_; }
    // Whether the keyboard navigation listens now (exactly while the layout is shown).
    bool navigationInstalled() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showState(const DocumentState& state);
    void showLook(const appearance::AppearanceState& look);
    void setNavigating(bool on);
    // Whether the key press was taken (its ordinary effect suppressed).
    bool navigate(const QKeyEvent& key);
    // Opens the place of a hit of the find bar and marks it there; the keyboard stays in the bar.
    void showHit(const SearchHit& hit);

    shell::views::ShellContext& context_;
    OutlineRail* rail_ = nullptr;
    DocumentColumn* column_ = nullptr;
    ContextMenu* menu_ = nullptr;
    FindBar* find_ = nullptr;
    // The stack of the window the layout listens in; it may go first, with the window.
    QPointer<shell::views::OverlayStack> keys_;
    Subscription documents_, appearance_;
};

// Whether the keyboard focus is on, or inside, a control that takes keys itself: editable text, a
// text box, a drop-down, a list, a button or link, a button-like control (outline rows, item bars),
// a dialog or a menu.
bool focusTakesKeys(const QWidget* focus);

}  // namespace quild::views
