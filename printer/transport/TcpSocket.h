// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"

#include <cstdint>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

// One peer address, IPv4 or IPv6, with its port.
struct TcpAddress {
    sockaddr_storage storage {};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
};

// Owns one non-blocking TCP socket descriptor (IPv4 or IPv6) and closes it on
// destruction. Calls return 0 or a byte count on success and a negative
// status of printer/PrinterStatus.h on failure; "would block" is reported as
// kWouldBlock, which is neither a count nor a status, so callers can wait
// with poll() and try again.
class TcpSocket {
public:
    static constexpr int32_t kWouldBlock = std::numeric_limits<int32_t>::min();

    TcpSocket() = default;
    ~TcpSocket() { Reset(); }
    TcpSocket(TcpSocket&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    bool IsOpen() const { return mFd >= 0; }
    int Descriptor() const { return mFd; }

    // Resolves host for port (host byte order): a host name, a dotted IPv4
    // address, or an IPv6 address with or without its brackets ("[::1]").
    // The addresses in the resolver's order of preference; kPrinterLookupFailed
    // when there is none. host must be NUL-terminated with no NUL inside.
    // May wait for the name service as long as it takes: see NameLookup.
    static PrinterStatus Resolve(const char* host, uint16_t port, std::vector<TcpAddress>& out);
    // The same for a numeric address only, never asking the name service:
    // kPrinterLookupFailed for a host name.
    static PrinterStatus ResolveNumeric(const char* host, uint16_t port, std::vector<TcpAddress>& out);

    // A fresh non-blocking, close-on-exec socket of that family (AF_INET or
    // AF_INET6); closes any held one first.
    PrinterStatus Create(int family = AF_INET);
    // Starts connecting to an address of the socket's family: 0 when
    // connected at once, kWouldBlock while in progress, else a status.
    int32_t StartConnect(const TcpAddress& peer);
    // The outcome of a connect in progress, once poll() saw the socket writable.
    PrinterStatus FinishConnect();
    // A byte count (0 means the peer closed its end), kWouldBlock, or a status.
    int32_t Receive(char* buffer, uint32_t maximum);
    // A byte count of at least 1, kWouldBlock, or a status. Never raises SIGPIPE.
    int32_t Send(const char* buffer, uint32_t length);
    // Orderly release: no more bytes from us.
    PrinterStatus ShutdownSending();
    // Closes the descriptor (no orderly release).
    void Reset();
    // Closes it with a reset: what is still queued for the peer is thrown
    // away instead of being delivered after we have gone.
    void Abort();

private:
    int mFd = -1;
};
