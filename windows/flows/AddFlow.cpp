// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/AddFlow.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/workflow/KeepFolder.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonAlert.h"
#include "windows/EditProfileWindow.h"
#include "windows/StatusAlerts.h"
#include "windows/TesselWindow.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

// Adds profile files to the printer, one or several, and explains by alert what did not go
// through. The choosers ask the printer for its ICC range and hand the picked paths to Run,
// directly or through RunInTurn. Run checks the file before the version, opens the edit dialog,
// then loops: each round copies the user's entries into the profile and gives it to a new
// ProfileWorkflow, whose callbacks ask about collisions and unkept profiles. The outcome decides
// whether the dialog returns or the loop ends. ShowKept then tells where a replaced profile went;
// outcomes it does not handle stay silent.
void AddFlow::ShowKept(const ProfileWorkflow& workflow, WorkflowOutcome outcome)
{
    // The kept record can be null, and its folder counts only when the copy succeeded. An empty
    // folder therefore means that no usable copy exists, which silences the kDone note and picks
    // the "Unkept" wording for a lost replace.
    const KeptProfile* kept = workflow.LastKept();
    const QString folder = kept && kept->ok() ? QDir::toNativeSeparators(kept->folder) : QString();
    const auto text = [this](const char* key) { return mBundle.CopyLocalizedString(QString::fromLatin1(key)); };
    switch (outcome) {
    case WorkflowOutcome::kDone:
        if (!folder.isEmpty())
            ShowSummary(mBundle, CarbonAlert::kAlertNoteAlert, QStringLiteral("ReplaceKept"),
                        text("ReplaceKeptNote").arg(OneLine(folder)));
        break;
    case WorkflowOutcome::kReplaceLost: {
        QString name =
            kept ? QStringLiteral("%1 %2").arg(QString::fromLatin1(ZanTypeWord(kept->kind))).arg(kept->id) : QString();
        // With id 3 and a file a.icc, the name becomes the kind's word followed by "3 (a.icc)";
        // without a file name the brackets are left out.
        if (kept && !kept->fileName.isEmpty())
            name += QStringLiteral(" (%1)").arg(OneLine(kept->fileName));
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("ReplaceLostError"),
                    folder.isEmpty() ? text("ReplaceLostUnkept").arg(name)
                                     : text("ReplaceLostWhere").arg(name, OneLine(folder)));
        break;
    }
    case WorkflowOutcome::kKeepUnwritable:
        // The record's folder is used directly here, not the local one: that is empty whenever the
        // copy failed, and this alert has to name the place that could not be written.
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("KeepUnwritableError"),
                    text("KeepUnwritableDesc")
                        + (kept ? QStringLiteral("\n\n") + OneLine(QDir::toNativeSeparators(kept->folder))
                                   + QStringLiteral(": ") + OneLine(kept->error)
                                : QString()));
        break;
    default: break;
    }
}

std::optional<ICCVersionRange> AddFlow::ChooserVersions()
{
    WindowExchange exchange(*this);
    const Readiness ready = CheckReadiness(*Connection(), kAskVersions);
    // Cancelling is looked at before readiness, so a cancelled check is not mistaken for a printer
    // that gave no answer, which would open the chooser with the full range.
    if (exchange.Cancelled())
        return std::nullopt;
    return ready.ready() ? ready.versions : ICCVersionRange {0, UINT32_MAX};
}

bool AddFlow::ChooseAndRun()
{
    // True does not mean that a profile was added. It only says that no upload was followed by an
    // unreadable list, so every early way out returns it.
    if (!Connection())
        return true;
    ProgressScope progress;
    const std::optional<ICCVersionRange> versions = ChooserVersions();
    if (!versions)
        return true;
    const QString path = ChooseFile(versions->min, versions->max);
    if (path.isEmpty())
        return true;
    return Run(path, false);
}

bool AddFlow::ChooseSeveralAndRun()
{
    if (!Connection())
        return true;
    ProgressScope progress;
    const std::optional<ICCVersionRange> versions = ChooserVersions();
    if (!versions)
        return true;
    const QStringList paths = ChooseFiles(versions->min, versions->max);
    // A cancelled chooser needs no test of its own: with no paths the loop in RunInTurn does not
    // start and the result is true.
    return RunInTurn(paths, false);
}

