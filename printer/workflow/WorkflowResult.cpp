// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/workflow/WorkflowResult.h"

// Turns workflow outcomes into text. The first overload maps an enumerator to a literal of the
// same spelling, which has static lifetime, so callers never free it. The second builds on that
// name and appends the printer's status text when the result carries a cause.
const char* ToString(WorkflowOutcome outcome)
{
    // Without a default label, a compiler can warn about an enumerator that has no case here.
    switch (outcome) {
    case WorkflowOutcome::kDone: return "kDone";
    case WorkflowOutcome::kProfileNotUsable: return "kProfileNotUsable";
    case WorkflowOutcome::kVersionRefused: return "kVersionRefused";
    case WorkflowOutcome::kFileUnreadable: return "kFileUnreadable";
    case WorkflowOutcome::kPrinterUnavailable: return "kPrinterUnavailable";
    case WorkflowOutcome::kNumberUsed: return "kNumberUsed";
    case WorkflowOutcome::kDeleteFailed: return "kDeleteFailed";
    case WorkflowOutcome::kUploadFailed: return "kUploadFailed";
    case WorkflowOutcome::kUploadFailedFileLeft: return "kUploadFailedFileLeft";
    case WorkflowOutcome::kListUnavailable: return "kListUnavailable";
    case WorkflowOutcome::kCommentFailed: return "kCommentFailed";
    case WorkflowOutcome::kFileChanged: return "kFileChanged";
    case WorkflowOutcome::kKeepRefused: return "kKeepRefused";
    case WorkflowOutcome::kKeepUnwritable: return "kKeepUnwritable";
    case WorkflowOutcome::kReplaceUndone: return "kReplaceUndone";
    case WorkflowOutcome::kReplaceLost: return "kReplaceLost";
    case WorkflowOutcome::kNoProfileSupport: return "kNoProfileSupport";
    case WorkflowOutcome::kNoFileSystem: return "kNoFileSystem";
    }
    return "unknown outcome";
}

QString ToString(const WorkflowResult& result)
{
    const QString what = QString::fromLatin1(ToString(result.what));
    // kPrinterOK leaves no cause to show, so the name stands alone: kNumberUsed with kPrinterOK
    // gives just "kNumberUsed".
    if (result.cause == kPrinterOK)
        return what;
    return QStringLiteral("%1 (%2)").arg(what, PrinterStatusToString(result.cause));
}
