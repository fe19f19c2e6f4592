// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl info -p HOST [--json]: what the printer says about itself.

#include "Command.h"
#include "JsonOutput.h"
#include "PrinterOptions.h"
#include "WorkflowExit.h"

#include "printer/Progress.h"

#include <QJsonObject>

namespace {

// Asks one printer for its model, file system, profile support, ICC versions and free space, and
// reports them as JSON members or as lines of text. The questions form a chain: each goes out only
// if the one before was answered, and the first failure is carried to the end as the status to
// report. All traffic ends before anything is printed, so a failure half-way leaves no partial
// report.
int Info(const CommandArguments& arguments)
{
    PrinterTarget target;
    if (!TargetOf(arguments, target))
        return kExitBadArguments;

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    // Each probe tells "no" from "no answer"; a printer that stops answering
    // half-way is unavailable, not a printer without features.
    const PrinterStatus model = connection->PJLPrinterModelName();
    // If the model query fails, its status travels through fileSystem and profiles into versions,
    // and the later probes are not sent. A plain "no" counts as an answer and lets the chain go
    // on.
    const ProbeAnswer fileSystem =
        model == kPrinterOK ? connection->PJLPrinterHasFileSystem() : ProbeAnswer::Unanswered(model);
    const ProbeAnswer profiles = fileSystem.answered() ? connection->PJLPrinterSupportsProfiles() : fileSystem;
    const PrinterStatus versions = profiles.answered() ? connection->PJLPrinterSupportICCProfile() : profiles.status;
    // Without a file system the space is not asked for and is reported as 0.
    const uint64_t freeBytes = fileSystem.yes() ? connection->GetAvailableSpace() : 0;
    const QString displayName = versions == kPrinterOK ? connection->CopyPrinterName() : QString();
    connection->Disconnect();
    ProgressDialogReset();
    if (versions != kPrinterOK)
        return ReportOutcome({WorkflowOutcome::kPrinterUnavailable, versions});

    // Read after Disconnect(), so these getters must work from what the probes left in the object.
    const QString modelName = connection->GetModelName();
    const QString minimum = VersionText(connection->GetSupportProfileVersionMin());
    const QString maximum = VersionText(connection->GetSupportProfileVersionMax());
    if (JsonOutput()) {
        SetJsonField(QStringLiteral("model"), StringOrNull(modelName));
        SetJsonField(QStringLiteral("displayName"), displayName);
        SetJsonField(QStringLiteral("fileSystem"), fileSystem.yes());
        SetJsonField(QStringLiteral("handlesProfiles"), profiles.yes());
        SetJsonField(QStringLiteral("iccVersionMin"), minimum);
        SetJsonField(QStringLiteral("iccVersionMax"), maximum);
        SetJsonField(QStringLiteral("freeBytes"), JsonUnsigned(freeBytes));
        return kExitDone;
    }
    auto yesNo = [](bool value) { return Text(value ? "CtlYes" : "CtlNo"); };
    const QString text = FieldLines({
        {Text("CtlInfoModel"), PlainText(modelName)},
        {Text("CtlInfoDisplayName"), PlainText(displayName)},
        {Text("CtlInfoFileSystem"), yesNo(fileSystem.yes())},
        {Text("CtlInfoHandlesProfiles"), yesNo(profiles.yes())},
        {Text("CtlInfoVersions"), Text("CtlInfoVersionRange").arg(minimum, maximum)},
        {Text("CtlInfoFreeBytes"), QString::number(qulonglong(freeBytes))},
    });
    PrintOut(text);
    return kExitDone;
}

// The two empty braces stand for no options of its own and no arguments. kMany also puts the
// command's name into the manual's list of those that take several printers.
const CommandRegistration kInfo({QStringLiteral("info"), "CtlInfoSummary", PrinterUse::kMany, {}, {}, Info});

} // namespace
