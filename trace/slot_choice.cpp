/*
 * Shared building blocks of the slot dialogs: a content column, a grid of slot buttons that report
 * the clicked slot, and a template lookup that tells the user when it fails.
 */
#include "trace/slot_choice.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/catalogue/catalogue.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"

namespace quild::trace {

QVBoxLayout* slotDialogColumn(QWidget* body) {
    body->setMinimumWidth(400);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(appearance::size::space2);
    return column;
}

QWidget* slotButtonGrid(const std::vector<SlotChoice>& choices, int columns, const char* icon,
                        const std::function<void(SlotKey)>& pick, std::vector<QPushButton*>& buttons,
                        QWidget* parent) {
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(appearance::size::space2);
    layout->setVerticalSpacing(appearance::size::space2);
    // The icons are tinted once, with the muted text color of the colors active when the grid is
    // built.
    const QColor ink = appearance::color(appearance::activeColors(), appearance::ColorToken::TextMuted);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto* button = new QPushButton(choices[i].text, grid);
        button->setIcon(shell::views::icon(icon, ink, 16));
        button->setAccessibleName(choices[i].text);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const SlotKey slot = choices[i].slot;
        // The slot and `pick` are copied into each handler, so the caller's vector and function
        // need not outlive the grid.
        QObject::connect(button, &QPushButton::clicked, grid, [pick, slot] { pick(slot); });
        // Buttons fill row by row. Example: with 2 columns, i = 3 lands in row 1, column 1.
        layout->addWidget(button, int(i) / columns, int(i) % columns);
        buttons.push_back(button);
    }
    // Equal columns, so that a single button keeps the width of one.
    for (int c = 0; c < columns; ++c) layout->setColumnStretch(c, 1);
    return grid;
}

const json::Value* slotTemplateOrTell(SlotKey slot, shell::NativeOps& native) {
    const std::string_view id = slotDefaultTemplate(slot);
    const json::Value* templ = findTemplate(id);
    // The message names the missing id. A null answer is left for the caller to handle.
    if (!templ) native.showMessage(shell::MessageKind::Error, "テンプレートが見つかりません: " + std::string(id));
    return templ;
}

}  // namespace quild::trace
