#pragma once

#include "windows/flows/WindowFlow.h"

// Deleting the selected profile: the question, both files, the list read again.
class DeleteFlow final : WindowFlow {
public:
    explicit DeleteFlow(TesselWindow& window) : WindowFlow(window) {}

    void Run();
};
