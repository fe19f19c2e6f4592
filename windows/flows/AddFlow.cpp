#include "windows/flows/AddFlow.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "toolkit/CarbonAlert.h"
#include "windows/EditProfileWindow.h"
#include "windows/StatusAlerts.h"
#include "windows/TesselWindow.h"

#include <QFileInfo>

bool AddFlow::ChooseAndRun()
{
    if (!Connection())
        return true;
    ProgressScope progress;
    {
        WindowExchange exchange(*this);
        Connection()->PrinterSupportICCProfiles();
    }
    const QString path =
        ChooseFile(Connection()->GetSupportProfileVersionMin(), Connection()->GetSupportProfileVersionMax());
    if (path.isEmpty())
        return true;
    return Run(path, false);
}

bool AddFlow::ChooseSeveralAndRun()
{
    if (!Connection())
        return true;
    ProgressScope progress;
    {
        WindowExchange exchange(*this);
        Connection()->PrinterSupportICCProfiles();
    }
    const QStringList paths =
        ChooseFiles(Connection()->GetSupportProfileVersionMin(), Connection()->GetSupportProfileVersionMax());
    return RunInTurn(paths, false);
}

bool AddFlow::RunInTurn(const QStringList& paths, bool allowPrinterSelection)
{
    // Each run reads the list again when it is done, so the next dialog
    // proposes the number after the one just taken.
    bool result = true;
    for (const QString& path : paths) {
        if (!Run(path, allowPrinterSelection)) {
            ProgressScope progress;
            CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                                     &mBundle);
            result = false;
        }
    }
    return result;
}

bool AddFlow::Run(const QString& filePath, bool allowPrinterSelection)
{
    ProgressScope progress;
    ColorProfile profile(QFileInfo(filePath).absoluteFilePath());
    profile.SetBundle(&mBundle);
    bool result = true;
    // Without a printer there is nothing to check against and nowhere to
    // send to; the application is choosing one or already quitting.
    if (!Connection())
        return true;
    {
        WindowExchange exchange(*this);
        Connection()->PrinterSupportICCProfiles();
    }
    WorkflowOutcome check = ProfileWorkflow::CheckProfile(profile);
    if (check == WorkflowOutcome::kDone)
        check = ProfileWorkflow(*Connection()).CheckVersion(profile);
    if (check != WorkflowOutcome::kDone) {
        ShowOutcomeAlert(check, &mBundle);
        return true;
    }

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
        done = true;
        if (CarbonModalDialog::RunCarbonModalDialog(dialog))
            break;
        profile.SetComments(dialog->GetComments());
        profile.SetProfileID(dialog->GetProfileID());
        profile.SetZanType(dialog->GetProfileType());
        if (!Connection())
            continue;

        WindowExchange exchange(*this);
        ProfileWorkflow workflow(*Connection(), [this](PrinterConnection&) { return RefreshForWorkflow(); });
        const WorkflowOutcome outcome =
            workflow.Add(profile, profile.GetProfileData(), [this, dialog, &progress](ZanType, uint32_t profileID) {
                dialog->BlockProfileID(profileID);
                CarbonAlert alert(CarbonAlert::kAlertStopAlert, QStringLiteral("ProfileIDCollisionError"),
                                  QStringLiteral("ProfileIDCollisionDesc"), &mBundle);
                alert.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
                alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
                alert.SetDefaultButton(2);
                alert.SetCancelButton(0);
                progress.Pause();
                const int16_t button = alert.Show();
                progress.Pause();
                return button == 1;
            });
        switch (outcome) {
        case WorkflowOutcome::kPrinterUnavailable:
            // The dialog comes back with the user's entries.
            ShowOutcomeAlert(outcome, &mBundle);
            done = false;
            break;
        case WorkflowOutcome::kNumberUsed:
            // Back to the dialog, the number now blocked.
            done = false;
            break;
        case WorkflowOutcome::kDone: dialog->Hide(); break;
        case WorkflowOutcome::kListUnavailable:
            // The upload went through; the application reports the list.
            dialog->Hide();
            result = false;
            break;
        default:
            // The printer did not take it: the list shows what it holds now.
            dialog->Hide();
            if (!workflow.CatalogueReread())
                Refresh();
            ShowOutcomeAlert(outcome, &mBundle);
            break;
        }
    }

    Unlock();
    delete dialog;
    return result;
}
