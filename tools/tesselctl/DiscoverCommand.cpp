// tesselctl discover: the printers that answer on the network, or on USB.

#include "Command.h"
#include "CommandText.h"
#include "JsonOutput.h"

#include "printer/PrinterConnection.h"
#include "printer/PrinterStatus.h"
#include "printer/snmp/DiscoverySettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

constexpr char kSynopsis[] = "discover [--usb] [--json] [--broadcast ADDRESS] [--port N] [--community TEXT|-]";

struct Options {
    bool usb = false;
    DiscoveryOverrides overrides;
};

// "-" reads the community from the first line of standard input, so that
// it need not stand in the process list.
QByteArray ReadCommunityFromInput()
{
    QTextStream input(stdin);
    return input.readLine().toUtf8();
}

bool ParseOptions(const QStringList& arguments, Options* options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--usb")) {
            options->usb = true;
        } else if (argument == QLatin1String("--broadcast") && hasValue) {
            options->overrides.address = arguments[++i];
        } else if (argument == QLatin1String("--port") && hasValue) {
            options->overrides.port = arguments[++i];
        } else if (argument == QLatin1String("--community") && hasValue) {
            const QString value = arguments[++i];
            options->overrides.community = value == QLatin1String("-") ? ReadCommunityFromInput() : value.toUtf8();
        } else {
            PrintError(QStringLiteral("tesselctl discover: unexpected argument \"%1\"\nusage: tesselctl %2\n")
                           .arg(PlainText(argument), QString::fromLatin1(kSynopsis)));
            return false;
        }
    }
    return true;
}

int Discover(const QStringList& arguments)
{
    Options options;
    if (!ParseOptions(arguments, &options))
        return kExitBadArguments;

    std::unique_ptr<PrinterConnection> discovery;
    if (options.usb) {
        discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionUSB);
        if (!discovery) {
            PrintError(QStringLiteral("tesselctl discover: USB discovery is unavailable\n"));
            return kExitPrinterUnavailable;
        }
    } else {
        SetDiscoveryOverrides(options.overrides);
        // Settings are checked here as well, so that a bad one is named.
        const Result<DiscoverySettings> settings = LoadDiscoverySettings();
        if (!settings) {
            PrintError(QStringLiteral("tesselctl: %1\n").arg(settings.reason()));
            return kExitBadArguments;
        }
        discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
        if (!discovery) {
            PrintError(QStringLiteral("tesselctl discover: network discovery is unavailable\n"));
            return kExitPrinterUnavailable;
        }
    }

    const int32_t count = discovery->GetPrinterCount();
    if (count < 0) {
        PrintError(QStringLiteral("tesselctl discover: %1\n").arg(PrinterStatusToString(count)));
        return kExitPrinterUnavailable;
    }

    QJsonArray printers;
    QString plain;
    for (int32_t i = 0; i < count; ++i) {
        PrinterConnectInfo info;
        if (discovery->GetPrinterConnectInfo(static_cast<uint32_t>(i), info) != kPrinterOK)
            continue;
        const QString name = discovery->CopyPrinterName(static_cast<uint32_t>(i));
        const QString address = QString::fromUtf8(info.address);
        printers.append(QJsonObject {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}});
        plain += QStringLiteral("%1\t%2\n").arg(PlainText(address), PlainText(name));
    }

    SetJsonField(QStringLiteral("printers"), printers);
    // Standard output stays a list a script can read, empty or not.
    if (printers.isEmpty())
        PrintError(QStringLiteral("No printers found.\n"));
    if (!JsonOutput())
        PrintOut(plain);
    return kExitDone;
}

const CommandRegistration kRegistration("discover", kSynopsis, Discover);

} // namespace
