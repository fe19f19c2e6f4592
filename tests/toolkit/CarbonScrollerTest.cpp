// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "support/FakeTickClock.h"
#include "toolkit/CarbonScroller.h"
#include "toolkit/CarbonWindow.h"

#include <QScrollBar>
#include <memory>
#include <vector>

namespace {

// Checks a scroll bar wrapper that limits how fast it steps, moves by one for arrows and page
// areas alike, and tells the window which part was used. Time comes from mClock, which the tests
// move by hand, so no test waits. Before a step that must not be held back by an earlier one, a
// test advances the clock by 100 ticks. The window is made before the scroller that wraps its
// control and goes after it.
class PagesWindow final : public CarbonWindow {
public:
    PagesWindow() : CarbonWindow(TestUiBundle(), QStringLiteral("CarbonScrollerTest"), QStringLiteral("PagesWindow")) {}
    OSStatus HandleItemHit(QWidget*, ControlID, int16_t part) override
    {
        hitParts.push_back(part);
        return kNoErr;
    }
    std::vector<int16_t> hitParts;
};

class CarbonScrollerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        mWindow = std::make_unique<PagesWindow>();
        mScroller = std::make_unique<CarbonScroller>(mWindow.get(), FourCharCode("prsc"), 0);
        ASSERT_TRUE(mScroller->IsValid());
    }
    void TearDown() override
    {
        mScroller.reset();
        mWindow.reset();
        ToolkitTest::TearDown();
    }
    QScrollBar* Bar() const { return mScroller->As<QScrollBar>(); }

    FakeTickClock mClock;
    std::unique_ptr<PagesWindow> mWindow;
    std::unique_ptr<CarbonScroller> mScroller;
};

TEST_F(CarbonScrollerTest, StepsAtMostOnceEveryNineTicks)
{
    // From 4, the first step goes through and gives 5. A second one 5 ticks later is too early and
    // is ignored; after 9 ticks it counts and gives 6, so the limit of nine includes nine itself.
    const struct {
        const char* name;
        uint32_t gap;
        int32_t expected;
    } kCases[] = {
        {"5 ticks apart: one step", 5, 5},
        {"9 ticks apart: two steps", 9, 6},
        {"10 ticks apart: two steps", 10, 6},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mScroller->SetValue(4);
        mClock.Advance(100);
        Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        mClock.Advance(c.gap);
        Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(mScroller->GetValue(), c.expected);
    }
}

TEST_F(CarbonScrollerTest, DirectionOfEachPart)
{
    const struct {
        const char* name;
        QAbstractSlider::SliderAction action;
        int16_t part;
        int32_t expected;
    } kCases[] = {
        {"up arrow lowers", QAbstractSlider::SliderSingleStepSub, kControlUpButtonPart, 3},
        {"down arrow raises", QAbstractSlider::SliderSingleStepAdd, kControlDownButtonPart, 5},
        {"page up lowers by one", QAbstractSlider::SliderPageStepSub, kControlPageUpPart, 3},
        {"page down raises by one", QAbstractSlider::SliderPageStepAdd, kControlPageDownPart, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mScroller->SetValue(4);
        // The window lives through all the cases, so the parts noted for the one before must go.
        mWindow->hitParts.clear();
        mClock.Advance(100);
        // Makes the scroll bar emit actionTriggered(), the signal that a click on that part also
        // brings about.
        Bar()->triggerAction(c.action);
        EXPECT_EQ(mScroller->GetValue(), c.expected);
        // The window learns of the step, with the part that made it.
        EXPECT_EQ(mWindow->hitParts, std::vector<int16_t> {c.part});
    }
}

TEST_F(CarbonScrollerTest, StaysWithinItsRangeAndIgnoresOtherParts)
{
    // 8 is the top of the control's range, so the down arrow must leave it there. The clock is
    // advanced before each call so that a step left out is due to the range or the part, not to
    // the time since the last step.
    mScroller->SetValue(8);
    mClock.Advance(100);
    mScroller->ArrowsAction(kControlDownButtonPart);
    EXPECT_EQ(mScroller->GetValue(), 8);
    mClock.Advance(100);
    mScroller->ArrowsAction(kControlIndicatorPart);
    EXPECT_EQ(mScroller->GetValue(), 8);
    mClock.Advance(100);
    mScroller->ArrowsAction(kControlUpButtonPart);
    EXPECT_EQ(mScroller->GetValue(), 7);
}

TEST_F(CarbonScrollerTest, ControlOutlivesASecondWrapper)
{
    mScroller->SetValue(4);
    // Another wrapper on the same control comes and goes. The first must still receive the bar's
    // steps afterwards and move by exactly one, from 4 to 5.
    auto brief = std::make_unique<CarbonScroller>(mWindow.get(), FourCharCode("prsc"), 0);
    brief.reset();
    mClock.Advance(100);
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(mScroller->GetValue(), 5);
}

} // namespace
