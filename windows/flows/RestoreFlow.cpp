// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/RestoreFlow.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "toolkit/CarbonAlert.h"
#include "windows/ProgressWindowSink.h"
#include "windows/StatusAlerts.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <vector>

// Puts the profiles of a backup folder onto the printer and sums up what became of each.
// ReadBackup fills the entries or stops the flow before any exchange, RestoreProfiles returns one
// status per result, and those are sorted into the groups of the summary. A cancel does not skip
// the summary, since some profiles may already be stored; quitting does. True means that at least
// one profile was restored.
bool RestoreFlow::Run()
{
    if (!Connection())
        return false;
    ProgressScope progress;
    const QString chosen = ChooseFolder(true);
    progress.Pause();
    if (chosen.isEmpty() || !Connection())
        return false;

    // Everything is checked before anything goes to the printer.
    std::vector<BackupEntry> entries;
    // The condition holds when there is a problem, so the entries are used only after the whole
    // backup was accepted.
    if (const BackupProblem problem = ReadBackup(QDir(chosen).absolutePath(), entries)) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("RestoreBackupError"),
                    BackupProblemText(problem));
        return false;
    }

    std::vector<RestoreResult> results;
    bool cancelled = false;
    {
        WindowExchange exchange(*this);
        ProgressBatch batch(int(entries.size()));
        RestoreProgress told;
        // The callback refers to the batch, so the batch has to outlive the RestoreProfiles call;
        // the total it shows comes with each call.
        told.starting = [&](int index, int count, const BackupEntry& entry) {
            batch.Step(index,
                       mBundle.CopyLocalizedString(QStringLiteral("ProgressRestoring"))
                           .arg(Describe(entry.kind, entry.id, QString()))
                           .arg(index + 1)
                           .arg(count));
        };
        // A used number is skipped: the summary says which, and the user
        // decides there whether to replace them one by one.
        results = RestoreProfiles(*Connection(), entries, false, told);
        cancelled = exchange.Cancelled();
    }
    if (Stopping())
        return false;
    // Refreshed after a cancel or a failure as well, because earlier entries may have reached the
    // printer. A failed refresh does not hide the results; it only adds a line to the summary.
    const bool listed = Refresh();

    QStringList done, skipped, failed, unconfirmed, untried;
    for (const RestoreResult& result : results) {
        const QString described = Describe(result.kind, result.id, result.fileName);
        switch (result.status) {
        case RestoreResult::kRestored:
        case RestoreResult::kReplaced: done << described; break;
        case RestoreResult::kSkipped:
            skipped << mBundle.CopyLocalizedString(QStringLiteral("SummaryNumberUsed")).arg(described);
            break;
        case RestoreResult::kNotConfirmed: unconfirmed << described; break;
        case RestoreResult::kNotTried: untried << described; break;
        case RestoreResult::kNotRead: break; // clones only
        case RestoreResult::kFailed: {
            // Not every outcome has alert keys. Without them the profile is still listed as
            // failed, with an empty reason.
            const std::optional<AlertKeys> keys = AlertKeysFor(result.outcome);
            failed << mBundle.CopyLocalizedString(QStringLiteral("SummaryReason"))
                          .arg(described, keys ? mBundle.CopyLocalizedString(keys->title) : QString());
            break;
        }
        }
    }

    QString text;
    // The opening line is set only for a cancel or an empty backup; otherwise the text begins with
    // the groups.
    if (cancelled)
        text = mBundle.CopyLocalizedString(QStringLiteral("CancelledRestoreDesc"));
    else if (entries.empty())
        text = mBundle.CopyLocalizedString(QStringLiteral("RestoreEmptyDesc"));
    AddSummaryGroup(text, mBundle, "SummaryRestored", done);
    AddSummaryGroup(text, mBundle, "SummarySkipped", skipped);
    AddSummaryGroup(text, mBundle, "SummaryFailed", failed);
    AddSummaryGroup(text, mBundle, "SummaryNotConfirmed", unconfirmed);
    // The profiles not reached are the same in both cases, but the heading tells whether the user
    // or something else stopped the run.
    AddSummaryGroup(text, mBundle, cancelled ? "SummaryNotTriedCancelled" : "SummaryNotTried", untried);
    if (!listed) {
        text += QStringLiteral("\n\n") + mBundle.CopyLocalizedString(QStringLiteral("EmptyListNotRead"));
    }
    // Skipped profiles count as missing: with 5 entries, 4 restored and 1 skipped, this is false
    // and the summary is a caution. An empty backup gives 0 of 0 and counts as whole, though the
    // function still returns false.
    const bool whole = done.size() == qsizetype(entries.size());
    // A cancel decides the title even when all entries were restored before it took effect.
    const QString title = cancelled ? QStringLiteral("CancelledTitle")
        : whole                     ? QStringLiteral("RestoreDoneTitle")
                                    : QStringLiteral("RestorePartTitle");
    ShowSummary(mBundle, whole ? CarbonAlert::kAlertNoteAlert : CarbonAlert::kAlertCautionAlert, title, text);
    return !done.isEmpty();
}
