// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/workflow/OutcomeMessages.h"

#include <array>

namespace {

using O = WorkflowOutcome;
using S = MessageSubject;
constexpr MessageAlert kStop = MessageAlert::kStop;

// A row's position is its lookup key: MessageFor indexes the table with the outcome's numeric
// value, so rows can't be reordered or left out. Outcomes may share texts but keep their own code:
// kListUnavailable shows the same title and description as kPrinterUnavailable, yet scripts can
// tell them apart.
constexpr std::array kMessages {
    OutcomeMessage {O::kDone, "done", nullptr, nullptr, S::kNothing, MessageAlert::kNone},
    OutcomeMessage {O::kProfileNotUsable, "profile-not-acceptable", "ProfileError", "ProfileErrorDesc", S::kFile,
                    kStop},
    OutcomeMessage {O::kVersionRefused, "version-not-accepted", "ProfileError", "ProfileVersionDesc", S::kFile, kStop},
    OutcomeMessage {O::kFileUnreadable, "file-unreadable", "FileUnreadableError", "FileUnreadableDesc", S::kFile,
                    kStop},
    OutcomeMessage {O::kPrinterUnavailable, "printer-unavailable", "PrinterUnavailable", "PrinterUnavailableDesc",
                    S::kPrinter, kStop},
    OutcomeMessage {O::kNumberUsed, "number-used", "ProfileIDCollisionError", "ProfileIDCollisionDesc", S::kProfile,
                    kStop},
    OutcomeMessage {O::kDeleteFailed, "delete-failed", "DeleteFailedError", "DeleteFailedDesc", S::kProfile, kStop},
    OutcomeMessage {O::kUploadFailed, "upload-failed", "UploadFailedError", "UploadFailedDesc", S::kFile, kStop},
    OutcomeMessage {O::kListUnavailable, "list-unavailable", "PrinterUnavailable", "PrinterUnavailableDesc",
                    S::kPrinter, kStop},
    OutcomeMessage {O::kCommentFailed, "comment-failed", "CommentFailedError", "CommentFailedDesc", S::kProfile, kStop},
    OutcomeMessage {O::kUploadFailedFileLeft, "upload-failed-file-left", "UploadFailedError", "UploadFileLeftDesc",
                    S::kFile, kStop},
    OutcomeMessage {O::kFileChanged, "file-changed", "FileChangedError", "FileChangedDesc", S::kFile, kStop},
    OutcomeMessage {O::kKeepRefused, "keep-refused", "KeepRefusedError", "KeepRefusedDesc", S::kProfile, kStop},
    OutcomeMessage {O::kKeepUnwritable, "keep-unwritable", "KeepUnwritableError", "KeepUnwritableDesc", S::kProfile,
                    kStop},
    OutcomeMessage {O::kReplaceUndone, "replace-undone", "ReplaceUndoneError", "ReplaceUndoneDesc", S::kProfile, kStop},
    OutcomeMessage {O::kReplaceLost, "replace-lost", "ReplaceLostError", "ReplaceLostDesc", S::kProfile, kStop},
    OutcomeMessage {O::kNoProfileSupport, "no-profile-support", "NoProfiles", "NoProfilesDesc", S::kPrinter, kStop},
    OutcomeMessage {O::kNoFileSystem, "no-file-system", "NoFileSystem", "NoFileSystemDesc", S::kPrinter, kStop},
};

// Runs at compile time through the assertion below, so a misplaced row stops the build instead of
// showing the wrong message.
constexpr bool InOutcomeOrder()
{
    for (size_t i = 0; i < kMessages.size(); ++i) {
        if (size_t(kMessages[i].what) != i)
            return false;
    }
    return true;
}
static_assert(InOutcomeOrder(), "one row per outcome, in the order of WorkflowOutcome");
// The order check alone would pass a table whose last rows are missing. Comparing the size with
// the last row's outcome closes that gap, so an outcome added after kNoFileSystem needs both a row
// and its name here.
static_assert(kMessages.size() == size_t(WorkflowOutcome::kNoFileSystem) + 1, "a row for every outcome");

// Causes that tell the user what to do better than "does not answer".
struct CauseMessage {
    PrinterStatus cause;
    const char* titleKey;
    const char* descriptionKey;
};

// A cause without a row here keeps the general texts of kPrinterUnavailable.
constexpr std::array kUnavailableCauses {
    CauseMessage {kPrinterLookupFailed, "PrinterLookupFailed", "PrinterLookupFailedDesc"},
    CauseMessage {kPrinterConnectionRefused, "PrinterRefused", "PrinterRefusedDesc"},
};

} // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const OutcomeMessage> OutcomeMessages() { return kMessages; }

const OutcomeMessage& MessageFor(WorkflowOutcome outcome)
{
    const size_t row = size_t(outcome);
    // A value beyond the table gets the kPrinterUnavailable row rather than a read past the end.
    return row < kMessages.size() ? kMessages[row] : kMessages[size_t(WorkflowOutcome::kPrinterUnavailable)];
}

OutcomeMessage MessageFor(const WorkflowResult& result, bool canNamePrinter)
{
    // A copy, since the texts may be replaced below while the shared table stays constant.
    OutcomeMessage message = MessageFor(result.what);
    // kListUnavailable leaves here too, whatever its cause. Without canNamePrinter the general
    // texts stay, as the caller could not fill in the "%1" of a specific title.
    if (result.what != WorkflowOutcome::kPrinterUnavailable || !canNamePrinter)
        return message;
    for (const CauseMessage& cause : kUnavailableCauses) {
        // With kPrinterConnectionRefused, for example, the title key becomes "PrinterRefused"
        // while code remains "printer-unavailable".
        if (cause.cause == result.cause) {
            message.titleKey = cause.titleKey;
            message.descriptionKey = cause.descriptionKey;
            message.titleNamesPrinter = true;
        }
    }
    return message;
}
