// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/PrinterConnectionTCP.h"

#include "printer/snmp/SNMPPrinterList.h"

// Runs a TCP link and printer discovery side by side. The base class owns the transport made here,
// and mTcp is a typed reference to that same object. Discovery calls go to an SNMPPrinterList made
// by the first GetPrinterCount or BeginPrinterSearch.
PrinterConnectionTCP::PrinterConnectionTCP(const PrinterConnectInfo& info, uint16_t port)
    : PrinterConnection(std::make_unique<TcpTransport>(info, port), info), mTcp(static_cast<TcpTransport&>(Transport()))
{
}

PrinterConnectionTCP::PrinterConnectionTCP() : PrinterConnectionTCP(PrinterConnectInfo {}) {}

// Defined here because destroying mDiscovery needs the complete SNMPPrinterList type, which the
// header only declares.
PrinterConnectionTCP::~PrinterConnectionTCP() = default;

int32_t PrinterConnectionTCP::GetPrinterCount()
{
    if (!mDiscovery)
        mDiscovery = std::make_unique<SNMPPrinterList>();
    return mDiscovery->GetPrinterCount();
}

PrinterSearchState PrinterConnectionTCP::BeginPrinterSearch()
{
    if (!mDiscovery)
        mDiscovery = std::make_unique<SNMPPrinterList>();
    return mDiscovery->BeginSearch();
}

PrinterSearchState PrinterConnectionTCP::ContinuePrinterSearch()
{
    // Before any search, the default state has done true, so a polling loop ends at once.
    return mDiscovery ? mDiscovery->ContinueSearch() : PrinterSearchState {};
}

void PrinterConnectionTCP::StopPrinterSearch()
{
    if (mDiscovery)
        mDiscovery->StopSearch();
}

QString PrinterConnectionTCP::CopyPrinterName(uint32_t index)
{
    return mDiscovery ? mDiscovery->CopyPrinterName(index) : QString();
}

PrinterStatus PrinterConnectionTCP::GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info)
{
    return mDiscovery ? mDiscovery->GetPrinterConnectInfo(index, info) : kPrinterIndexPastEnd;
}
