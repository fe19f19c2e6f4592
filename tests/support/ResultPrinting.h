// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readable failure messages for the printer's result types in GoogleTest.

#include "printer/ops/PrinterProbes.h"
#include "printer/workflow/WorkflowResult.h"

#include <ostream>

inline void PrintTo(const ProbeAnswer& answer, std::ostream* out) { *out << ToString(answer).toStdString(); }

inline void PrintTo(const WorkflowResult& result, std::ostream* out) { *out << ToString(result).toStdString(); }

inline void PrintTo(WorkflowOutcome outcome, std::ostream* out) { *out << ToString(outcome); }
