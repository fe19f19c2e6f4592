// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/flows/WindowFlow.h"

class ColorProfile;

// "Export Profile…": the selected profile read back from the printer into an
// .icc file the user names. Only bytes that are the stored profile, checked,
// ever reach the file.
class ExportFlow final : WindowFlow {
public:
    explicit ExportFlow(TesselWindow& window) : WindowFlow(window) {}

    // False when nothing was written (cancelled, or after the alert that
    // says why).
    bool Run();

    // The name the save dialog proposes: the catalogue's file name reduced to
    // a plain name (it comes from the printer and must not lead the dialog
    // into another folder), else "rgb-5.icc".
    static QString SuggestedName(const ColorProfile& record);
};
