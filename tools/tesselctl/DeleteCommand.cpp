// tesselctl delete -p HOST --kind K --id N: removes one stored profile.

#include "Command.h"
#include "PrinterOptions.h"
#include "WorkflowExit.h"

#include "printer/ProfileWorkflow.h"
#include "printer/Progress.h"
#include "profile/ProfileList.h"

namespace {

constexpr char kSynopsis[] = "delete (-p HOST | --usb ADDRESS) --kind rgb|printer|cmyk|link --id N";

int Delete(const QStringList& given)
{
    QStringList arguments = given;
    PrinterTarget target;
    if (!TakePrinterTarget(QStringLiteral("delete"), arguments, target))
        return kExitBadArguments;
    std::optional<ZanType> kind;
    std::optional<uint32_t> profileID;
    for (int i = 0; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == QLatin1String("--kind") && hasValue) {
            kind = KindFromWord(arguments[++i]);
            if (!kind) {
                PrintError(QStringLiteral("tesselctl delete: unknown kind \"%1\"\n").arg(PlainText(arguments[i])));
                return kExitBadArguments;
            }
        } else if (arguments[i] == QLatin1String("--id") && hasValue) {
            uint32_t id = 0;
            if (!ParseProfileID(QStringLiteral("delete"), arguments[++i], id))
                return kExitBadArguments;
            profileID = id;
        } else {
            PrintError(QStringLiteral("tesselctl delete: unexpected argument \"%1\"\n").arg(PlainText(arguments[i])));
            return kExitBadArguments;
        }
    }
    if (!kind || !profileID) {
        PrintError(QStringLiteral("usage: tesselctl %1\n").arg(QString::fromLatin1(kSynopsis)));
        return kExitBadArguments;
    }

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    // As for an upload, the catalogue is read again on a link of its own.
    bool linkOpen = true;
    ProfileWorkflow workflow(*connection, [&linkOpen](PrinterConnection& printer) {
        if (linkOpen)
            printer.Disconnect();
        linkOpen = false;
        printer.Refresh();
        return printer.GetProfileList();
    });
    const int status = [&]() -> int {
        if (!CheckPrinterTakesProfiles(*connection))
            return kExitPrinterUnavailable;
        const std::shared_ptr<ProfileList> before = connection->GetProfileList();
        if (!before) {
            PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
            return kExitPrinterUnavailable;
        }
        // A number that names nothing is a mistyped argument, not a deletion.
        if (!ListHolds(*before, *kind, *profileID)) {
            ProgressDialogReset();
            PrintError(QStringLiteral("tesselctl delete: the printer stores no %1 profile %2\n")
                           .arg(KindWord(*kind))
                           .arg(*profileID));
            return kExitBadArguments;
        }
        return ReportOutcome(workflow.Delete(*kind, *profileID));
    }();
    if (linkOpen)
        connection->Disconnect();
    return status;
}

const CommandRegistration kDelete("delete", kSynopsis, Delete);

} // namespace
