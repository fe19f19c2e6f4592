// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"

#include <vector>

// A group of controls that make one choice, as radio buttons do.
class CarbonRadioButtons {
public:
    CarbonRadioButtons() = default;
    virtual ~CarbonRadioButtons();

    void AddControl(const CarbonControl& control);
    // The 1-based position of the first member that is set; count + 1 when none.
    int32_t GetValue();
    // Sets every member with that ID, clears the others.
    void SetValue(ControlID id);
    // Sets the member at 1-based position number; a number outside 1..count clears all.
    void SetValue(uint32_t number);
    const std::vector<CarbonControl>& GetButtons() const { return mButtons; }

private:
    std::vector<CarbonControl> mButtons;
};
