// SPDX-License-Identifier: GPL-3.0-or-later
// SNMP discovery: one broadcast Get-Request, the answers of one second, the
// printers among them.

#include "printer/snmp/SNMPPrinterList.h"

#include "base/TesselInfo.h"
#include "printer/PrinterStatus.h"
#include "printer/pjl/ProtocolLog.h"
#include "printer/snmp/DiscoverySettings.h"
#include "printer/snmp/SNMP.h"
#include "printer/snmp/SNMPDiscovery.h"
#include "printer/transport/UdpSocket.h"

#include <QtEndian>

SNMPPrinterList::SNMPPrinterList() = default;

SNMPPrinterList::~SNMPPrinterList() = default;

int32_t SNMPPrinterList::GetPrinterCount()
{
    clearPrinterList();

    QStringList descriptions;
    {
        TesselInfo info;
        const int count = info.GetSysDescriptionCount();
        for (int i = 0; i < count; ++i)
            descriptions.append(info.GetSysDescription(i));
    }

    const Result<DiscoverySettings> settings = LoadDiscoverySettings();
    if (!settings)
        return kPrinterBadArgument;
    if (!SNMPSetCommunity(settings->community.constData()))
        return kPrinterBadArgument;

    // The endpoint is made by the first discovery and kept for the later ones.
    if (!mDiscoveryEndpoint) {
        auto endpoint = std::make_unique<UdpSocket>();
        if (const PrinterStatus status = endpoint->Open(); status != kPrinterOK)
            return status;
        mDiscoveryEndpoint = std::move(endpoint);
    }

    // The community is a password: the log names the request, never it.
    const uint32_t to = qFromBigEndian(settings->target.address);
    const QByteArray target = QByteArray::number(to >> 24) + '.' + QByteArray::number((to >> 16) & 0xff) + '.'
        + QByteArray::number((to >> 8) & 0xff) + '.' + QByteArray::number(to & 0xff) + ':'
        + QByteArray::number(settings->target.port);
    const QByteArray request = "SNMP get-request sysDescr.0";
    ProtocolLog::Request(target, request);
    const PrinterStatus status =
        RunDiscoveryRound(*mDiscoveryEndpoint, settings->target, descriptions, [this](const DiscoveredPrinter& found) {
            mPrinterList.push_back(std::make_unique<listEntry>(listEntry {found.name, found.ipAddress}));
            const auto& ip = found.ipAddress;
            ProtocolLog::Answer(QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.'
                                    + QByteArray::number(ip[2]) + '.' + QByteArray::number(ip[3]),
                                "SNMP get-response: " + found.name);
        });
    if (status != kPrinterOK) {
        ProtocolLog::Failure(target, request, status);
        return status;
    }
    return static_cast<int32_t>(mPrinterList.size());
}

QString SNMPPrinterList::CopyPrinterName(uint32_t index) const
{
    if (index >= mPrinterList.size())
        return {};
    return QString::fromUtf8(mPrinterList[index]->name);
}

PrinterStatus SNMPPrinterList::GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) const
{
    if (index >= mPrinterList.size())
        return kPrinterIndexPastEnd;
    const auto& ip = mPrinterList[index]->ipAddress;
    info.address = QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.' + QByteArray::number(ip[2]) + '.'
        + QByteArray::number(ip[3]);
    return kPrinterOK;
}

void SNMPPrinterList::clearPrinterList() { mPrinterList.clear(); }
