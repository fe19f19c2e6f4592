#pragma once

#include "printer/PrinterConnection.h"
#include "printer/transport/NameLookup.h"
#include "printer/transport/TcpSocket.h"

#include <array>
#include <memory>
#include <vector>

class UdpSocket;

// Frees the discovery endpoint where UdpSocket is a complete type, so this
// header needs only its forward declaration.
struct UdpSocketDeleter {
    void operator()(UdpSocket* socket) const;
};

// The printer link over a raw TCP connection to port 9100.
//
// The address text of the endpoint (a host name, a dotted IPv4 address or an
// IPv6 address, bracketed or not) is resolved at every first Open, a host
// name on a worker thread (NameLookup) so that a name server that does not
// answer holds neither the caller's thread nor the user interface past the
// time-out; the addresses are tried in the resolver's order. The lookup, the
// connect and every wait for the printer are cut into short poll() slices
// with checkForDeath between them, so a silent printer ends with
// kPrinterTimedOut, Cancel ends a wait within a slice (kPrinterCancelled),
// and the progress window stays alive. A printer that
// closes its end ends the wait at once (kPrinterClosedByPeer). Sends have no
// time limit of their own: they end when the kernel took every byte or the
// link broke.
//
// Read serves from a receive buffer that one recv fills, so the answer
// reader's one-byte reads cost no system call each.
//
// A connection made without an endpoint (CreatePrinterConnectionForDiscovery)
// never opens a TCP link; it enumerates printers on the local network.
class PrinterConnectionTCP : public PrinterConnection {
public:
    static constexpr uint16_t kPrinterPort = 9100;
    // One poll() slice of a wait; the death timer is checked between slices.
    static constexpr int kPollSliceMilliseconds = 20;

    // port is for tests that cannot bind 9100; printers always listen there.
    explicit PrinterConnectionTCP(const PrinterConnectInfo& info, uint16_t port = kPrinterPort);
    // For discovery: no endpoint, no address text.
    PrinterConnectionTCP();
    // Closes a link still held without an orderly disconnect.
    ~PrinterConnectionTCP() override;

    ConnectionType GetConnectionType() const override;

    using PrinterConnection::CopyPrinterName;
    int32_t GetPrinterCount() override;
    QString CopyPrinterName(uint32_t index) override;
    PrinterStatus GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) override;

    // kPrinterNotConnected without a link.
    int32_t Read(char* buffer, uint32_t maximum) override;
    int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter) override;
    int32_t Write(const char* buffer, uint32_t length) override;
    // Empties the receive buffer and takes what the socket holds, without
    // waiting.
    void DiscardWaiting() override;

    // Host names resolve through resolver from now on; for tests.
    void SetResolverForTesting(NameLookup::Resolver resolver) { mResolver = std::move(resolver); }

    // The localised "TCP".
    QString CopyTransportName() override;
    // "(<address text>)".
    QString CopyAdditionalNameInfo() override;

    // Opens a fresh socket and connects it to an IPv4 or IPv6 address with
    // its port within the death timer.
    PrinterStatus OpenByAddress(const TcpAddress& peer);

    // Discovery (the printer list of the last GetPrinterCount).
    struct listEntry {
        QByteArray name; // the display name, UTF-8
        std::array<uint8_t, 4> ipAddress; // where the answer came from, first octet first
    };
    void clearPrinterList();

protected:
    PrinterStatus OpenLink() override;
    // Sends an orderly disconnect (shutdown of our sending side) and releases
    // the socket.
    PrinterStatus CloseLink() override;

private:
    // Waits until the socket is ready for events, in slices; kPrinterTimedOut
    // when the armed death timer runs out, 0 when ready. With the timer not
    // armed it waits a single slice and returns 1 when nothing happened.
    int32_t WaitFor(short events);
    // One recv into into, waiting in slices while nothing has arrived: a
    // byte count, 0 after one idle slice with the timer not armed,
    // kPrinterClosedByPeer, or a status.
    int32_t ReceiveWaiting(char* into, uint32_t maximum);
    // Fills the receive buffer with one ReceiveWaiting.
    int32_t FillReceiveBuffer();
    // Reads and drops what the socket holds now, without waiting.
    void DrainArrived();

    // The endpoint's addresses, waiting for the worker in slices:
    // kPrinterLookupFailed when there is none or the time-out ran out,
    // kPrinterCancelled.
    PrinterStatus LookUp(std::vector<TcpAddress>& out);

    TcpSocket mEndpoint;
    NameLookup::Resolver mResolver;
    QString mAddressString;
    uint16_t mPort = kPrinterPort;

    // Bytes received and not yet read: mReceiveBuffer[mReceiveStart, mReceiveEnd).
    std::unique_ptr<char[]> mReceiveBuffer;
    uint32_t mReceiveStart = 0;
    uint32_t mReceiveEnd = 0;

    // --- Discovery ---
    std::vector<std::unique_ptr<listEntry>> mPrinterList;
    std::unique_ptr<UdpSocket, UdpSocketDeleter> mDiscoveryEndpoint;
};
