// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonRadioButtons.h"

// Numbers the added controls by position from 1; reading stops at the first non-zero one, while
// writing visits every member so the rest are cleared.
CarbonRadioButtons::~CarbonRadioButtons() = default;

void CarbonRadioButtons::AddControl(const CarbonControl& control) { mButtons.push_back(control); }

int32_t CarbonRadioButtons::GetValue()
{
    for (size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i].GetValue() != 0)
            return static_cast<int32_t>(i + 1);
    }
    // With three members and none set, this gives 4.
    return static_cast<int32_t>(mButtons.size() + 1);
}

void CarbonRadioButtons::SetValue(ControlID id)
{
    for (CarbonControl& button : mButtons)
        button.SetValue(button == id ? 1 : 0);
}

void CarbonRadioButtons::SetValue(uint32_t number)
{
    for (size_t i = 0; i < mButtons.size(); ++i)
        mButtons[i].SetValue(i + 1 == number ? 1 : 0);
}
