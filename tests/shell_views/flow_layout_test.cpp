// The flow layout: lines broken where the width runs out, centred or leading, the trailing group at
// the right end of the last line, hidden widgets taking no room, and a height that fits the lines.
#include "shell/views/flow_layout.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

using quild::shell::views::FlowLayout;

namespace {

// A widget of a fixed preferred size.
class Box : public QWidget {
public:
    Box(int w, int h, QWidget* parent) : QWidget(parent), hint_(w, h) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

struct FlowCase {
    const char* name;
    FlowLayout::Lines lines;
    int width;
    std::vector<int> widths;  // of the boxes, all 20 high
    int trailingFrom;         // -1: no trailing group
    std::vector<int> hidden;  // indexes of boxes not shown
    std::vector<QPoint> expected;  // the top left of each shown box
    int height;
};

class FlowLayoutPlaces : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowLayoutPlaces, PutsEachBoxWhereItsLineTakesIt) {
    const FlowCase& c = GetParam();
    QWidget host;
    auto* flow = new FlowLayout(&host, 10, c.lines);
    flow->setContentsMargins(5, 3, 5, 4);
    std::vector<Box*> boxes;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
        if (int(i) == c.trailingFrom) flow->startTrailingGroup();
        boxes.push_back(new Box(c.widths[i], 20, &host));
        flow->addWidget(boxes.back());
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setVisible(std::find(c.hidden.begin(), c.hidden.end(), int(i)) == c.hidden.end());
    EXPECT_EQ(flow->heightForWidth(c.width), c.height);
    flow->setGeometry(QRect(0, 0, c.width, c.height));
    std::vector<QPoint> placed;
    for (Box* b : boxes)
        if (!b->isHidden()) placed.push_back(b->geometry().topLeft());
    EXPECT_EQ(placed, c.expected);
}

using L = FlowLayout::Lines;
// Inner width is the width less 10 (margins 5 and 5); lines are 20 high, 10 apart, from y = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowLayoutPlaces,
    ::testing::Values(
        FlowCase{"CentredOneLine", L::Centred, 110, {30, 40}, -1, {}, {{15, 3}, {55, 3}}, 27},
        FlowCase{"CentredWraps", L::Centred, 90, {30, 40, 20}, -1, {}, {{5, 3}, {45, 3}, {35, 33}}, 57},
        FlowCase{"LeadingWrapsAtTheLeft", L::Leading, 90, {30, 40, 20}, -1, {}, {{5, 3}, {45, 3}, {5, 33}}, 57},
        FlowCase{"TrailingAtTheRightEnd", L::Leading, 200, {40, 30, 20}, 2, {}, {{5, 3}, {55, 3}, {175, 3}}, 27},
        FlowCase{"TrailingGroupWrapsWhole", L::Leading, 120, {40, 30, 20, 20}, 2, {},
                 {{5, 3}, {55, 3}, {65, 33}, {95, 33}}, 57},
        FlowCase{"OneBoxWiderThanTheRow", L::Leading, 50, {80, 20}, -1, {}, {{5, 3}, {5, 33}}, 57},
        FlowCase{"HiddenBoxesTakeNoRoom", L::Leading, 110, {40, 500, 40}, -1, {1}, {{5, 3}, {55, 3}}, 27},
        FlowCase{"NothingShownIsNoHeight", L::Centred, 110, {40}, -1, {0}, {}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlowLayout, MinimumIsTheWidestBoxWithTheLinesItNeedsThere) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 10, FlowLayout::Lines::Leading);
    flow->setContentsMargins(5, 3, 5, 4);
    for (int w : {30, 60, 20}) flow->addWidget(new Box(w, 20, &host));
    // At 70 wide (60 + margins) the three boxes stand on two lines: 60 alone does not fit 30 next.
    EXPECT_EQ(flow->minimumSize(), QSize(70, 3 + 20 + 10 + 20 + 10 + 20 + 4));
    EXPECT_EQ(flow->sizeHint(), QSize(5 + 30 + 10 + 60 + 10 + 20 + 5, 27));
}

}  // namespace
