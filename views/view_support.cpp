/*
 * Fills in the shared view helpers: viewLook turns the appearance state into the views' colours,
 * paper flag and content width. The factories create buttons and labels owned by `parent`, setting
 * focus, cursor, tooltip, accessible name or plain-text format. opensMenu and windowPosition serve
 * context-menu requests.
 */
#include "views/view_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace quild::views {

ViewLook viewLook(const appearance::AppearanceState& state) {
    ViewLook look;
    look.view = appearance::viewColors(state);
    look.page = appearance::pageColors(state);
    look.paper = state.paper == appearance::Paper::On;
    // Any width setting other than Narrow takes the wide width.
    look.maxContentWidth = state.docWidth == appearance::DocWidth::Narrow ? appearance::size::docWidthNarrow
                                                                          : appearance::size::docWidthWide;
    return look;
}

void asViewButton(QAbstractButton* button) {
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
}

QToolButton* iconToolButton(const QString& title, int iconSize, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(title);
    b->setAccessibleName(title);
    asViewButton(b);
    return b;
}

QLabel* plainLabel(const QString& text, const char* objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

bool opensMenu(const QKeyEvent& key) {
    // Shift+F10 counts only with Shift as the sole modifier, so Ctrl+Shift+F10 does not open the
    // menu.
    return key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

QPoint windowPosition(const QWidget* widget, QPoint local) {
    const QWidget* window = widget->window();
    // A top-level widget is its own window, so its local point is already in window coordinates
    // and needs no mapping.
    return window == widget ? local : widget->mapTo(window, local);
}

}  // namespace quild::views
