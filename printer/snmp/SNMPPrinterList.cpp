// SPDX-License-Identifier: GPL-3.0-or-later
// SNMP discovery: one broadcast Get-Request, the answers of one second, the
// printers among them.

#include "printer/snmp/SNMPPrinterList.h"

#include "base/TesselInfo.h"
#include "base/TickClock.h"
#include "printer/PrinterStatus.h"
#include "printer/pjl/ProtocolLog.h"
#include "printer/snmp/DiscoverySettings.h"
#include "printer/snmp/SNMP.h"
#include "printer/snmp/SNMPDiscovery.h"
#include "printer/transport/UdpSocket.h"

#include <QtEndian>

#include <algorithm>

// Finds printers by SNMP and keeps them in arrival order for lookup by index. A discovery runs
// either in one blocking call, GetPrinterCount, or in steps, BeginSearch followed by
// ContinueSearch until the state says done; both start in PrepareRound and collect through Found
// into the same list. A stepwise round borrows the endpoint and the descriptions held here, so
// PrepareRound drops it before touching them. Starting either kind empties the list, so an index
// is good only until the next start.
SNMPPrinterList::SNMPPrinterList() = default;

SNMPPrinterList::~SNMPPrinterList() = default;

namespace {

const QByteArray kLoggedRequest = "SNMP get-request sysDescr.0";

int MillisecondsFor(int32_t ticks)
{
    // Rounds up so that the wait is not shorter than its ticks: at 60 ticks a second, one tick
    // becomes 17 ms, not 16. The product is taken in 64 bits so that it cannot overflow.
    return static_cast<int>((int64_t {ticks} * 1000 + kTicksPerSecond - 1) / kTicksPerSecond);
}

} // namespace

PrinterStatus SNMPPrinterList::PrepareRound(DiscoveryTarget& target)
{
    mSearch.reset();
    // Cleared before anything can fail, so a failed preparation leaves an empty list and not the
    // previous results.
    clearPrinterList();

    mDescriptions.clear();
    {
        TesselInfo info;
        const int count = info.GetSysDescriptionCount();
        for (int i = 0; i < count; ++i)
            mDescriptions.append(info.GetSysDescription(i));
    }

    const Result<DiscoverySettings> settings = LoadDiscoverySettings();
    if (!settings)
        return kPrinterBadArgument;
    // Has to come before the round's Begin, which builds the request with the community set here.
    if (!SNMPSetCommunity(settings->community.constData()))
        return kPrinterBadArgument;

    // The endpoint is made by the first discovery and kept for the later ones.
    if (!mDiscoveryEndpoint) {
        // Held locally until Open succeeds; after a failure the member stays empty and the next
        // discovery tries again.
        auto endpoint = std::make_unique<UdpSocket>();
        if (const PrinterStatus status = endpoint->Open(); status != kPrinterOK)
            return status;
        mDiscoveryEndpoint = std::move(endpoint);
    }

    // The community is a password: the log names the request, never it.
    target = settings->target;
    const uint32_t to = qFromBigEndian(target.address);
    mLogTarget = QByteArray::number(to >> 24) + '.' + QByteArray::number((to >> 16) & 0xff) + '.'
        + QByteArray::number((to >> 8) & 0xff) + '.' + QByteArray::number(to & 0xff) + ':'
        + QByteArray::number(target.port);
    ProtocolLog::Request(mLogTarget, kLoggedRequest);
    return kPrinterOK;
}

void SNMPPrinterList::Found(const DiscoveredPrinter& found)
{
    // Duplicates are not merged: a printer that answers twice gets two entries.
    mPrinterList.push_back(std::make_unique<listEntry>(listEntry {found.name, found.ipAddress}));
    const auto& ip = found.ipAddress;
    ProtocolLog::Answer(QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.' + QByteArray::number(ip[2])
                            + '.' + QByteArray::number(ip[3]),
                        "SNMP get-response: " + found.name);
}

int32_t SNMPPrinterList::GetPrinterCount()
{
    DiscoveryTarget target {};
    if (const PrinterStatus prepared = PrepareRound(target); prepared != kPrinterOK)
        return prepared;
    const PrinterStatus status = RunDiscoveryRound(*mDiscoveryEndpoint, target, mDescriptions,
                                                   [this](const DiscoveredPrinter& found) { Found(found); });
    // Printers found before the failure remain in the list, though the caller gets the status in
    // place of a count.
    if (status != kPrinterOK) {
        ProtocolLog::Failure(mLogTarget, kLoggedRequest, status);
        return status;
    }
    return static_cast<int32_t>(mPrinterList.size());
}

PrinterSearchState SNMPPrinterList::BeginSearch()
{
    DiscoveryTarget target {};
    if (const PrinterStatus prepared = PrepareRound(target); prepared != kPrinterOK)
        return {prepared, true};
    mSearch.emplace(*mDiscoveryEndpoint, target, mDescriptions);
    return SearchState(mSearch->Begin());
}

PrinterSearchState SNMPPrinterList::ContinueSearch()
{
    // No round exists before the first BeginSearch or after a failed one; the search then counts
    // as done, with whatever the list holds.
    if (!mSearch)
        return {static_cast<int32_t>(mPrinterList.size()), true};
    return SearchState(mSearch->Read([this](const DiscoveredPrinter& found) { Found(found); }));
}

void SNMPPrinterList::StopSearch()
{
    // The round is kept and only marked as over, so a later ContinueSearch takes no more answers
    // and reports done with the printers found so far.
    if (mSearch)
        mSearch->Stop();
}

PrinterSearchState SNMPPrinterList::SearchState(PrinterStatus status)
{
    if (status != kPrinterOK) {
        ProtocolLog::Failure(mLogTarget, kLoggedRequest, status);
        mSearch.reset();
        return {status, true};
    }
    PrinterSearchState state {static_cast<int32_t>(mPrinterList.size()), mSearch->IsOver()};
    if (!state.done) {
        state.descriptor = mDiscoveryEndpoint->Descriptor();
        // At least 1 ms, so that a window running out between IsOver and this line does not become
        // a wait of zero.
        state.waitMilliseconds = std::max(1, MillisecondsFor(mSearch->TicksLeft()));
    }
    return state;
}

QString SNMPPrinterList::CopyPrinterName(uint32_t index) const
{
    if (index >= mPrinterList.size())
        return {};
    return QString::fromUtf8(mPrinterList[index]->name);
}

PrinterStatus SNMPPrinterList::GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) const
{
    // info is left as it was when the index is past the end.
    if (index >= mPrinterList.size())
        return kPrinterIndexPastEnd;
    const auto& ip = mPrinterList[index]->ipAddress;
    info.address = QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.' + QByteArray::number(ip[2]) + '.'
        + QByteArray::number(ip[3]);
    return kPrinterOK;
}

void SNMPPrinterList::clearPrinterList() { mPrinterList.clear(); }