bool AddFlow::RunInTurn(const QStringList& paths, bool allowPrinterSelection)
{
    // Each run reads the list again when it is done, so the next dialog
    // proposes the number after the one just taken.
    bool result = true;
    for (const QString& path : paths) {
        // Asked before each file, so quitting drops the files still waiting but keeps the result
        // gathered so far.
        if (Stopping())
            break;
        if (!Run(path, allowPrinterSelection)) {
            ShowFileAlert(mBundle, WorkflowOutcome::kListUnavailable, path);
            // One false sticks. If the second of three files was sent and its list could not be
            // read, the third still runs and the caller still gets false.
            result = false;
        }
    }
    return result;
}

bool AddFlow::Run(const QString& filePath, bool allowPrinterSelection)
{
    ProgressScope progress;
    const QFileInfo file(filePath);
    ColorProfile profile(file.absoluteFilePath());
    profile.SetBundle(&mBundle);
    bool result = true;
    // Without a printer there is nothing to check against and nowhere to
    // send to; the application is choosing one or already quitting.
    if (!Connection())
        return true;
    // A file that is not there is no broken profile.
    if (!file.isFile() || !file.isReadable()) {
        ShowFileAlert(mBundle, AlertKeys {QStringLiteral("FileUnreadableError"), QStringLiteral("FileMissingDesc")},
                      filePath);
        return true;
    }
    // This check needs no connection, so a broken file is turned away before the printer is
    // contacted. Only a file that passes goes on to the version check, which overwrites the same
    // result; the one test below then covers both.
    WorkflowResult check = ProfileWorkflow::CheckProfile(profile);
    if (check.done()) {
        WindowExchange exchange(*this);
        check = ProfileWorkflow(*Connection()).CheckVersion(profile);
        // Stopped before anything was asked of the user.
        if (exchange.Cancelled())
            return true;
    }
    if (!check.done()) {
        ShowFileAlert(mBundle, check, filePath);
        return true;
    }

    // The dialog is created once and lives through all rounds of the loop, which is how the user's
    // entries survive a retry. From the lock on, the function leaves only by way of Unlock and
    // delete at the end, so the loop must be left with break, not return.
    auto* dialog =
        new EditProfileWindow(mBundle, QStringLiteral("EditProfileAttributes"), QStringLiteral("Horizontal"), Parent());
    dialog->SetProfileList(ShownList());
    dialog->SetProfileInfo(profile);
    dialog->SetPrinterName(PrinterNameText());
    dialog->SetAllowPrinterSelection(allowPrinterSelection);
    LockForDialog(dialog, nullptr);
    dialog->Show();

    bool done = false;
    while (!done) {
        // Each round counts as the last unless an outcome sets this back to false.
        done = true;
        // A true answer means the user cancelled the dialog; nothing has been sent in this round.
        if (CarbonModalDialog::RunCarbonModalDialog(dialog))
            break;
        profile.SetComments(dialog->GetComments());
        profile.SetProfileID(dialog->GetProfileID());
        profile.SetZanType(dialog->GetProfileType());
        // As done is already true, continue ends the loop here: a connection lost while the dialog
        // was open leads to the cleanup, not to another round.
        if (!Connection())
            continue;

        WindowExchange exchange(*this);
        // The callback lets the workflow read the list through this window. CatalogueReread tells
        // afterwards whether that happened, and the branches below refresh only when it did not,
        // so the list is not read twice.
        ProfileWorkflow workflow(*Connection(), [this](PrinterConnection&) { return RefreshForWorkflow(); });
        // A printer that cannot hand the stored profile back: the user is asked once more.
        workflow.SetUnkeptQuestion([this, &progress](const KeptProfile& why) {
            // A folder that cannot take the copy is this machine's fault, not
            // the printer's: the alert says so, and nothing is replaced.
            if (why.outcome == KeptProfile::kNotWritten)
                return false;
            CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("KeepQuestion"),
                              QStringLiteral("KeepQuestionDesc"), &mBundle);
            alert.SetDefaultButtonText(QStringLiteral("KeepQuestionOK"));
            alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
            // Button 2 is the default while only button 1 counts as yes, so accepting the default
            // does not agree to losing the stored profile.
            alert.SetDefaultButton(2);
            alert.SetCancelButton(0);
            progress.Pause();
            const int16_t button = alert.Show();
            progress.Pause();
            return button == 1;
        });
        const WorkflowResult outcome =
            workflow.Add(profile, profile.GetProfileData(), [&](ZanType kind, uint32_t profileID) {
                // The number is blocked before the question is asked. If the user declines, the
                // dialog comes back with that number already ruled out.
                dialog->BlockProfileID(profileID);
                CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("ProfileIDCollisionError"), QString(),
                                  &mBundle);
                alert.SetExplanationString(ReplaceText(kind, profileID));
                alert.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
                alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
                alert.SetDefaultButton(2);
                alert.SetCancelButton(0);
                progress.Pause();
                const int16_t button = alert.Show();
                progress.Pause();
                return button == 1;
            });
        // A cancel does not override kDone or kReplaceLost: the printer's contents have changed by
        // then, and the switch below must still say where the old profile is. With any other
        // outcome a cancel ends the flow, even one like kNumberUsed that would otherwise bring the
        // dialog back.
        if (exchange.Cancelled() && outcome != WorkflowOutcome::kDone && outcome != WorkflowOutcome::kReplaceLost) {
            dialog->Hide();
            // A part the printer kept is never passed off as removed.
            const bool partLeft = outcome == WorkflowOutcome::kUploadFailedFileLeft;
            if (Stopping()) {
                // While quitting, the list is not refreshed, and the only thing still told is that
                // a part of the upload stayed on the printer.
                if (partLeft)
                    TellAtQuit(outcome, filePath);
                break;
            }
            if (!workflow.CatalogueReread())
                Refresh();
            if (partLeft)
                ShowFileAlert(mBundle, outcome, filePath);
            // Sent whole before the cancel came, it is stored.
            else if (outcome != WorkflowOutcome::kListUnavailable)
                ShowCancelled("CancelledAddDesc");
            break;
        }
        // Only the retry cases set done to false and leave the dialog visible; the others hide it
        // before an alert or a refresh.
        switch (outcome.what) {
        case WorkflowOutcome::kPrinterUnavailable:
            // The dialog comes back with the user's entries.
            ShowFileAlert(mBundle, outcome, filePath);
            done = false;
            break;
        case WorkflowOutcome::kNumberUsed:
        case WorkflowOutcome::kKeepRefused:
            // Back to the dialog, the number now blocked.
            done = false;
            break;
        case WorkflowOutcome::kDone:
            dialog->Hide();
            // This is silent unless the add replaced a profile and a copy of it was kept.
            ShowKept(workflow);
            break;
        case WorkflowOutcome::kReplaceLost:
        case WorkflowOutcome::kKeepUnwritable:
            dialog->Hide();
            if (!workflow.CatalogueReread())
                Refresh();
            ShowKept(workflow, outcome.what);
            break;
        case WorkflowOutcome::kListUnavailable:
            // The upload went through; the application reports the list.
            dialog->Hide();
            // The one place where the result turns false. No alert is shown here because the
            // caller reports it, RunInTurn with its own alert for the file.
            result = false;
            break;
        default:
            // The printer did not take it: the list shows what it holds now.
            dialog->Hide();
            if (!workflow.CatalogueReread())
                Refresh();
            ShowFileAlert(mBundle, outcome, filePath);
            break;
        }
    }

    // The lock was given the dialog's pointer, so it is released before the dialog is deleted.
    Unlock();
    delete dialog;
    return result;
}

QString AddFlow::ReplaceText(ZanType kind, uint32_t profileID) const
{
    // The list shown is the one the number check read.
    const ColorProfile* stored = ShownList() ? FindStoredProfile(*ShownList(), kind, profileID) : nullptr;
    // If the list has no such record, the empty file name leaves the question with kind and number
    // alone.
    const QString described = Describe(kind, profileID, stored ? stored->GetFileName() : QString());
    return mBundle.CopyLocalizedString(QStringLiteral("ProfileIDCollisionNamed")).arg(described);
}
