#include "windows/flows/DeleteFlow.h"

#include "printer/PrinterConnection.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "toolkit/CarbonAlert.h"
#include "windows/StatusAlerts.h"
#include "windows/TesselWindow.h"

void DeleteFlow::Run()
{
    ProgressScope progress;
    CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("DeleteError"),
                      QStringLiteral("DeleteDescription"), &mBundle);
    alert.SetDefaultButtonText(CarbonAlert::ButtonText::Standard());
    alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    const int16_t button = alert.Show();
    progress.Pause();
    if (button != 1 || !Connection())
        return;

    ProfileBrowser& browser = mWindow.GetProfileBrowser();
    const ZanType kind = browser.GetCurrentProfileType();
    const uint32_t profileID = browser.GetCurrentProfileID();
    WindowExchange exchange(*this);
    ProfileWorkflow workflow(*Connection(), [this](PrinterConnection&) { return RefreshForWorkflow(); });
    const WorkflowOutcome outcome = workflow.Delete(kind, profileID);
    if (outcome == WorkflowOutcome::kDone)
        return;
    if (!workflow.CatalogueReread())
        Refresh();
    ShowOutcomeAlert(outcome, &mBundle);
}
