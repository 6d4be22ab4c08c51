/*
 * Drives a ModalFrame laid over a shown host window and checks it through its signals, geometry,
 * focus, accessibility and the blur it puts on the content beneath. The fixture builds an 1100×720
 * window whose content widget holds a line edit. open() fills the frame's body with a line edit
 * and a text area, counts closeRequested and submitRequested, shows the frame and sets its reveal
 * to 1. Parameterised suites cover the keys heard across the window and the box size for several
 * window sizes. The other tests cover mouse presses, footer buttons, scrolling, resizing, the
 * pop-in animation and the blur.
 */
#include "dialogs/modal_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "appearance/design_tokens.h"

using namespace quild::dialogs;

namespace {

// A window whose content is one widget with a text box of its own, like the editor's root view.
class ModalFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1100, 720);
        auto* layout = new QVBoxLayout(window.get());
        content = new QWidget(window.get());
        beneath = new QLineEdit(content);
        layout->addWidget(content);
        // The window is shown before any frame opens, so geometry, focus and key delivery behave
        // as they do on screen.
        window->show();
    }

    // Each call builds a new frame on the window and overwrites frame, line and area. A bodyHeight
    // above zero adds a filler of that fixed height so the body can outgrow the box.
    ModalFrame* open(bool hasSubmit, bool wide = false, int bodyHeight = 0) {
        ModalFrameOptions options;
        options.title = QStringLiteral("グループ編集");
        options.hasSubmit = hasSubmit;
        options.wide = wide;
        frame = new ModalFrame(window.get(), options);
        auto* column = new QVBoxLayout(frame->body());
        column->setContentsMargins(0, 0, 0, 0);
        line = new QLineEdit(frame->body());
        area = new QPlainTextEdit(frame->body());
        column->addWidget(line);
        column->addWidget(area);
        if (bodyHeight > 0) {
            auto* tall = new QWidget(frame->body());
            tall->setFixedHeight(bodyHeight);
            column->addWidget(tall);
        }
        // The counts are never reset by open(), so they accumulate for the whole test and a test
        // that reopens checks running totals.
        QObject::connect(frame, &ModalFrame::closeRequested, [this] { ++closes; });
        QObject::connect(frame, &ModalFrame::submitRequested, [this] { ++submits; });
        frame->show();
        frame->setReveal(1.0);  // where the box comes to rest
        return frame;
    }

    void resizeWindow(int width, int height) {
        window->resize(width, height);
        // Pending events are processed so the resize reaches the frame before a test reads its
        // geometry.
        QApplication::processEvents();
    }

    // Only the window is owned here. Every other widget has a Qt parent and is destroyed with the
    // window unless a test deletes the frame first.
    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
    QLineEdit* beneath = nullptr;
    ModalFrame* frame = nullptr;
    QLineEdit* line = nullptr;
    QPlainTextEdit* area = nullptr;
    int closes = 0;
    int submits = 0;
};

enum class Target { Line, Area, Box, Beneath, CloseButton, SubmitButton, BodyButton };

struct KeyCase {
    const char* name;
    bool hasSubmit;
    Target target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int closes;
    int submits;
};

class ModalFrameKeys : public ModalFrameTest, public ::testing::WithParamInterface<KeyCase> {};

// Focus goes to one widget and a single key click is sent to it. The two counts then show whether
// the frame closed, submitted or left the key alone.
TEST_P(ModalFrameKeys, WindowWideKeyHandler) {
    const KeyCase& c = GetParam();
    open(c.hasSubmit);
    // A button of the dialog's own content, like a choice of the add-document dialog.
    auto* bodyButton = new QPushButton(QStringLiteral("選択"), frame->body());
    frame->body()->layout()->addWidget(bodyButton);
    bodyButton->show();
    // A click of this body button is counted in submits, so a case expecting one submit may get it
    // from this button rather than from submitRequested.
    QObject::connect(bodyButton, &QPushButton::clicked, [this] { ++submits; });
    // Each Target maps to one widget. Beneath is the fallback branch and reaches the line edit
    // under the overlay.
    QWidget* target = c.target == Target::Line           ? static_cast<QWidget*>(line)
                      : c.target == Target::Area         ? static_cast<QWidget*>(area)
                      : c.target == Target::Box          ? frame->box()
                      : c.target == Target::CloseButton  ? static_cast<QWidget*>(frame->closeButton())
                      : c.target == Target::SubmitButton ? static_cast<QWidget*>(frame->submitButton())
                      : c.target == Target::BodyButton   ? static_cast<QWidget*>(bodyButton)
                                                         : static_cast<QWidget*>(beneath);
    target->setFocus();
    QTest::keyClick(target, c.key, c.modifiers);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(submits, c.submits);
}

