#pragma once

#include "printer/workflow/ProfileWorkflow.h"

#include <QString>
#include <optional>

class Bundle;

// The title and description keys of the alert that tells the user an outcome.
struct AlertKeys {
    QString title;
    QString description;
    friend bool operator==(const AlertKeys&, const AlertKeys&) = default;
};

// The one place where the windows turn what a printer flow came to into what
// the user reads; nullopt for kDone, which needs no alert.
std::optional<AlertKeys> AlertKeysFor(WorkflowOutcome outcome);

// Shows the outcome's error alert, if it has one; true when one was shown.
bool ShowOutcomeAlert(WorkflowOutcome outcome, const Bundle* bundle = nullptr);
