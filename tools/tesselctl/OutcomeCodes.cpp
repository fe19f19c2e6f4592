#include "OutcomeCodes.h"

QString OutcomeCode(WorkflowOutcome outcome)
{
    switch (outcome) {
    case WorkflowOutcome::kDone: return QStringLiteral("done");
    case WorkflowOutcome::kProfileNotUsable: return QStringLiteral("profile-not-acceptable");
    case WorkflowOutcome::kVersionRefused: return QStringLiteral("version-not-accepted");
    case WorkflowOutcome::kFileUnreadable: return QStringLiteral("file-unreadable");
    case WorkflowOutcome::kPrinterUnavailable: return QStringLiteral("printer-unavailable");
    case WorkflowOutcome::kNumberUsed: return QStringLiteral("number-used");
    case WorkflowOutcome::kDeleteFailed: return QStringLiteral("delete-failed");
    case WorkflowOutcome::kUploadFailed: return QStringLiteral("upload-failed");
    case WorkflowOutcome::kListUnavailable: return QStringLiteral("list-unavailable");
    case WorkflowOutcome::kCommentFailed: return QStringLiteral("comment-failed");
    case WorkflowOutcome::kUploadFailedFileLeft: return QStringLiteral("upload-failed-file-left");
    case WorkflowOutcome::kFileChanged: return QStringLiteral("file-changed");
    case WorkflowOutcome::kKeepRefused: return QStringLiteral("keep-refused");
    case WorkflowOutcome::kKeepUnwritable: return QStringLiteral("keep-unwritable");
    case WorkflowOutcome::kReplaceUndone: return QStringLiteral("replace-undone");
    case WorkflowOutcome::kReplaceLost: return QStringLiteral("replace-lost");
    }
    return QStringLiteral("printer-unavailable");
}
