// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/flows/WindowFlow.h"

// "Back Up Printer…": every stored profile into a folder the user chooses,
// with its manifest, then a summary. All or nothing: a profile that cannot be
// read back leaves the folder as it was.
class BackupFlow final : WindowFlow {
public:
    explicit BackupFlow(TesselWindow& window) : WindowFlow(window) {}

    // False when no backup was written.
    bool Run();
};
