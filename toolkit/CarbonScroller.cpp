// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonScroller.h"

#include "base/TickClock.h"

#include <QAbstractSlider>

CarbonScroller::CarbonScroller(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonControl(window, signature, number)
{
    if (auto* slider = As<QAbstractSlider>()) {
        mActions = QObject::connect(slider, &QAbstractSlider::actionTriggered, slider,
                                    [this](int action) { SliderAction(action); });
    }
}

CarbonScroller::~CarbonScroller()
{
    // The control may outlive this wrapper.
    QObject::disconnect(mActions);
}

void CarbonScroller::SetValue(int32_t value)
{
    if (value != GetValue())
        CarbonControl::SetValue(value);
}

void CarbonScroller::SliderAction(int action)
{
    int16_t part;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: part = kControlUpButtonPart; break;
    case QAbstractSlider::SliderSingleStepAdd: part = kControlDownButtonPart; break;
    case QAbstractSlider::SliderPageStepSub: part = kControlPageUpPart; break;
    case QAbstractSlider::SliderPageStepAdd: part = kControlPageDownPart; break;
    default: return; // thumb drags and jumps move as the control says
    }
    // The slider has already moved its position by its own step and takes
    // that position as its value once this returns; put it back, and let
    // ArrowsAction decide where it goes.
    auto* slider = As<QAbstractSlider>();
    slider->setSliderPosition(slider->value());
    mInSliderAction = true;
    ArrowsAction(part);
    mInSliderAction = false;
}

void CarbonScroller::ArrowsAction(int16_t part)
{
    const uint32_t now = TickCount();
    if (now - mLastStep < kScrollerStepTicks)
        return;
    mLastStep = now;

    int32_t value = GetValue();
    if (part == kControlUpButtonPart || part == kControlPageUpPart)
        --value;
    else if (part == kControlDownButtonPart || part == kControlPageDownPart)
        ++value;
    else
        return;

    auto* slider = As<QAbstractSlider>();
    if (mInSliderAction && slider) {
        // The slider then sets the value itself, so the window hears of the
        // step as a hit of this part.
        slider->setSliderPosition(value);
    } else {
        SetValue(value);
    }
}
