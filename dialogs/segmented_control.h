#pragma once
// A sunken strip of 28 px buttons of which one shows the value in force: highlighted, checked and
// announced as pressed. A press reports the button; the owner decides what is in force.
#include <QFrame>
#include <QStringList>

class QButtonGroup;
class QPushButton;

namespace quild::dialogs {

class SegmentedControl : public QFrame {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int count() const;
    QPushButton* button(int index) const;
    // The highlighted button; -1 for none.
    int current() const;
    void setCurrent(int index);

signals:
    void picked(int index);

private:
    QButtonGroup* group_;
};

}  // namespace quild::dialogs
