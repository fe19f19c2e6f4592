// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/workflow/WorkflowResult.h"

#include <QString>

// The stable English code of a workflow outcome, for JSON, from the outcome
// table.
QString OutcomeCode(WorkflowOutcome outcome);
