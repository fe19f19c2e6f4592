// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/SyncFlow.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/workflow/KeepFolder.h"
#include "printer/workflow/ProfileSync.h"
#include "toolkit/CarbonAlert.h"
#include "windows/ProgressWindowSink.h"
#include "windows/StatusAlerts.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <vector>

namespace {

// The string table's key for a planned action.
const char* PlanKey(SyncAction action)
{
    switch (action) {
    case SyncAction::kAdd: return "SyncPlanAdd";
    case SyncAction::kReplace: return "SyncPlanReplace";
    case SyncAction::kComment: return "SyncPlanComment";
    case SyncAction::kDelete: return "SyncPlanDelete";
    case SyncAction::kExtra: return "SyncPlanExtra";
    // A profile that stays as it is has no text. The null key makes both loops in Run pass over
    // it, so it appears in neither the plan nor the summary.
    case SyncAction::kKeep: break;
    }
    return nullptr;
}

} // namespace

// Brings the printer in line with a folder in two exchanges with the user's consent between them.
// PlanSync compares and returns steps, which are shown as a list; after the answer CarryOutSync
// works through the same plan, and the result left in each step feeds the summary. The plan object
// carries everything from one stage to the next, so it must be changed to fit the answer before it
// is carried out. True means that at least one step was done.
bool SyncFlow::Run()
{
    if (!Connection())
        return false;
    ProgressScope progress;
    const QString chosen = ChooseFolder(true);
    progress.Pause();
    if (chosen.isEmpty() || !Connection())
        return false;

    std::vector<BackupEntry> entries;
    // A manifest written by hand is accepted here, and a problem still stops the flow before the
    // printer is read.
    if (const BackupProblem problem =
            ReadBackup(QDir(chosen).absolutePath(), entries, ManifestRules::kHandWrittenAllowed)) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("SyncFolderError"),
                    BackupProblemText(problem));
        return false;
    }

    // The plan reads the printer and changes nothing; one with extras is
    // made with them deleted, and the user chooses whether they go.
    SyncPlan plan;
    {
        WindowExchange exchange(*this);
        // The first exchange is closed at the end of this block, so none stays open while the user
        // reads the plan.
        plan = PlanSync(*Connection(), entries, true);
    }
    progress.Pause();
    if (plan.outcome != SyncPlan::kPlanned) {
        ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle);
        return false;
    }
    QStringList lines;
    bool extras = false;
    for (const SyncStep& step : plan.steps) {
        // A delete is named after the file stored on the printer, since that is the profile that
        // will go; the other steps use the step's own file name.
        if (const char* key = PlanKey(step.action))
            lines << mBundle.CopyLocalizedString(QString::fromLatin1(key))
                         .arg(Describe(step.kind, step.id,
                                       step.action == SyncAction::kDelete ? step.storedFileName : step.fileName));
        // One planned delete is enough to offer the third button below; without any, there is
        // nothing to keep.
        extras = extras || step.action == SyncAction::kDelete;
    }
    // Empty only when every step is a keep, or there are no steps at all.
    if (lines.isEmpty()) {
        ShowSummary(mBundle, CarbonAlert::kAlertNoteAlert, QStringLiteral("SyncNothingTitle"),
                    mBundle.CopyLocalizedString(QStringLiteral("SyncNothingDesc")));
        return false;
    }
    CarbonAlert sheet(CarbonAlert::kAlertCautionAlert, QStringLiteral("SyncPlanTitle"), QString(), &mBundle);
    sheet.SetExplanationString(lines.join(QLatin1Char('\n')));
    sheet.SetDefaultButtonText(QStringLiteral("SyncButton"));
    sheet.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    if (extras)
        sheet.SetOtherButtonText(QStringLiteral("SyncKeepExtrasButton"));
    const int16_t answer = sheet.Show();
    // Button 1 carries out the whole plan and button 3 spares the extras; any other answer leaves
    // the printer unchanged.
    if (answer != 1 && answer != 3)
        return false;
    // Kept extras are left alone, as without pruning.
    if (answer == 3) {
        // The steps are rewritten in the plan itself. A plan with one add and two deletes becomes
        // one add and two extras, and both the carrying out and the summary then follow the new
        // actions.
        for (SyncStep& step : plan.steps) {
            if (step.action == SyncAction::kDelete)
                step.action = SyncAction::kExtra;
        }
    }
    if (!Connection())
        return false;

    SyncOptions options;
    // The pointer is held here beyond the exchange, because the summary asks the folder for its
    // path afterwards.
    options.keep = std::make_shared<KeepFolder>();
    {
        WindowExchange exchange(*this);
        // Counted after the user's answer, so the progress total matches the actions as they now
        // stand, not as first planned.
        int changes = 0;
        for (const SyncStep& step : plan.steps)
            changes += step.Changes();
        ProgressBatch batch(changes);
        options.starting = [&](int index, int count, const SyncStep& step) {
            batch.Step(index,
                       mBundle.CopyLocalizedString(QStringLiteral("ProgressSyncing"))
                           .arg(Describe(step.kind, step.id, step.fileName))
                           .arg(index + 1)
                           .arg(count));
        };
        CarryOutSync(*Connection(), plan, options);
    }
    // Read again whatever happened, as a sync that stopped halfway may already have changed the
    // printer.
    const bool listed = Refresh();

    QStringList done, failed, untried;
    for (const SyncStep& step : plan.steps) {
        const char* key = PlanKey(step.action);
        // Extras were shown in the plan for information, but nothing was done to them, so they are
        // left out of the results.
        if (!key || step.action == SyncAction::kExtra)
            continue;
        const QString described =
            mBundle.CopyLocalizedString(QString::fromLatin1(key)).arg(Describe(step.kind, step.id, step.fileName));
        switch (step.result) {
        case SyncStepResult::kDone: done << described; break;
        case SyncStepResult::kNotTried: untried << described; break;
        case SyncStepResult::kFailed: {
            // An outcome without alert keys is listed as failed with an empty reason.
            const std::optional<AlertKeys> keys = AlertKeysFor(step.outcome);
            failed << mBundle.CopyLocalizedString(QStringLiteral("SummaryReason"))
                          .arg(described, keys ? mBundle.CopyLocalizedString(keys->title) : QString());
            break;
        }
        case SyncStepResult::kPlanned: break;
        }
    }
    QString text;
    AddSummaryGroup(text, mBundle, "SummarySynced", done);
    AddSummaryGroup(text, mBundle, "SummaryFailed", failed);
    AddSummaryGroup(text, mBundle, "SummarySyncNotTried", untried);
    // An empty path means there is no folder to point to, so the note is left out.
    if (!options.keep->Path().isEmpty())
        text += QStringLiteral("\n\n")
            + mBundle.CopyLocalizedString(QStringLiteral("ReplaceKeptNote")).arg(OneLine(options.keep->Path()));
    if (!listed)
        text += QStringLiteral("\n\n") + mBundle.CopyLocalizedString(QStringLiteral("EmptyListNotRead"));
    // Whole means that nothing failed and nothing was left untried. With two steps done and one
    // failed, the summary is a caution with the "part" title, yet the function returns true
    // because something was done.
    const bool whole = failed.isEmpty() && untried.isEmpty();
    ShowSummary(mBundle, whole ? CarbonAlert::kAlertNoteAlert : CarbonAlert::kAlertCautionAlert,
                whole ? QStringLiteral("SyncDoneTitle") : QStringLiteral("SyncPartTitle"), text);
    return !done.isEmpty();
}
