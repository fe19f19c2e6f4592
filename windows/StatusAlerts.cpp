// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/StatusAlerts.h"

#include "base/Bundle.h"
#include "printer/Progress.h"
#include "printer/workflow/OutcomeMessages.h"
#include "toolkit/CarbonAlert.h"

// Turns a workflow result into alert text, either as bare keys for a caller or as a dialog shown
// at once. Both paths ask MessageFor, and a null title key there means the outcome has no alert.
std::optional<AlertKeys> AlertKeysFor(const WorkflowResult& result)
{
    const OutcomeMessage message = MessageFor(result);
    if (!message.titleKey)
        return std::nullopt;
    return AlertKeys {QString::fromLatin1(message.titleKey), QString::fromLatin1(message.descriptionKey)};
}

bool ShowOutcomeAlert(const WorkflowResult& result, const Bundle* bundle, const QString& printer)
{
    const OutcomeMessage message = MessageFor(result, !printer.isEmpty());
    if (!message.titleKey)
        return false;
    // The title stays a key unless it names the printer; then it is localized here, because arg
    // can fill the placeholder only in the final text.
    QString title = QString::fromLatin1(message.titleKey);
    // A text that is no key shows as it stands.
    if (message.titleNamesPrinter)
        title = (bundle ? *bundle : Bundle::Main()).CopyLocalizedString(title).arg(printer);
    ProgressDialogReset();
    CarbonAlert alert(message.alert == MessageAlert::kCaution ? CarbonAlert::kAlertCautionAlert
                                                              : CarbonAlert::kAlertStopAlert,
                      title, QString::fromLatin1(message.descriptionKey), bundle);
    alert.Show();
    ProgressDialogReset();
    return true;
}
