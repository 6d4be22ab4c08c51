#pragma once
// Small helpers shared by the document views: UTF-8 to QString, the colours and width the views
// take from the appearance, and the window position a context-menu request carries.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string_view>

#include "appearance/appearance_store.h"
#include "appearance/qt_text.h"

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QToolButton;

namespace quild::views {

using quild::qs;

// What the document views take from the appearance preferences.
struct ViewLook {
    appearance::ColorSet view;  // everything outside item pages
    appearance::ColorSet page;  // item pages (the paper palette when paper is on)
    bool paper = false;
    int maxContentWidth = appearance::size::docWidthWide;
};
ViewLook viewLook(const appearance::AppearanceState& state);

// The buttons of the document views take the keyboard focus by Tab only, so a click leaves no
// focus ring behind; they show the pointing hand.
void asViewButton(QAbstractButton* button);
// A button showing only an icon (set by the caller); its title is its tooltip and accessible name.
QToolButton* iconToolButton(const QString& title, int iconSize, QWidget* parent);

// A label showing `text` as plain text (never as markup), named for the style sheet.
QLabel* plainLabel(const QString& text, const char* objectName, QWidget* parent);

// The keys that open the context menu on the focused control: the Menu key and Shift+F10.
bool opensMenu(const QKeyEvent& key);

// A point of `widget` in the coordinates of its window.
QPoint windowPosition(const QWidget* widget, QPoint local);

// Once the event loop has run again (a view that this change makes is shown only then), `act` on
// the first shown View inside `window`; nothing when the window has gone or none is shown.
template <class View, class Act>
void actOnShownView(QWidget* window, Act act) {
    QMetaObject::invokeMethod(
        window,
        [guard = QPointer<QWidget>(window), act = std::move(act)] {
            if (!guard) return;
            for (View* view : guard->findChildren<View*>())
                if (view->isVisible()) return act(*view);
        },
        Qt::QueuedConnection);
}

}  // namespace quild::views
