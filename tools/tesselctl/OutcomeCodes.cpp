// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutcomeCodes.h"

#include "printer/workflow/OutcomeMessages.h"

// Looks the outcome up in the workflow's message table and widens the Latin-1 code found there.
QString OutcomeCode(WorkflowOutcome outcome) { return QString::fromLatin1(MessageFor(outcome).code); }
