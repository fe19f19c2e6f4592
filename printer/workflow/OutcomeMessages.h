// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/workflow/WorkflowResult.h"

#include <cstdint>
#include <span>

// What a message about an outcome is about, so that a front end can name it.
enum class MessageSubject : uint8_t {
    kNothing,
    kFile, // the local file handed over
    kProfile, // the stored profile, by kind and number
    kPrinter, // the printer chosen
};

// The icon an alert of the message carries.
enum class MessageAlert : uint8_t {
    kNone, // no alert: nothing went wrong
    kStop,
    kCaution,
};

// How every front end tells its user what a printer flow came to. code is
// stable English for scripts (tesselctl's JSON) and never translated; the
// keys are localised through the bundle's string tables.
struct OutcomeMessage {
    WorkflowOutcome what;
    const char* code;
    const char* titleKey; // null for kDone
    const char* descriptionKey; // null for kDone
    MessageSubject subject;
    MessageAlert alert;
    // The title holds "%1" for the printer's address.
    bool titleNamesPrinter = false;
};

// The table, one row per outcome, in the order of WorkflowOutcome.
std::span<const OutcomeMessage> OutcomeMessages();

// The row of an outcome.
const OutcomeMessage& MessageFor(WorkflowOutcome outcome);

// The row of a result: that of its outcome, except where the cause tells
// the user more than the outcome does (a printer name that does not resolve,
// a printer that refuses the connection) and the front end can name the
// printer (titleNamesPrinter); code stays the outcome's.
OutcomeMessage MessageFor(const WorkflowResult& result, bool canNamePrinter = false);
