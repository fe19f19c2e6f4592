// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"

#include <cstdint>

// What a printer flow (a readiness check, an add, a delete, a comment, a
// restore) came to. Every front end turns an outcome into what its user sees
// through one table (printer/OutcomeMessages.h).
enum class WorkflowOutcome : uint8_t {
    kDone, // the printer took it, and its catalogue says so
    kProfileNotUsable, // not an ICC profile of a kind the printers store
    kVersionRefused, // an ICC version outside the printer's range
    kFileUnreadable, // the file no longer holds the bytes its header states
    kPrinterUnavailable, // no link, no answer, or a question left unanswered
    kNumberUsed, // the number is taken and the caller chose not to replace it
    kDeleteFailed, // the printer did not take the deletion
    kUploadFailed, // the printer did not take (or kept only part of) the profile or its info file
    kListUnavailable, // sent, but the catalogue could not be read afterwards
    kCommentFailed, // the profile is no longer stored, or its new info file did not take
    kUploadFailedFileLeft, // as kUploadFailed, and the profile file it kept could not be removed
    kFileChanged, // the local file changed while it was being sent; what the printer kept is removed
    kKeepRefused, // the printer cannot hand back the profile to be replaced, so it was not replaced
    kKeepUnwritable, // the keep folder cannot take the profile to be replaced, so it was not replaced
    kReplaceUndone, // the new profile did not take; the one it replaced is stored again
    kReplaceLost, // the new profile did not take, and the one it replaced could not be put back
    kNoProfileSupport, // the printer answers that it does not handle profiles
    kNoFileSystem, // the printer answers that it has no hard disk or card
};

// A name for tests and traces ("kUploadFailed").
const char* ToString(WorkflowOutcome outcome);

// An outcome with the printer status that caused it, so that no front end
// has to guess why the printer was unavailable. cause is the status of the
// exchange or link that failed; kPrinterOK when the outcome is not a failed
// exchange (the file, the user's choice, the printer's own "no") or when the
// step gives no status (a catalogue that could not be read).
struct WorkflowResult {
    WorkflowOutcome what = WorkflowOutcome::kDone;
    PrinterStatus cause = kPrinterOK;

    WorkflowResult(WorkflowOutcome outcome = WorkflowOutcome::kDone, PrinterStatus status = kPrinterOK)
        : what(outcome), cause(status)
    {
    }

    bool done() const { return what == WorkflowOutcome::kDone; }

    friend bool operator==(const WorkflowResult&, const WorkflowResult&) = default;
    // Compares the outcome alone, whatever the cause.
    friend bool operator==(const WorkflowResult& result, WorkflowOutcome outcome) { return result.what == outcome; }
};

// "kPrinterUnavailable (kPrinterTimedOut (-3259): ...)"; for tests and traces.
QString ToString(const WorkflowResult& result);
