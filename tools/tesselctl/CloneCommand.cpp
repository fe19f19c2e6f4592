// tesselctl clone -p SOURCE --to TARGET [--replace]: every profile of one
// printer onto another, through a backup in a temporary folder.

#include "BackupRestore.h"
#include "Command.h"

#include <QTemporaryDir>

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
    target.info.address = arguments.Value(QStringLiteral("to")).trimmed().toUtf8();
    if (target.info.address.isEmpty()) {
        ReportAlert(kExitBadArguments, QStringLiteral("invalid-address"), "InvalidAddress", "InvalidAddressDesc");
        return kExitBadArguments;
    }

    const QTemporaryDir folder;
    if (!folder.isValid()) {
        PrintError(QStringLiteral("tesselctl clone: cannot make a temporary folder: %1\n").arg(folder.errorString()));
        return kExitBadArguments;
    }
    const int backedUp = BackUpPrinter(QStringLiteral("clone"), source, folder.path(), false);
    if (backedUp != kExitDone)
        return backedUp;
    return RestoreBackup(QStringLiteral("clone"), target, folder.path(), replace, keep);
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
