/*
 * Builds the head row shared by the trace views: a segmented strip of checkable tabs, a hint label
 * and a close button. The tabs sit in an exclusive button group whose ids are the tab indices, so
 * a click reports its index to onTab, and the close button calls onClose. The close button gets
 * its icon only in setLook, from the view colours, and until then it shows only its text.
 * untitledIfEmpty gives rows a label for records that have none.
 */
#include "trace/trace_view_parts.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "views/view_support.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// The close icon's size, used both for the button's icon box and for drawing the icon in setLook,
// so that the two match.
constexpr int kCloseIcon = 14;


}  // namespace

ViewHead::ViewHead(const QString& tabListName, const QStringList& tabs, std::function<void(int)> onTab,
                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("traceHead"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(size::space4, size::space2, size::space4, size::space2);
    row->setSpacing(size::space3);

    auto* strip = new QFrame(this);
    strip->setProperty("segmented", true);
    strip->setAccessibleName(tabListName);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(2, 2, 2, 2);
    stripRow->setSpacing(2);
    // Exclusive, so checking one tab unchecks the others. Each button's id is its position in
    // tabs, which is the index onTab receives.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < tabs.size(); ++i) {
        auto* tab = new QPushButton(tabs[i], strip);
        tab->setCheckable(true);
        tab->setAutoDefault(false);
        tab->setMinimumHeight(26);
        views::asViewButton(tab);
        group->addButton(tab, i);
        stripRow->addWidget(tab);
        tabs_.push_back(tab);
    }
    // idClicked fires only on a user's click, so setCurrentTab, which only checks a button, never
    // calls onTab.
    QObject::connect(group, &QButtonGroup::idClicked, this, [onTab](int id) { onTab(id); });
    row->addWidget(strip);

    hint_ = views::plainLabel(QString(), "traceHint", this);
    hint_->setMinimumWidth(0);
    hint_->setWordWrap(true);
    // The stretch lets the hint take the spare width and pushes the close button to the right end.
    // A minimum width of 0 with word wrap makes a long hint wrap instead of widening the row.
    row->addWidget(hint_, 1);

    close_ = new QPushButton(QStringLiteral(" 閉じる"), this);
    close_->setToolTip(QStringLiteral("閉じる"));
    close_->setAccessibleName(QStringLiteral("閉じる"));
    close_->setAutoDefault(false);
    close_->setIconSize(QSize(kCloseIcon, kCloseIcon));
    views::asViewButton(close_);
    QObject::connect(close_, &QPushButton::clicked, this, [onClose] { onClose(); });
    row->addWidget(close_);
    // The first tab starts checked; with no tabs, setCurrentTab ignores the index.
    setCurrentTab(0);
}

void ViewHead::setCurrentTab(int index) {
    // An index outside the tabs is ignored. Checking a tab unchecks the others through the
    // exclusive group.
    if (index >= 0 && index < static_cast<int>(tabs_.size())) tabs_[static_cast<std::size_t>(index)]->setChecked(true);
}

void ViewHead::setHint(const QString& hint) { hint_->setText(hint); }

void ViewHead::setLook(const appearance::AppearanceState& look) {
    const appearance::ColorSet colors = appearance::viewColors(look);
    close_->setIcon(shell::views::icon("x", appearance::color(colors, ColorToken::TextMuted), kCloseIcon));
}

QString untitledIfEmpty(const std::string& label) {
    return label.empty() ? QStringLiteral("（無題）") : qs(label);
}

}  // namespace quild::trace
