/*
 * Lays out one checkable push button per label in an exclusive QButtonGroup whose ids are the
 * label indices. A click emits picked with that index, and the owner then calls setCurrent() with
 * whatever it holds in force. setCurrent() checks the button at that index, and an index without a
 * button clears every check, so current() reports -1.
 */
#include "dialogs/segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "appearance/design_tokens.h"

namespace quild::dialogs {

namespace {
constexpr int kButtonHeight = 28;
constexpr int kInset = 2;
}  // namespace

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QFrame(parent), group_(new QButtonGroup(this)) {
    // A dynamic property that style sheets can select on.
    setProperty("segmented", true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(kInset);
    group_->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        // Checkable, so assistive technology hears "pressed" for the value in force.
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFixedHeight(kButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        group_->addButton(button, i);
        row->addWidget(button);
    }
    // idClicked carries the id given in addButton, which is the label's index.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::picked);
}

int SegmentedControl::count() const { return int(group_->buttons().size()); }

QPushButton* SegmentedControl::button(int index) const {
    return static_cast<QPushButton*>(group_->button(index));
}

int SegmentedControl::current() const { return group_->checkedId(); }

void SegmentedControl::setCurrent(int index) {
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked, so exclusivity is lifted while all buttons are
    // unchecked, for example for index -1.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
    group_->setExclusive(true);
}

}  // namespace quild::dialogs
