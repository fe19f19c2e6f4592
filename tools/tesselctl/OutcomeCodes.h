#pragma once

#include "printer/workflow/ProfileWorkflow.h"

#include <QString>

// The stable English code of a workflow outcome, for JSON.
QString OutcomeCode(WorkflowOutcome outcome);
