// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterConnection.h"
#include "printer/transport/TcpTransport.h"

#include <memory>

class SNMPPrinterList;

// A printer connection over TCP port 9100 (TcpTransport). One made without an
// endpoint never opens a link; it enumerates the printers on the local
// network by SNMP (SNMPPrinterList), which is no part of the transport.
class PrinterConnectionTCP : public PrinterConnection {
public:
    static constexpr uint16_t kPrinterPort = TcpTransport::kPrinterPort;
    static constexpr int kPollSliceMilliseconds = TcpTransport::kPollSliceMilliseconds;

    // port is for tests that cannot bind 9100; printers always listen there.
    explicit PrinterConnectionTCP(const PrinterConnectInfo& info, uint16_t port = kPrinterPort);
    // For discovery: no endpoint, no address text.
    PrinterConnectionTCP();
    ~PrinterConnectionTCP() override;

    using PrinterConnection::CopyPrinterName;
    int32_t GetPrinterCount() override;
    QString CopyPrinterName(uint32_t index) override;
    PrinterStatus GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) override;
    PrinterSearchState BeginPrinterSearch() override;
    PrinterSearchState ContinuePrinterSearch() override;
    void StopPrinterSearch() override;

    // Host names resolve through resolver from now on; for tests.
    void SetResolverForTesting(NameLookup::Resolver resolver) { mTcp.SetResolverForTesting(std::move(resolver)); }

private:
    TcpTransport& mTcp;
    std::unique_ptr<SNMPPrinterList> mDiscovery;
};
