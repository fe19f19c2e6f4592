#include "windows/StatusAlerts.h"

#include "printer/Progress.h"
#include "toolkit/CarbonAlert.h"

std::optional<AlertKeys> AlertKeysFor(WorkflowOutcome outcome)
{
    auto keys = [](const char* title, const char* description) {
        return AlertKeys {QString::fromLatin1(title), QString::fromLatin1(description)};
    };
    switch (outcome) {
    case WorkflowOutcome::kDone: return std::nullopt;
    case WorkflowOutcome::kProfileNotUsable: return keys("ProfileError", "ProfileErrorDesc");
    case WorkflowOutcome::kVersionRefused: return keys("ProfileError", "ProfileVersionDesc");
    case WorkflowOutcome::kFileUnreadable: return keys("FileUnreadableError", "FileUnreadableDesc");
    case WorkflowOutcome::kPrinterUnavailable:
    case WorkflowOutcome::kListUnavailable: return keys("PrinterUnavailable", "PrinterUnavailableDesc");
    case WorkflowOutcome::kNumberUsed: return keys("ProfileIDCollisionError", "ProfileIDCollisionDesc");
    case WorkflowOutcome::kDeleteFailed: return keys("DeleteFailedError", "DeleteFailedDesc");
    case WorkflowOutcome::kUploadFailed: return keys("UploadFailedError", "UploadFailedDesc");
    case WorkflowOutcome::kUploadFailedFileLeft: return keys("UploadFailedError", "UploadFileLeftDesc");
    case WorkflowOutcome::kCommentFailed: return keys("CommentFailedError", "CommentFailedDesc");
    case WorkflowOutcome::kFileChanged: return keys("FileChangedError", "FileChangedDesc");
    case WorkflowOutcome::kKeepRefused: return keys("KeepRefusedError", "KeepRefusedDesc");
    case WorkflowOutcome::kKeepUnwritable: return keys("KeepUnwritableError", "KeepUnwritableDesc");
    case WorkflowOutcome::kReplaceUndone: return keys("ReplaceUndoneError", "ReplaceUndoneDesc");
    case WorkflowOutcome::kReplaceLost: return keys("ReplaceLostError", "ReplaceLostDesc");
    }
    return keys("PrinterUnavailable", "PrinterUnavailableDesc");
}

bool ShowOutcomeAlert(WorkflowOutcome outcome, const Bundle* bundle)
{
    const std::optional<AlertKeys> keys = AlertKeysFor(outcome);
    if (!keys)
        return false;
    ProgressDialogReset();
    CarbonAlert::ErrorDialog(keys->title, keys->description, bundle);
    ProgressDialogReset();
    return true;
}
