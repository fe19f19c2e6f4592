// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/flows/WindowFlow.h"

// "Restore…": every profile of a backup folder onto this printer under its
// kind, number and comment; a number the printer uses is skipped. The list
// is read again, then a summary says what was restored, skipped and failed.
class RestoreFlow final : WindowFlow {
public:
    explicit RestoreFlow(TesselWindow& window) : WindowFlow(window) {}

    // False when nothing was restored.
    bool Run();
};
