// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/flows/WindowFlow.h"

// "Sync with Folder…": the printer made to hold what a folder says. The
// folder is checked, the plan shown (nothing changed yet), then carried out
// with progress; profiles it replaces or deletes go to a keep folder first,
// and a summary says what was changed, kept and not done.
class SyncFlow final : WindowFlow {
public:
    explicit SyncFlow(TesselWindow& window) : WindowFlow(window) {}

    // False when nothing was changed.
    bool Run();
};
