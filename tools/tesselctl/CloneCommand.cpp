// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl clone -p SOURCE --to TARGET [--replace]: every profile of one
// printer onto another, streamed: read back, checked and uploaded one by
// one, the next read while the current one goes out.

#include "BackupRestore.h"
#include "Command.h"

#include "printer/Progress.h"
#include "printer/workflow/KeepFolder.h"

namespace {

int Clone(const CommandArguments& arguments)
{
    PrinterTarget source;
    if (!TargetOf(arguments, source))
        return kExitBadArguments;
    const bool replace = arguments.IsSet(QStringLiteral("replace"));
    KeepChoice keep;
    if (!KeepChoiceOf(arguments, keep))
        return kExitBadArguments;
    if (!arguments.IsSet(QStringLiteral("to")))
        return UsageError(arguments.command, Text("CtlNameTarget"));
    PrinterTarget target;
    // Trimmed first, so a value of blanks alone ends up empty and is refused below. Only the
    // address is set; everything else in target keeps its default.
    target.info.address = arguments.Value(QStringLiteral("to")).trimmed().toUtf8();
    if (target.info.address.isEmpty()) {
        ReportAlert(kExitBadArguments, QStringLiteral("invalid-address"), "InvalidAddress", "InvalidAddressDesc");
        return kExitBadArguments;
    }

    return ClonePrinter(arguments.command, source, target, replace, keep);
}

const CommandRegistration
    kClone({QStringLiteral("clone"),
            "CtlCloneSummary",
            PrinterUse::kOne,
            {
                {{QStringLiteral("to")}, QStringLiteral("HOST"), "CtlOptTo", ValueHint::kHost},
                {{QStringLiteral("replace")}, {}, "CtlOptReplaceRestore"},
                {{QStringLiteral("keep")}, QStringLiteral("DIR"), "CtlOptKeep", ValueHint::kFolder},
                {{QStringLiteral("no-keep")}, {}, "CtlOptNoKeep"},
            },
            {},
            Clone});

} // namespace

int ClonePrinter(const QString& command, const PrinterTarget& source, const PrinterTarget& target, bool replace,
                 const KeepChoice& keep)
{
    TerminalProgress progress;
    // The source comes first: when it cannot be reached or fails its check, the target is never
    // contacted.
    auto from = ConnectPrinter(source);
    if (!from || !CheckPrinterTakesProfiles(*from)) {
        ProgressDialogReset();
        return kExitPrinterUnavailable;
    }
    auto to = ConnectPrinter(target);
    // The null test must stay on the left, as the check dereferences the connection. Versions are
    // asked of the target alone, the printer that receives uploads; the source is only read.
    const bool usable = to && CheckPrinterTakesProfiles(*to, kAskVersions);
    if (to)
        to->Disconnect();
    ProgressDialogReset();
    if (!usable)
        return kExitPrinterUnavailable;

    CloneProgress told;
    // Clears the progress display before each message. A profile the source did not hand back
    // carries its reason in readFailure; everything else goes to PrintRestoreFailure, with an
    // empty path because no file is involved. The lambda captures by reference, so command must
    // outlive the CloneProfiles call.
    told.finished = [&](const RestoreResult& result) {
        ProgressDialogReset();
        if (result.status == RestoreResult::kNotRead)
            PrintError(QStringLiteral("tesselctl %1: %2 %3 (%4): %5\n")
                           .arg(command, KindWord(result.kind))
                           .arg(result.id)
                           .arg(PlainText(result.fileName), PlainText(result.readFailure)));
        else
            PrintRestoreFailure(command, result, QString());
    };
    // Stays null under --no-keep, which is how CloneProfiles is told to keep nothing. Otherwise an
    // empty folder name selects KeepFolder's default.
    std::shared_ptr<KeepFolder> kept;
    if (!keep.none)
        kept = keep.folder.isEmpty() ? std::make_shared<KeepFolder>() : std::make_shared<KeepFolder>(keep.folder);
    const CloneReport report = CloneProfiles(*from, *to, replace, told, {}, kept);
    from->Disconnect();
    ProgressDialogReset();
    // Without the source's list there are no results to print, so this ends before the report.
    if (!report.listed) {
        ReportUnavailable();
        return kExitPrinterUnavailable;
    }
    PrintNotTried(command, report.results);
    PrintRestoreResults(report.results);
    PrintKept(report.results, kept ? kept->Path() : QString());
    int status = RestoreExitStatus(report.results);
    // A source lost on the way can only raise the status. If the worst result was a used number
    // (4), the run ends with 2, because GravestStatus ranks by meaning and not by the larger
    // number.
    if (report.sourceGone)
        status = GravestStatus(status, kExitPrinterUnavailable);
    return status;
}
