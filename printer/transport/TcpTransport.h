// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/transport/NameLookup.h"
#include "printer/transport/PrinterTransport.h"
#include "printer/transport/TcpSocket.h"

#include <QString>
#include <memory>
#include <vector>

// A raw TCP link to port 9100 of the printer.
//
// The address text of the endpoint (a host name, a dotted IPv4 address or an
// IPv6 address, bracketed or not) is resolved at every OpenLink, a host name
// on a worker thread (NameLookup) so that a name server that does not answer
// holds neither the caller's thread nor the user interface past the
// time-out; the addresses are tried in the resolver's order. The lookup, the
// connect and every wait for the printer are cut into short poll() slices
// with checkForDeath between them, so a silent printer ends with
// kPrinterTimedOut, a cancel ends a wait within a slice (kPrinterCancelled),
// and the progress window stays alive. A printer that closes its end ends
// the wait at once (kPrinterClosedByPeer). Sends have no time limit of their
// own: they end when the kernel took every byte or the link broke.
//
// Read serves from a receive buffer that one recv fills, so the answer
// reader's one-byte reads cost no system call each.
class TcpTransport final : public PrinterTransport {
public:
    static constexpr uint16_t kPrinterPort = 9100;
    // One poll() slice of a wait; the death timer is checked between slices.
    static constexpr int kPollSliceMilliseconds = 20;

    // port is for tests that cannot bind 9100; printers always listen there.
    explicit TcpTransport(const PrinterConnectInfo& info, uint16_t port = kPrinterPort);
    // Closes a link still held without an orderly disconnect.
    ~TcpTransport() override;

    ConnectionType GetConnectionType() const override { return kConnectionTCP; }
    // The localised "TCP".
    QString CopyTransportName() override;
    // "(<address text>)".
    QString CopyAdditionalNameInfo() override;

    PrinterStatus OpenLink() override;
    // Sends an orderly disconnect (shutdown of our sending side) and releases
    // the socket; kPrinterNotConnected without one.
    PrinterStatus CloseLink() override;
    // A reset: the unsent rest of a cancelled upload never reaches the printer.
    void AbortLink() override;
    // kPrinterNotConnected without a link.
    int32_t Read(char* buffer, uint32_t maximum) override;
    int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter) override;
    int32_t Write(const char* buffer, uint32_t length) override;
    // Empties the receive buffer and takes what the socket holds, without
    // waiting.
    void DiscardWaiting() override;

    // Host names resolve through resolver from now on; for tests.
    void SetResolverForTesting(NameLookup::Resolver resolver) { mResolver = std::move(resolver); }

private:
    // The endpoint's addresses, waiting for the worker in slices:
    // kPrinterLookupFailed when there is none or the time-out ran out,
    // kPrinterCancelled.
    PrinterStatus LookUp(std::vector<TcpAddress>& out);
    // Opens a fresh socket and connects it to peer within the death timer.
    PrinterStatus OpenByAddress(const TcpAddress& peer);
    // Waits until the socket is ready for events, in slices; kPrinterTimedOut
    // when the armed death timer runs out, kPrinterCancelled, 0 when ready.
    // With the timer not armed it waits a single slice and returns 1 when
    // nothing happened.
    int32_t WaitFor(short events);
    // One recv into into, waiting in slices while nothing has arrived: a
    // byte count, 0 after one idle slice with the timer not armed,
    // kPrinterClosedByPeer, or a status.
    int32_t ReceiveWaiting(char* into, uint32_t maximum);
    // Fills the receive buffer with one ReceiveWaiting.
    int32_t FillReceiveBuffer();
    // Reads and drops what the socket holds now, without waiting.
    void DrainArrived();

    PrinterConnectInfo mConnectInfo;
    QString mAddressString;
    uint16_t mPort = kPrinterPort;
    TcpSocket mEndpoint;
    NameLookup::Resolver mResolver;

    // Bytes received and not yet read: mReceiveBuffer[mReceiveStart, mReceiveEnd).
    std::unique_ptr<char[]> mReceiveBuffer;
    uint32_t mReceiveStart = 0;
    uint32_t mReceiveEnd = 0;
};
