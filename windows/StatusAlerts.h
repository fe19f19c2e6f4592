// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/workflow/WorkflowResult.h"

#include <QString>
#include <optional>

class Bundle;

// The title and description keys of the alert that tells the user an outcome.
struct AlertKeys {
    QString title;
    QString description;
    friend bool operator==(const AlertKeys&, const AlertKeys&) = default;
};

// The keys of a result's alert, from the one outcome table
// (printer/OutcomeMessages.h); nullopt for kDone, which needs no alert.
std::optional<AlertKeys> AlertKeysFor(const WorkflowResult& result);

// Shows the result's error alert, if it has one; true when one was shown.
// Given the printer's address, an unavailable printer says why when its
// cause tells (a name that does not resolve, a refused connection).
bool ShowOutcomeAlert(const WorkflowResult& result, const Bundle* bundle = nullptr, const QString& printer = {});
