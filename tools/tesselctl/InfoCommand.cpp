// tesselctl info -p HOST [--json]: what the printer says about itself.

#include "Command.h"
#include "PrinterOptions.h"

#include "printer/Progress.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Asks a printer about itself in a chain of probes and prints the answers as JSON or as aligned
// text. Everything that needs the printer happens between ConnectPrinter and Disconnect; the
// results are kept in locals, and output starts only after the connection is closed and the whole
// chain has succeeded.
int Info(const QStringList& arguments)
{
    PrinterTarget target;
    bool json = false;
    if (!TakeTargetAndJson(QStringLiteral("info"), arguments, target, json))
        return kExitBadArguments;

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    // Each probe tells "no" from "no answer"; a printer that stops answering
    // half-way is unavailable, not a printer without features.
    const int32_t model = connection->PJLPrinterModelName();
    // From here each probe runs only if the one before got an answer, and otherwise takes over its
    // status. If the file system probe returns -5, profiles and versions become -5 too, so the
    // single test of versions below catches a failure at any step. For fileSystem and profiles, 0
    // means yes and a positive value means no, which does not stop the chain.
    const int32_t fileSystem = model == kPrinterOK ? connection->PJLPrinterHasFileSystem() : model;
    const int32_t profiles = fileSystem >= 0 ? connection->PJLPrinterSupportsProfiles() : fileSystem;
    const int32_t versions = profiles >= 0 ? connection->PJLPrinterSupportICCProfile() : profiles;
    // Without a file system the space is not asked for, and 0 is shown as the free bytes.
    const uint64_t freeBytes = fileSystem == 0 ? connection->GetAvailableSpace() : 0;
    const QString displayName = versions == kPrinterOK ? connection->CopyPrinterName() : QString();
    connection->Disconnect();
    ProgressDialogReset();
    if (versions != kPrinterOK) {
        PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
        return kExitPrinterUnavailable;
    }

    // Read from the connection object after Disconnect, so these getters have to work without an
    // open connection.
    const QString modelName = connection->GetModelName();
    const QString minimum = VersionText(connection->GetSupportProfileVersionMin());
    const QString maximum = VersionText(connection->GetSupportProfileVersionMax());
    if (json) {
        QJsonObject info;
        // A model name that was never set becomes JSON null; a display name that is null is
        // written as an empty string.
        info.insert(QStringLiteral("model"), modelName.isNull() ? QJsonValue() : QJsonValue(modelName));
        info.insert(QStringLiteral("displayName"), displayName);
        info.insert(QStringLiteral("fileSystem"), fileSystem == 0);
        info.insert(QStringLiteral("handlesProfiles"), profiles == 0);
        info.insert(QStringLiteral("iccVersionMin"), minimum);
        info.insert(QStringLiteral("iccVersionMax"), maximum);
        PrintOut(QString::fromUtf8(JsonWithUnsigned(info, QStringLiteral("freeBytes"), freeBytes)));
        return kExitDone;
    }
    auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    QString text;
    text += QStringLiteral("model:            %1\n").arg(PlainText(modelName));
    text += QStringLiteral("display name:     %1\n").arg(PlainText(displayName));
    text += QStringLiteral("file system:      %1\n").arg(yesNo(fileSystem == 0));
    text += QStringLiteral("handles profiles: %1\n").arg(yesNo(profiles == 0));
    text += QStringLiteral("ICC versions:     %1 to %2\n").arg(minimum, maximum);
    text += QStringLiteral("free bytes:       %1\n").arg(freeBytes);
    PrintOut(text);
    return kExitDone;
}

const CommandRegistration kInfo("info", "info (-p HOST | --usb ADDRESS) [--json]", Info);

} // namespace
