// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/DeleteFlow.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnection.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "toolkit/CarbonAlert.h"
#include "windows/StatusAlerts.h"
#include "windows/TesselWindow.h"

// Deletes the selected profile after a question that names it. Run takes kind and number from the
// record, asks, and passes them to ProfileWorkflow; success is silent, while a failure or a cancel
// refreshes the list if needed and then shows an alert.
void DeleteFlow::Run()
{
    // The list stays valid while shown, whatever a refresh replaces.
    const std::shared_ptr<ProfileList> list = ShownList();
    const ColorProfile* record = SelectedRecord();
    // A menu item may carry the command with no row selected: nothing to ask.
    if (!record || !Connection())
        return;
    // Read before the alert opens, so the delete acts on the very profile the question named.
    const ZanType kind = record->GetZanType();
    const uint32_t profileID = record->GetProfileID();

    ProgressScope progress;
    CarbonAlert alert(CarbonAlert::kAlertCautionAlert, Question(*record), QStringLiteral("DeleteDescription"),
                      &mBundle);
    alert.SetDefaultButtonText(QStringLiteral("DeleteButton"));
    alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    const int16_t button = alert.Show();
    progress.Pause();
    // Only button 1 deletes. The connection is tested again because the alert may have been open
    // for a while.
    if (button != 1 || !Connection())
        return;

    WindowExchange exchange(*this);
    ProfileWorkflow workflow(*Connection(), [this](PrinterConnection&) { return RefreshForWorkflow(); });
    const WorkflowResult outcome = workflow.Delete(kind, profileID);
    if (outcome.done())
        return;
    if (exchange.Cancelled()) {
        if (!Stopping() && !workflow.CatalogueReread())
            Refresh();
        ShowCancelled("CancelledChangeDesc");
        return;
    }
    if (!workflow.CatalogueReread())
        Refresh();
    ShowOutcomeAlert(outcome, &mBundle);
}

QString DeleteFlow::Question(const ColorProfile& record) const
{
    const ZanType kind = record.GetZanType();
    // A kind that is not known is looked up as type 4, so the question still gets a kind name.
    const QString kindName = TesselInfo(&mBundle).GetProfileType(IsKnownZanType(kind) ? kind : 4);
    const QString fileName = OneLine(record.GetFileName()).trimmed();
    if (fileName.isEmpty())
        return mBundle.CopyLocalizedString(QStringLiteral("DeleteQuestionNoName"))
            .arg(kindName)
            .arg(record.GetProfileID());
    // The file name is filled in last because each arg call searches the whole text again: in a
    // name like a%1.icc, an earlier place would let the next value land inside the name.
    return mBundle.CopyLocalizedString(QStringLiteral("DeleteQuestion"))
        .arg(kindName)
        .arg(record.GetProfileID())
        .arg(fileName);
}
