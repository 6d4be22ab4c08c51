#include "views/context_menu.h"

#include <QAction>
#include <QEvent>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "shell/views/overlay.h"
#include "views/views_style.h"

namespace quild::views {

namespace {

using appearance::ColorToken;

constexpr int kIconSize = 16;

std::string_view iconName(MenuIcon icon) {
    switch (icon) {
    case MenuIcon::Pencil: return "pencil";
    case MenuIcon::Plus: return "plus";
    case MenuIcon::Copy: return "copy";
    case MenuIcon::ChevronUp: return "chevron-up";
    case MenuIcon::ChevronDown: return "chevron-down";
    case MenuIcon::FolderArrow: return "folder-input";
    case MenuIcon::Trash: return "trash-2";
    }
    return {};
}

}  // namespace

void StyledMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (!action || !action->property("danger").toBool() || !danger_.isValid()) return;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                                     QPalette::HighlightedText})
        option->palette.setColor(role, danger_);
}

StyledMenu* StyledMenu::make(QWidget* parent, const appearance::AppearanceState& look) {
    const appearance::ColorSet colors = appearance::viewColors(look);
    auto* menu = new StyledMenu(parent);
    menu->setStyleSheet(menuStyleSheet(look));
    menu->setMinimumWidth(ContextMenu::kMinWidth);
    menu->setDangerColor(appearance::color(colors, ColorToken::DangerInk));
    menu->setPalette(QPalette(appearance::color(colors, ColorToken::Text), appearance::color(colors, ColorToken::BgElevated)));
    return menu;
}

ContextMenu::ContextMenu(DocumentStore& documents, UiStore& ui, QWidget* anchor)
    : QObject(anchor), documents_(documents), ui_(ui), anchor_(anchor) {
    uiSubscription_ = ui_.subscribe([this](const UiState& before, const UiState& after) {
        if (before.contextMenu != after.contextMenu) showRequest(after.contextMenu);
    });
}

ContextMenu::~ContextMenu() {
    uiSubscription_.reset();
    if (window_) window_->removeEventFilter(this);
    // The request outlives the layout only when nothing else withdrew it.
    if (menu_) {
        menu_->disconnect(this);
        delete menu_;
    }
}

QMenu* ContextMenu::menu() const { return menu_ && menu_->isVisible() ? menu_.data() : nullptr; }

void ContextMenu::setLook(const appearance::AppearanceState& look) {
    look_ = look;
    if (menu_) showRequest(shown_);
}

void ContextMenu::takeDown() {
    shown_.reset();
    if (!menu_) return;
    QMenu* menu = menu_;
    menu_ = nullptr;
    menu->disconnect(this);
    menu->hide();
    menu->deleteLater();
}

void ContextMenu::showRequest(const std::optional<ContextMenuRequest>& request) {
    takeDown();
    if (!request) return;
    const DocumentState& state = documents_.state();
    const std::vector<MenuEntry> entries = state.hasDocument() && state.templ()
                                               ? contextMenuEntries(*request, state.document(), *state.templ())
                                               : std::vector<MenuEntry>{};
    // Nothing to offer (the record is gone, no document): the request is withdrawn.
    if (entries.empty()) {
        QTimer::singleShot(0, this, [this, request] {
            if (ui_.state().contextMenu == request) ui_.closeContextMenu();
        });
        return;
    }
    // The resize of the window closes the menu; the filter is set once the window is known.
    if (QWidget* window = anchor_->window(); window != window_) {
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        window_->installEventFilter(this);
    }

    const appearance::ColorSet colors = appearance::viewColors(look_);
    auto* menu = StyledMenu::make(anchor_, look_);
    menu->setObjectName(QStringLiteral("contextMenu"));
    const ContextMenuRequest shown = *request;
    for (const MenuEntry& entry : entries) {
        if (entry.separatorBefore) menu->addSeparator();
        const QColor ink = appearance::color(colors, entry.danger ? ColorToken::DangerInk : ColorToken::TextMuted);
        QAction* action = menu->addAction(shell::views::icon(iconName(entry.icon), ink, kIconSize), qs(entry.label));
        action->setProperty("danger", entry.danger);
        const MenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, menu, command, shown] {
            if (menu != menu_.data()) return;
            // The entry's change and the menu's closing are one step.
            takeDown();
            runContextMenuEntry(command, shown, documents_, ui_);
        });
    }
    // The popup closes itself on Escape and on a press outside; the request goes then too, once
    // it is clear that no entry was chosen (a chosen entry is told after the menu hid).
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        QTimer::singleShot(0, this, [this, guard = QPointer<StyledMenu>(menu)] {
            if (!guard || guard.data() != menu_.data()) return;
            const std::optional<ContextMenuRequest> request = shown_;
            takeDown();
            if (ui_.state().contextMenu == request) ui_.closeContextMenu();
        });
    });
    menu_ = menu;
    shown_ = request;
    // While it is open the menu owns the window's keyboard: nothing beneath hears a key, and no
    // window key acts (undo could take away the place the menu names).
    shell::views::OverlayStack::of(anchor_).track(menu);
    menu->popup(anchor_->window()->mapToGlobal(QPoint(request->x, request->y)));
}

bool ContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && ui_.state().contextMenu) ui_.closeContextMenu();
    return QObject::eventFilter(watched, event);
}

}  // namespace quild::views
