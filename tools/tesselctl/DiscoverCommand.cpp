// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl discover: the printers that answer on the network, or on USB.

#include "Command.h"
#include "CommandText.h"
#include "JsonOutput.h"
#include "PrinterOptions.h"

#include "printer/PrinterConnection.h"
#include "printer/PrinterStatus.h"
#include "printer/snmp/DiscoverySettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

// Lists the printers that a search of the network or of USB finds. Discover reads the options into
// one Options object, creates the matching discovery connection, asks it for the number of
// printers and then for each one by index, and builds the JSON array and the plain list side by
// side. The network search can have its address, port and community overridden, which must happen
// before the settings are loaded. A failure to set up or to search ends the run through
// ReportFailure with a reason code.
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

void ParseOptions(const CommandArguments& arguments, Options* options)
{
    options->usb = arguments.IsSet(QStringLiteral("usb"));
    // Only options that were given are copied, so the others leave their override as it was
    // constructed.
    if (arguments.IsSet(QStringLiteral("broadcast")))
        options->overrides.address = arguments.Value(QStringLiteral("broadcast"));
    if (arguments.IsSet(QStringLiteral("port")))
        options->overrides.port = arguments.Value(QStringLiteral("port"));
    if (arguments.IsSet(QStringLiteral("community"))) {
        const QString value = arguments.Value(QStringLiteral("community"));
        options->overrides.community = value == QLatin1String("-") ? ReadCommunityFromInput() : value.toUtf8();
    }
}

int Discover(const CommandArguments& arguments)
{
    Options options;
    ParseOptions(arguments, &options);

    std::unique_ptr<PrinterConnection> discovery;
    if (options.usb) {
        discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionUSB);
        if (!discovery) {
            return ReportFailure(arguments.command, kExitPrinterUnavailable, QStringLiteral("discovery-unavailable"),
                                 Text("CtlNoUsbDiscovery"));
        }
    } else {
        // Has to come before LoadDiscoverySettings, or the check below would judge the settings
        // without the values from the command line.
        SetDiscoveryOverrides(options.overrides);
        // Settings are checked here as well, so that a bad one is named.
        const Result<DiscoverySettings> settings = LoadDiscoverySettings();
        if (!settings) {
            return ReportFailure(arguments.command, kExitBadArguments, QStringLiteral("bad-settings"),
                                 settings.reason());
        }
        discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
        if (!discovery) {
            return ReportFailure(arguments.command, kExitPrinterUnavailable, QStringLiteral("discovery-unavailable"),
                                 Text("CtlNoNetworkDiscovery"));
        }
    }

    const int32_t count = discovery->GetPrinterCount();
    // A negative count is a status code, which PrinterStatusToString turns into the message; zero
    // is a valid answer that gives an empty list.
    if (count < 0) {
        return ReportFailure(arguments.command, kExitPrinterUnavailable, QStringLiteral("discovery-failed"),
                             PrinterStatusToString(count));
    }

    QJsonArray printers;
    QString plain;
    for (int32_t i = 0; i < count; ++i) {
        PrinterConnectInfo info;
        // A printer whose details can't be read is left out of both lists and does not end the
        // run, so fewer than count may be shown.
        if (discovery->GetPrinterConnectInfo(static_cast<uint32_t>(i), info) != kPrinterOK)
            continue;
        const QString name = discovery->CopyPrinterName(static_cast<uint32_t>(i));
        const QString address = QString::fromUtf8(info.address);
        printers.append(QJsonObject {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}});
        // PlainText keeps a tab or line break in a printer's name from splitting the line or its
        // two fields; the JSON array gets the name unchanged, as JSON has its own escapes.
        plain += QStringLiteral("%1\t%2\n").arg(PlainText(address), PlainText(name));
    }

    SetJsonField(QStringLiteral("printers"), printers);
    // Standard output stays a list a script can read, empty or not.
    if (printers.isEmpty())
        PrintError(Text("CtlNoPrintersFound") + QLatin1Char('\n'));
    if (!JsonOutput())
        PrintOut(plain);
    return kExitDone;
}

const CommandRegistration
    kRegistration({QStringLiteral("discover"),
                   "CtlDiscoverSummary",
                   PrinterUse::kNone,
                   {
                       {{QStringLiteral("usb")}, {}, "CtlOptUsbDiscover"},
                       {{QStringLiteral("broadcast")}, QStringLiteral("ADDRESS"), "CtlOptBroadcast", ValueHint::kHost},
                       {{QStringLiteral("port")}, QStringLiteral("N"), "CtlOptPort", ValueHint::kNumber},
                       {{QStringLiteral("community")}, QStringLiteral("TEXT"), "CtlOptCommunity", ValueHint::kText},
                   },
                   {},
                   Discover});

} // namespace
