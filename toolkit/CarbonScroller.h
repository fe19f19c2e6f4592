// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"

#include <QMetaObject>
#include <cstdint>

// Minimum time between two steps of a scroller, in ticks.
constexpr uint32_t kScrollerStepTicks = 9;

// A scroll bar or slider whose arrows and page areas step its value by one,
// at most once every 9 ticks however fast the user's press repeats. The up
// arrow and page-up lower the value; down and page-down raise it. Dragging
// the thumb is left to the control.
class CarbonScroller : public CarbonControl {
public:
    CarbonScroller(CarbonWindow* window, uint32_t signature, int32_t number);
    // The control's steps reach this object alone, so it is not copied.
    CarbonScroller(const CarbonScroller&) = delete;
    CarbonScroller& operator=(const CarbonScroller&) = delete;
    ~CarbonScroller() override;

    // Changes the value only when it differs.
    void SetValue(int32_t value) override;
    // One step for part (the arrow and page parts of a control hit), if the
    // last step is at least 9 ticks old.
    virtual void ArrowsAction(int16_t part);

private:
    void SliderAction(int action);

    uint32_t mLastStep = 0;
    bool mInSliderAction = false;
    QMetaObject::Connection mActions;
};
