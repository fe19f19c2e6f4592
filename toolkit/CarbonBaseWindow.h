// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonWindow.h"

// The base of the application's document windows (the main window, the
// progress window).
class CarbonBaseWindow : public CarbonWindow {
public:
    using CarbonWindow::CarbonWindow;
    ~CarbonBaseWindow() override;
};
