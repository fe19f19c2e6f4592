// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/CommentFlow.h"

#include "printer/PrinterConnection.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "windows/EditCommentWindow.h"
#include "windows/StatusAlerts.h"
#include "windows/TesselWindow.h"

// Lets the user edit the selected profile's comment and has ProfileWorkflow store it on the
// printer. The dialog is closed and the window unlocked before the exchange starts, and a failure
// or a cancel refreshes the list if the workflow has not.
void CommentFlow::Run()
{
    if (!Connection())
        return;
    ProgressScope progress;
    // The list stays valid while shown, whatever a refresh replaces.
    const std::shared_ptr<ProfileList> list = ShownList();
    const ColorProfile* record = SelectedRecord();
    if (!record)
        return;

    EditCommentWindow dialog(mBundle, Parent());
    dialog.SetProfile(*record);
    LockForDialog(nullptr, &dialog);
    dialog.Show();
    const bool cancelled = CarbonModalDialog::RunCarbonModalDialog(&dialog);
    const QString comment = dialog.GetComment();
    dialog.Hide();
    Unlock();
    // An unchanged comment ends here, so pressing OK without an edit does not contact the printer.
    if (cancelled || comment == record->GetComments() || !Connection())
        return;

    WindowExchange exchange(*this);
    ProfileWorkflow workflow(*Connection(), [this](PrinterConnection&) { return RefreshForWorkflow(); });
    const WorkflowResult outcome = workflow.EditComment(*record, comment);
    if (outcome.done())
        return;
    if (exchange.Cancelled()) {
        // A quitting application skips the refresh, as does a workflow that already read the list
        // again.
        if (!Stopping() && !workflow.CatalogueReread())
            Refresh();
        ShowCancelled("CancelledChangeDesc");
        return;
    }
    if (!workflow.CatalogueReread())
        Refresh();
    ShowOutcomeAlert(outcome, &mBundle);
}
