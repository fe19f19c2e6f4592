// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/flows/WindowFlow.h"

// "Edit Comment…": the comment dialog for the selected profile; OK rewrites
// its info file on the printer, then the list is read again.
class CommentFlow final : WindowFlow {
public:
    explicit CommentFlow(TesselWindow& window) : WindowFlow(window) {}

    // Nothing without a connection or a selection.
    void Run();
};
