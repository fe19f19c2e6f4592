#pragma once

#include "OutcomeCodes.h"
#include "PrinterOptions.h"
#include "printer/workflow/ProfileWorkflow.h"

#include "Command.h"

// How tesselctl reports what an add or a delete came to: one exit status and
// one alert per outcome, as the window shows one alert per outcome.
struct WorkflowExit {
    int status;
    const char* titleKey; // null: no alert (the caller says what is needed)
    const char* descriptionKey;
};

inline WorkflowExit ExitFor(WorkflowOutcome outcome)
{
    switch (outcome) {
    case WorkflowOutcome::kDone: return {kExitDone, nullptr, nullptr};
    case WorkflowOutcome::kProfileNotUsable: return {kExitNotAcceptable, "ProfileError", "ProfileErrorDesc"};
    case WorkflowOutcome::kVersionRefused: return {kExitNotAcceptable, "ProfileError", "ProfileVersionDesc"};
    case WorkflowOutcome::kFileUnreadable: return {kExitBadArguments, nullptr, nullptr};
    case WorkflowOutcome::kPrinterUnavailable:
    case WorkflowOutcome::kListUnavailable:
        return {kExitPrinterUnavailable, "PrinterUnavailable", "PrinterUnavailableDesc"};
    case WorkflowOutcome::kNumberUsed: return {kExitNumberUsed, "ProfileIDCollisionError", "ProfileIDCollisionDesc"};
    case WorkflowOutcome::kDeleteFailed: return {kExitPrinterRefused, "DeleteFailedError", "DeleteFailedDesc"};
    case WorkflowOutcome::kUploadFailed: return {kExitPrinterRefused, "UploadFailedError", "UploadFailedDesc"};
    case WorkflowOutcome::kUploadFailedFileLeft:
        return {kExitPrinterRefused, "UploadFailedError", "UploadFileLeftDesc"};
    case WorkflowOutcome::kCommentFailed: return {kExitPrinterRefused, "CommentFailedError", "CommentFailedDesc"};
    case WorkflowOutcome::kFileChanged: return {kExitBadArguments, "FileChangedError", "FileChangedDesc"};
    case WorkflowOutcome::kKeepRefused: return {kExitPrinterRefused, "KeepRefusedError", "KeepRefusedDesc"};
    case WorkflowOutcome::kKeepUnwritable: return {kExitBadArguments, "KeepUnwritableError", "KeepUnwritableDesc"};
    case WorkflowOutcome::kReplaceUndone: return {kExitPrinterRefused, "ReplaceUndoneError", "ReplaceUndoneDesc"};
    case WorkflowOutcome::kReplaceLost: return {kExitPrinterRefused, "ReplaceLostError", "ReplaceLostDesc"};
    }
    return {kExitPrinterUnavailable, "PrinterUnavailable", "PrinterUnavailableDesc"};
}

// Prints the outcome's alert, if it has one, notes it for JSON and returns
// its exit status.
inline int ReportOutcome(WorkflowOutcome outcome)
{
    const WorkflowExit exit = ExitFor(outcome);
    if (exit.titleKey)
        ReportAlert(exit.status, OutcomeCode(outcome), exit.titleKey, exit.descriptionKey);
    return exit.status;
}
