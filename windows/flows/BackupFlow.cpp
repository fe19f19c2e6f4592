// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/BackupFlow.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "toolkit/CarbonAlert.h"
#include "windows/ProgressWindowSink.h"
#include "windows/StatusAlerts.h"

#include <QDir>

#include <optional>

// Saves all stored profiles into a folder the user picks and sums up the result. The folder is
// prepared and the list refreshed first; only then does BackUpProfiles read the printer, reporting
// each start through a callback that drives the progress display. Its report is turned into two
// lists of descriptions, read and failed, and the outcome decides how they are labelled. Only a
// written backup returns true.
bool BackupFlow::Run()
{
    if (!Connection())
        return false;
    ProgressScope progress;
    const QString chosen = ChooseFolder(false);
    progress.Pause();
    // The connection is tested again because it can go away while the chooser is open.
    if (chosen.isEmpty() || !Connection())
        return false;
    const QString folder = PrepareBackupFolder(chosen);
    if (folder.isEmpty()) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("BackupFolderError"),
                    mBundle.CopyLocalizedString(QStringLiteral("BackupFolderErrorDesc")).arg(OneLine(chosen)));
        return false;
    }
    // The list shown is the list backed up: read afresh, the backup reads
    // the same catalogue.
    if (!Refresh()) {
        ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle);
        return false;
    }

    BackupReport report;
    bool cancelled = false;
    {
        WindowExchange exchange(*this);
        // The number of profiles is known only when the first one starts, so the batch is created
        // in the callback. If nothing starts, there is no batch.
        std::optional<ProgressBatch> batch;
        BackupProgress told;
        told.starting = [&](int index, int count, ZanType kind, uint32_t id) {
            if (!batch)
                batch.emplace(count);
            // The index counts from zero: index 0 of 12 is shown as 1 of 12.
            batch->Step(index,
                        mBundle.CopyLocalizedString(QStringLiteral("ProgressBackingUp"))
                            .arg(Describe(kind, id, QString()))
                            .arg(index + 1)
                            .arg(count));
        };
        if (Connection()->Connect() == kPrinterOK)
            report = BackUpProfiles(*Connection(), folder, told);
        Connection()->Disconnect();
        cancelled = exchange.Cancelled();
    }
    // All or nothing: a stopped backup wrote nothing.
    if (cancelled && report.outcome != BackupReport::kWritten) {
        // A cancel that came too late, after everything was written, does not get here and is
        // reported as a finished backup.
        ShowCancelled("CancelledBackupDesc");
        return false;
    }

    QStringList done;
    for (const BackedUpProfile& profile : report.profiles)
        done << Describe(profile.kind, profile.id, profile.fileName);
    QStringList failed;
    for (const ProfileReadFailure& failure : report.failures)
        failed << ReadFailureText(mBundle, failure.stored, Describe(failure.kind, failure.id, failure.fileName));
    QString text;
    switch (report.outcome) {
    case BackupReport::kWritten:
        text = mBundle.CopyLocalizedString(QStringLiteral("BackupDoneDesc"))
                   .arg(OneLine(QDir::toNativeSeparators(folder)));
        AddSummaryGroup(text, mBundle, "SummaryBackedUp", done);
        ShowSummary(mBundle, CarbonAlert::kAlertNoteAlert, QStringLiteral("BackupDoneTitle"), text);
        return true;
    case BackupReport::kNoList: ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle); return false;
    case BackupReport::kWriteFailed:
        text = mBundle.CopyLocalizedString(QStringLiteral("BackupWriteErrorDesc"))
                   .arg(OneLine(QDir::toNativeSeparators(report.failedPath)), report.writeError);
        break;
    // Both cases mean that the folder received nothing, so they share one text; the groups added
    // below show which profiles were the trouble.
    case BackupReport::kPrinterGone:
    case BackupReport::kNotAllRead:
        text = mBundle.CopyLocalizedString(QStringLiteral("BackupNothingWrittenDesc"));
        break;
    }
    AddSummaryGroup(text, mBundle, "SummaryReadFailed", failed);
    // Profiles that were read are labelled as read, not as backed up, because on this path no
    // complete backup exists.
    AddSummaryGroup(text, mBundle, "SummaryReadOK", done);
    ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("BackupFailedTitle"), text);
    return false;
}
