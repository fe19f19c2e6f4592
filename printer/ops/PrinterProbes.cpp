// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/ops/PrinterProbes.h"

#include "printer/PrinterConnection.h"

QString ToString(const ProbeAnswer& answer)
{
    switch (answer.what) {
    case ProbeAnswer::kYes: return QStringLiteral("yes");
    case ProbeAnswer::kNo: return QStringLiteral("no");
    case ProbeAnswer::kNoAnswer: break;
    }
    return QStringLiteral("no answer (%1)").arg(PrinterStatusToString(answer.status));
}

Readiness CheckReadiness(PrinterConnection& connection, ReadinessQuestions questions)
{
    Readiness readiness;
    // Read before any question, so that the early returns below also carry the range the
    // connection held.
    readiness.versions = {connection.GetSupportProfileVersionMin(), connection.GetSupportProfileVersionMax()};
    // Records the failed exchange's status in the shared readiness and returns a copy of it, so
    // each caller can leave in one statement.
    auto unavailable = [&](const ProbeAnswer& answer) {
        readiness.result = WorkflowResult(WorkflowOutcome::kPrinterUnavailable, answer.status);
        return readiness;
    };
    // Each bit is tested by itself: kAskAvailable | kAskVersions skips the middle block.
    if (questions & kAskAvailable) {
        if (const ProbeAnswer available = connection.PrinterAvailable(); !available.yes())
            return unavailable(available);
    }
    if (questions & kAskTakesProfiles) {
        const ProbeAnswer profiles = connection.PrinterHandlesProfiles();
        // answered() has to be tested before yes(), which is false for kNoAnswer as well: the
        // other way round, a dropped link would be reported as kNoProfileSupport.
        if (!profiles.answered())
            return unavailable(profiles);
        if (!profiles.yes()) {
            readiness.result = WorkflowOutcome::kNoProfileSupport;
            return readiness;
        }
        // Reached only after a yes to profiles, so a printer that lacks both is reported as
        // kNoProfileSupport.
        const ProbeAnswer fileSystem = connection.FileSystemExists();
        if (!fileSystem.answered())
            return unavailable(fileSystem);
        if (!fileSystem.yes()) {
            readiness.result = WorkflowOutcome::kNoFileSystem;
            return readiness;
        }
    }
    if (questions & kAskVersions) {
        // Without an answer the default range would refuse what the printer
        // may well take: that is an unavailable printer, not a version.
        if (const ProbeAnswer versions = connection.PrinterSupportICCProfiles(); !versions.yes())
            return unavailable(versions);
    }
    // Read again because the questions may have changed the connection's range since the first
    // reading. The result keeps its default, which is what ready() looks at.
    readiness.versions = {connection.GetSupportProfileVersionMin(), connection.GetSupportProfileVersionMax()};
    return readiness;
}
