// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonBaseWindow.h"

// Gives the base window its destructor, defaulted and out of line.
CarbonBaseWindow::~CarbonBaseWindow() = default;
