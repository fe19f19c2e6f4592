// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Where a printer enumeration taken a step at a time stands.
struct PrinterSearchState {
    // Printers found so far, or the negative status that ended the search.
    int32_t count = 0;
    bool done = true;
    // While not done: readable when more answers may have come (-1: none to
    // watch), and the longest to wait before asking again.
    int descriptor = -1;
    int waitMilliseconds = 0;
};
