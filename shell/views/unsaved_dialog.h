#pragma once
// The unsaved-changes question, drawn in the window over everything else while the decision is
// open: "保存しない" at the left; "キャンセル", "名前を付けて保存" and "保存" at the right. Escape and a
// press on the overlay answer "cancel". It looks like the dialog frame but is 520 px wide.
#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/store/observable.h"
#include "shell/unsaved_decision.h"

class QGraphicsBlurEffect;
class QPushButton;
class QVariantAnimation;

namespace quild::shell::views {

class UnsavedChangesDialog : public QWidget {
public:
    UnsavedChangesDialog(QWidget* host, UnsavedDecision& decision);
    ~UnsavedChangesDialog() override;

    QWidget* box() const { return box_; }
    QPushButton* button(UnsavedChoice choice) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void close();
    void relayout();
    void setReveal(qreal reveal);
    void blurBeneath(bool on);

    QWidget* host_;
    UnsavedDecision& decision_;
    QWidget* box_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* leftGroup_ = nullptr;
    QWidget* rightGroup_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveAs_ = nullptr;
    QPushButton* save_ = nullptr;
    QVariantAnimation* appear_ = nullptr;
    qreal reveal_ = 1.0;
    int boxTop_ = 0;
    bool listening_ = false;
    std::vector<QPointer<QGraphicsBlurEffect>> blurs_;
    QPointer<QWidget> focusBefore_;
    Subscription subscription_;
};

}  // namespace quild::shell::views
