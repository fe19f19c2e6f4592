// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterSearch.h"
#include "printer/PrinterStatus.h"
#include "printer/snmp/SNMPDiscovery.h"
#include "printer/transport/PrinterTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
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
    // The same round taken a step at a time (PrinterConnection's
    // BeginPrinterSearch): the request goes out in BeginSearch, and each
    // ContinueSearch takes the answers queued so far without waiting.
    PrinterSearchState BeginSearch();
    PrinterSearchState ContinueSearch();
    // Ends the round before its window; what was found stays.
    void StopSearch();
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
    // Empties the list, reads the settings and opens the endpoint: 0 with
    // the round's target, or the status that stops the round.
    PrinterStatus PrepareRound(DiscoveryTarget& target);
    void Found(const DiscoveredPrinter& printer);
    PrinterSearchState SearchState(PrinterStatus status);

    std::vector<std::unique_ptr<listEntry>> mPrinterList;
    std::unique_ptr<UdpSocket> mDiscoveryEndpoint;
    QStringList mDescriptions;
    // How the log names the round's request and where it went.
    QByteArray mLogTarget;
    std::optional<DiscoveryRound> mSearch;
};
