// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OutcomeCodes.h"
#include "PrinterOptions.h"
#include "printer/workflow/OutcomeMessages.h"

#include "Command.h"
#include "JsonOutput.h"

#include "base/Bundle.h"
#include "printer/Progress.h"

// tesselctl's exit status for each outcome; the code and the alert come from
// the outcome table the window reads too (printer/workflow/OutcomeMessages.h).
inline int ExitStatusFor(WorkflowOutcome outcome)
{
    switch (outcome) {
    case WorkflowOutcome::kDone: return kExitDone;
    case WorkflowOutcome::kProfileNotUsable:
    case WorkflowOutcome::kVersionRefused: return kExitNotAcceptable;
    case WorkflowOutcome::kFileUnreadable:
    case WorkflowOutcome::kFileChanged:
    case WorkflowOutcome::kKeepUnwritable: return kExitBadArguments;
    case WorkflowOutcome::kPrinterUnavailable:
    case WorkflowOutcome::kListUnavailable:
    case WorkflowOutcome::kNoProfileSupport:
    case WorkflowOutcome::kNoFileSystem: return kExitPrinterUnavailable;
    case WorkflowOutcome::kNumberUsed: return kExitNumberUsed;
    case WorkflowOutcome::kDeleteFailed:
    case WorkflowOutcome::kUploadFailed:
    case WorkflowOutcome::kUploadFailedFileLeft:
    case WorkflowOutcome::kCommentFailed:
    case WorkflowOutcome::kKeepRefused:
    case WorkflowOutcome::kReplaceUndone:
    case WorkflowOutcome::kReplaceLost: return kExitPrinterRefused;
    }
    return kExitPrinterUnavailable;
}

// The result's alert text on one line, as JSON's "message" gives it; empty
// when the table gives it none.
inline QString OutcomeMessageText(const WorkflowResult& result)
{
    const OutcomeMessage message = MessageFor(result);
    return message.titleKey ? AlertMessage(message.titleKey, message.descriptionKey) : QString();
}

// Prints the result's alert, if it has one, notes it for JSON and returns
// its exit status. With the printer's address, an unavailable printer says
// why when its cause tells.
inline int ReportOutcome(const WorkflowResult& result, const QByteArray& printer = {})
{
    const int status = ExitStatusFor(result.what);
    const OutcomeMessage message = MessageFor(result, !printer.isEmpty());
    if (!message.titleKey)
        return status;
    if (!message.titleNamesPrinter) {
        ReportAlert(status, OutcomeCode(result.what), message.titleKey, message.descriptionKey);
        return status;
    }
    const Bundle& bundle = Bundle::Main();
    const QString title =
        bundle.CopyLocalizedString(QString::fromLatin1(message.titleKey)).arg(PlainText(QString::fromUtf8(printer)));
    const QString description = bundle.CopyLocalizedString(QString::fromLatin1(message.descriptionKey));
    ProgressDialogReset();
    PrintError(title + QLatin1Char('\n') + description + QLatin1Char('\n'));
    NoteOutcome(status, OutcomeCode(result.what), title + QLatin1Char(' ') + description);
    return status;
}
