// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"
#include "printer/transport/PrinterTransport.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class UdpSocket;

// The printers on the local network, found by one SNMP broadcast round
// (printer/snmp/SNMPDiscovery.h) with the discovery settings of the
// preferences. What a TCP connection made for discovery enumerates.
//
// The UDP endpoint is made by the first round and kept for the later ones.
class SNMPPrinterList {
public:
    SNMPPrinterList();
    ~SNMPPrinterList();
    SNMPPrinterList(const SNMPPrinterList&) = delete;
    SNMPPrinterList& operator=(const SNMPPrinterList&) = delete;

    // A fresh round: the number of printers found, or a negative status.
    int32_t GetPrinterCount();
    // Of the last round: the display name, null past the end.
    QString CopyPrinterName(uint32_t index) const;
    // Of the last round: the dotted address; kPrinterIndexPastEnd, record
    // unchanged, past the end.
    PrinterStatus GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) const;

    struct listEntry {
        QByteArray name; // the display name, UTF-8
        std::array<uint8_t, 4> ipAddress; // where the answer came from, first octet first
    };
    void clearPrinterList();

private:
    std::vector<std::unique_ptr<listEntry>> mPrinterList;
    std::unique_ptr<UdpSocket> mDiscoveryEndpoint;
};
