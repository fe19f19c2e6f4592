// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/ops/PrinterProbeAnswers.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "windows/flows/WindowFlow.h"

#include <optional>

// Adding profiles: the file chooser, the checks of the file, the edit dialog
// (again after a collision or an unanswering printer, with the user's
// entries), the upload and the list read again.
class AddFlow final : WindowFlow {
public:
    explicit AddFlow(TesselWindow& window) : WindowFlow(window) {}

    // The menu's add flow: the file chooser, then Run for that file.
    bool ChooseAndRun();
    // "Add Profiles…": the chooser with several files allowed, then RunInTurn.
    bool ChooseSeveralAndRun();
    // The flow for one local file. False only when the upload went through
    // and the following refresh could not read the list.
    bool Run(const QString& filePath, bool allowPrinterSelection);
    // Run for each file in turn; one that fails gets its alert and the rest
    // go on. False when a list could not be read after an upload (reported
    // here).
    bool RunInTurn(const QStringList& paths, bool allowPrinterSelection);

private:
    // Where the profile a replace removed is kept, or what became of it.
    void ShowKept(const ProfileWorkflow& workflow, WorkflowOutcome outcome = WorkflowOutcome::kDone);
    // The replace question's text, naming the stored profile it replaces.
    QString ReplaceText(ZanType kind, uint32_t profileID) const;
    // The ICC versions the file chooser offers: the printer's range, or
    // every version when it does not answer (Run asks again, and tells an
    // unavailable printer from a refused version); none when cancelled.
    std::optional<ICCVersionRange> ChooserVersions();
};
