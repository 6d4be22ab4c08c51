#pragma once
// The context menu of the document layout: the platform's popup menu, styled with the design
// tokens, showing the entries of the menu request the UiStore holds, at the request's window
// position. The request stays the single truth: the menu opens when a request arrives and closes
// when it goes; the menu closing by itself (Escape, a press outside) withdraws the request, a
// window resize withdraws it too, and a chosen entry runs and withdraws it in one step. While it is
// open the menu is the top layer of the window's overlay stack, which owns the keyboard.
#include <QMenu>
#include <QPointer>
#include <optional>

#include "core/navigation/context_menu.h"
#include "core/store/observable.h"
#include "views/view_support.h"

namespace quild::views {

// A popup menu whose "danger" entries draw their text in the danger colour.
class StyledMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
    // A menu in the app's look: its style sheet, width, colours and the danger entries' ink.
    static StyledMenu* make(QWidget* parent, const appearance::AppearanceState& look);
    void setDangerColor(const QColor& color) { danger_ = color; }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    QColor danger_;
};

class ContextMenu : public QObject {
    Q_OBJECT
public:
    // `anchor` is a widget of the window the request's coordinates are taken in; the menu is its
    // child, so it goes with the layout.
    ContextMenu(DocumentStore& documents, UiStore& ui, QWidget* anchor);
    ~ContextMenu() override;

    void setLook(const appearance::AppearanceState& look);
    // The menu shown now, or null.
    QMenu* menu() const;

    static constexpr int kMinWidth = 180;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRequest(const std::optional<ContextMenuRequest>& request);
    void takeDown();

    DocumentStore& documents_;
    UiStore& ui_;
    QWidget* anchor_;
    QPointer<QWidget> window_;
    appearance::AppearanceState look_;
    QPointer<StyledMenu> menu_;
    std::optional<ContextMenuRequest> shown_;
    Subscription uiSubscription_;
};

}  // namespace quild::views
