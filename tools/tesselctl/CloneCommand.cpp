// tesselctl clone -p SOURCE --to TARGET [--replace]: every profile of one
// printer onto another, through a backup in a temporary folder.

#include "BackupRestore.h"
#include "Command.h"

#include <QTemporaryDir>

namespace {

// Copies one printer's profiles to another as a full backup followed by a full restore. Clone
// takes the source printer out of the arguments, accepts only --to and --replace among the rest,
// and passes the same temporary folder to BackUpPrinter and then RestoreBackup. The restore starts
// only after the backup returned kExitDone, so a source that cannot be read whole leaves the
// target untouched.
constexpr char kSynopsis[] = "clone (-p HOST | --usb ADDRESS) --to HOST [--replace]";

int Clone(const QStringList& given)
{
    QStringList arguments = given;
    PrinterTarget source;
    if (!TakePrinterTarget(QStringLiteral("clone"), arguments, source))
        return kExitBadArguments;
    PrinterTarget target;
    bool replace = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--replace")) {
            replace = true;
        } else if (argument == QLatin1String("--to") && i + 1 < arguments.size() && target.info.address.isEmpty()) {
            // Trimmed before the test, so a blank address is refused as invalid. A second --to, or
            // one without a value, never gets here: it fails the condition above and is reported
            // as unexpected.
            target.info.address = arguments[++i].trimmed().toUtf8();
            if (target.info.address.isEmpty()) {
                PrintAlert("InvalidAddress", "InvalidAddressDesc");
                return kExitBadArguments;
            }
        } else {
            PrintError(QStringLiteral("tesselctl clone: unexpected argument \"%1\"\nusage: tesselctl %2\n")
                           .arg(PlainText(argument), QString::fromLatin1(kSynopsis)));
            return kExitBadArguments;
        }
    }
    if (target.info.address.isEmpty()) {
        PrintError(QStringLiteral("tesselctl clone: name the target printer with --to HOST\nusage: tesselctl %1\n")
                       .arg(QString::fromLatin1(kSynopsis)));
        return kExitBadArguments;
    }

    // Has to outlive both calls below: its destructor deletes the folder with the backup in it, on
    // every return.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        PrintError(QStringLiteral("tesselctl clone: cannot make a temporary folder: %1\n").arg(folder.errorString()));
        return kExitBadArguments;
    }
    const int backedUp = BackUpPrinter(QStringLiteral("clone"), source, folder.path(), false);
    if (backedUp != kExitDone)
        return backedUp;
    return RestoreBackup(QStringLiteral("clone"), target, folder.path(), replace);
}

const CommandRegistration kClone("clone", kSynopsis, Clone);

} // namespace