// Each row gives name, hasSubmit, target, key, modifiers, expected closes and expected submits.
// Escape closes from anywhere, even from the view beneath. Return with Ctrl or Meta submits only
// when a submit button exists. Plain and Shift Return do nothing. Return, Space or keypad Enter on
// a focused button acts as its click, while Shift Return on it does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModalFrameKeys,
    ::testing::Values(
        KeyCase{"EscapeInLineEdit", false, Target::Line, Qt::Key_Escape, Qt::NoModifier, 1, 0},
        KeyCase{"EscapeInTextAreaWithSubmit", true, Target::Area, Qt::Key_Escape, Qt::NoModifier, 1, 0},
        KeyCase{"EscapeOnTheBox", false, Target::Box, Qt::Key_Escape, Qt::NoModifier, 1, 0},
        KeyCase{"EscapeReachingTheViewBeneath", false, Target::Beneath, Qt::Key_Escape, Qt::NoModifier, 1, 0},
        KeyCase{"CtrlEnterInTextArea", true, Target::Area, Qt::Key_Return, Qt::ControlModifier, 0, 1},
        KeyCase{"CtrlKeypadEnterInLineEdit", true, Target::Line, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 0, 1},
        KeyCase{"MetaEnterOnTheBox", true, Target::Box, Qt::Key_Return, Qt::MetaModifier, 0, 1},
        KeyCase{"CtrlEnterWithoutSubmit", false, Target::Area, Qt::Key_Return, Qt::ControlModifier, 0, 0},
        KeyCase{"PlainEnterInLineEdit", true, Target::Line, Qt::Key_Return, Qt::NoModifier, 0, 0},
        KeyCase{"PlainEnterInTextArea", true, Target::Area, Qt::Key_Return, Qt::NoModifier, 0, 0},
        KeyCase{"ShiftEnterInTextArea", true, Target::Area, Qt::Key_Return, Qt::ShiftModifier, 0, 0},
        // A focused button takes Return as it takes Space.
        KeyCase{"ReturnOnTheCloseButton", true, Target::CloseButton, Qt::Key_Return, Qt::NoModifier, 1, 0},
        KeyCase{"SpaceOnTheCloseButton", true, Target::CloseButton, Qt::Key_Space, Qt::NoModifier, 1, 0},
        KeyCase{"KeypadEnterOnTheSubmitButton", true, Target::SubmitButton, Qt::Key_Enter, Qt::KeypadModifier, 0, 1},
        KeyCase{"ReturnOnAButtonOfTheBody", false, Target::BodyButton, Qt::Key_Return, Qt::NoModifier, 0, 1},
        KeyCase{"ShiftReturnOnTheCloseButton", false, Target::CloseButton, Qt::Key_Return, Qt::ShiftModifier, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain Return must reach the text area as a newline, so the typed text becomes a, newline, b,
// with no submit.
TEST_F(ModalFrameTest, PlainEnterIsLeftToTheMultiLineBox) {
    open(true);
    QTest::keyClicks(area, QStringLiteral("a"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("b"));
    EXPECT_EQ(area->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(submits, 0);
}

// Once the frame is hidden, Escape and Ctrl+Return on the view beneath must change neither count.
TEST_F(ModalFrameTest, KeysAreNoLongerHeardOnceHidden) {
    open(true);
    frame->hide();
    QTest::keyClick(beneath, Qt::Key_Escape);
    QTest::keyClick(beneath, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(submits, 0);
}

TEST_F(ModalFrameTest, PressOnTheOverlayClosesPressInsideDoesNot) {
    open(false);
    // The box rectangle is in the frame's coordinates, and the overlay presses below use the same
    // space.
    const QRect box = frame->box()->geometry();

    QTest::mousePress(line, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(closes, 0) << "a press on a control in the box";

    QWidget* title = frame->box()->findChild<QLabel*>(QStringLiteral("modalTitle"));
    ASSERT_NE(title, nullptr);
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(closes, 0) << "a press on a label propagates to the box, not the overlay";

    // A drag that starts inside and ends outside the box.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
    // This point lies 40 px left of and below the box. It is mapped from frame to area coordinates
    // because the move and release go to the area that took the press.
    const QPoint outside = area->mapFrom(frame, QPoint(box.left() - 40, box.bottom() + 40));
    QTest::mouseMove(area, outside);
    QTest::mouseRelease(area, Qt::LeftButton, {}, outside);
    EXPECT_EQ(closes, 0) << "a drag out of the box";

    // A left press 10 px left of the box lands on the overlay and closes. A right press near the
    // overlay's bottom-left corner closes too.
    QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(box.left() - 10, box.top() + 10));
    EXPECT_EQ(closes, 1) << "a press on the overlay";
    QTest::mousePress(frame, Qt::RightButton, {}, QPoint(5, frame->height() - 5));
    EXPECT_EQ(closes, 2);
}

TEST_F(ModalFrameTest, FooterButtons) {
    open(false);
    EXPECT_EQ(frame->closeButton()->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(frame->closeButton()->property("variant").toString(), QStringLiteral("plain"));
    EXPECT_EQ(frame->submitButton(), nullptr);
    QTest::mouseClick(frame->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    // The first frame is deleted so the second one, with its own labels and a submit button, is
    // alone on the window. Only submitRequested is counted for it.
    delete frame;

    ModalFrameOptions options;
    options.title = QStringLiteral("t");
    options.hasSubmit = true;
    options.submitLabel = QStringLiteral("保存");
    options.closeLabel = QStringLiteral("閉じる");
    frame = new ModalFrame(window.get(), options);
    QObject::connect(frame, &ModalFrame::submitRequested, [this] { ++submits; });
    frame->show();
    ASSERT_NE(frame->submitButton(), nullptr);
    EXPECT_EQ(frame->submitButton()->text(), QStringLiteral("保存"));
    EXPECT_EQ(frame->submitButton()->property("variant").toString(), QStringLiteral("accent"));
    EXPECT_EQ(frame->closeButton()->text(), QStringLiteral("閉じる"));
    // The close button stands left of the submit button, both at the right end.
    EXPECT_LT(frame->closeButton()->x(), frame->submitButton()->x());
    QTest::mouseClick(frame->submitButton(), Qt::LeftButton);
    EXPECT_EQ(submits, 1);
}

// Holds the window width and height, whether the wide box is asked for, and the expected box
// width.
struct GeometryCase {
    int width, height;
    bool wide;
    int boxWidth;
};

class ModalFrameGeometry : public ModalFrameTest, public ::testing::WithParamInterface<GeometryCase> {};

// For each case the frame covers the whole window and the box is centred horizontally. Its top
// sits at 9 % of the window height, rounded, and its height stays within 82 %.
TEST_P(ModalFrameGeometry, CentredNinePercentDownAndNoWiderThanTheWindowAllows) {
    const GeometryCase& c = GetParam();
    resizeWindow(c.width, c.height);
    open(false, c.wide);
    const QRect box = frame->box()->geometry();
    EXPECT_EQ(frame->geometry(), window->rect());
    EXPECT_EQ(box.width(), c.boxWidth);
    EXPECT_EQ(box.left(), (c.width - c.boxWidth) / 2);
    EXPECT_EQ(box.top(), int(std::lround(c.height * 0.09)));
    EXPECT_LE(box.height(), int(c.height * 0.82));
}

// At 1100×720 the box is 460 wide, or 680 when wide, so left = (1100 − 460) / 2 = 320 and top =
// lround(64.8) = 65. The smaller windows give boxes 441 and 644 wide, with tops lround(54.0) = 54
// and lround(43.2) = 43.
INSTANTIATE_TEST_SUITE_P(Cases, ModalFrameGeometry,
                         ::testing::Values(GeometryCase{1100, 720, false, 460}, GeometryCase{1100, 720, true, 680},
                                           GeometryCase{480, 600, false, 441}, GeometryCase{700, 480, true, 644}));

// A 2000 px filler makes the body taller than the window allows. The scroll area stays between 720
// / 3 = 240 and int(720 × 0.64) = 460 px high, the box stays within int(720 × 0.82) = 590, and the
// body scrolls.
TEST_F(ModalFrameTest, TallBodyScrollsWithinTheWindow) {
    open(true, false, 2000);
    auto* scroll = frame->box()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->height(), int(720 * 0.64));
    EXPECT_GT(scroll->height(), 720 / 3);
    EXPECT_LE(frame->box()->height(), int(720 * 0.82));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(ModalFrameTest, ShortBodyTakesItsOwnHeight) {
    open(true);
    auto* scroll = frame->box()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Two short fields leave the scroll area below the 460 px cap.
    EXPECT_LT(scroll->height(), int(720 * 0.64));
    QApplication::processEvents();  // the scroll area lays out its page
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

// After a resize to 800×500 the box is recentred at x = (800 − 460) / 2 = 170 and y = lround(500 ×
// 0.09) = 45.
TEST_F(ModalFrameTest, FollowsTheHostWhenItIsResized) {
    open(false);
    resizeWindow(800, 500);
    EXPECT_EQ(frame->geometry(), window->rect());
    EXPECT_EQ(frame->box()->x(), (800 - 460) / 2);
    EXPECT_EQ(frame->box()->y(), 45);
}

TEST_F(ModalFrameTest, PopsInFromEightPixelsAboveWithTheSharedEasing) {
    open(false);
    // Hiding and showing again restarts the reveal at 0. There the box sits 8 px above its resting
    // top of 65, at 57.
    frame->hide();
    frame->show();
    EXPECT_DOUBLE_EQ(frame->reveal(), 0.0);
    EXPECT_EQ(frame->box()->y(), 65 - 8);

    auto* animation = frame->findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 150);
    // cubic-bezier(0.2, 0.65, 0.2, 1) at x = 0.5, solved for the curve parameter.
    auto bezier = [](double p1, double p2, double t) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; };
    // Sixty halvings find the curve parameter t whose x, from control points 0.2 and 0.2, equals
    // 0.5. The expected eased value is the y at that t, from control points 0.65 and 1.0.
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(0.2, 0.2, mid) < 0.5 ? lo : hi) = mid;
    }
    EXPECT_NEAR(animation->easingCurve().valueForProgress(0.5), bezier(0.65, 1.0, lo), 0.01);

    frame->setReveal(1.0);
    EXPECT_EQ(frame->box()->y(), 65);
}

TEST_F(ModalFrameTest, TheBoxIsAModalDialogNamedByItsTitleAndTakesTheFocus) {
    beneath->setFocus();
    open(false);
    // Opening moves the focus from the line edit beneath to the box itself.
    EXPECT_EQ(window->focusWidget(), frame->box());
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(frame->box());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("グループ編集"));
    EXPECT_TRUE(dialog->state().modal);
}

// The blur sits on the content widget only. It is removed on hide, put back on show, and removed
// again when the frame is deleted.
TEST_F(ModalFrameTest, BlursTheContentBeneathOnlyWhileShown) {
    open(false);
    EXPECT_NE(qobject_cast<QGraphicsBlurEffect*>(content->graphicsEffect()), nullptr);
    EXPECT_EQ(frame->graphicsEffect(), nullptr) << "the frame itself stays sharp";
    frame->hide();
    EXPECT_EQ(content->graphicsEffect(), nullptr);
    frame->show();
    EXPECT_NE(content->graphicsEffect(), nullptr);
    delete frame;
    EXPECT_EQ(content->graphicsEffect(), nullptr);
}

}  // namespace
