// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/flows/WindowFlow.h"

class ColorProfile;

// Deleting the selected profile: the question that names it, both files, the
// list read again. Nothing is asked without a selection.
class DeleteFlow final : WindowFlow {
public:
    explicit DeleteFlow(TesselWindow& window) : WindowFlow(window) {}

    void Run();

private:
    // "Delete RGB source 3, sRGB.icc?"
    QString Question(const ColorProfile& record) const;
};
