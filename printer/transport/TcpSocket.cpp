// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/transport/TcpSocket.h"

#include "printer/PrinterStatus.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <unistd.h>

namespace {

// Wraps name resolution and one non-blocking socket, turning failures into printer statuses. An
// address from Resolve gives Create its family and StartConnect its peer; after kWouldBlock the
// caller polls for writability and calls FinishConnect. Receive and Send then move bytes until
// ShutdownSending and Reset, or Abort, end the link. An mFd of -1 means no socket.
PrinterStatus ResolveWithFlags(const char* host, uint16_t port, int flags, std::vector<TcpAddress>& out)
{
    out.clear();
    if (!host || !*host)
        return kPrinterLookupFailed;
    // "[fe80::1]" is how an IPv6 address is written where a port could
    // follow, and people write "[192.168.1.20]" the same way; the resolver
    // wants them bare. Only a bracketed literal loses them, never a name.
    std::string name(host);
    // "[::1]" has 5 characters, so substr(1, 3) leaves "::1"; an empty "[]" stays as it is.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
        in6_addr literal6 {};
        in_addr literal4 {};
        // inet_pton rejects a zone suffix such as "fe80::1%eth0", so a percent sign passes the
        // text on to getaddrinfo.
        if (::inet_pton(AF_INET6, name.c_str(), &literal6) != 1 && ::inet_pton(AF_INET, name.c_str(), &literal4) != 1
            && name.find('%') == std::string::npos)
            return kPrinterLookupFailed;
    }
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
    if (result != 0 || !found)
        return kPrinterLookupFailed;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        // The length check keeps the memcpy below within storage.
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            || entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TcpAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = static_cast<socklen_t>(entry->ai_addrlen);
        out.push_back(address);
    }
    ::freeaddrinfo(found);
    // Skipped entries may leave nothing, so kPrinterOK always means at least one address.
    return out.empty() ? kPrinterLookupFailed : kPrinterOK;
}

} // namespace

PrinterStatus TcpSocket::Resolve(const char* host, uint16_t port, std::vector<TcpAddress>& out)
{
    return ResolveWithFlags(host, port, 0, out);
}

PrinterStatus TcpSocket::ResolveNumeric(const char* host, uint16_t port, std::vector<TcpAddress>& out)
{
    // AI_NUMERICHOST makes a host name fail instead of being looked up, so NameLookup can call
    // this on the caller's thread.
    return ResolveWithFlags(host, port, AI_NUMERICHOST, out);
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    if (this != &other) {
        Reset();
        // The source is left with -1, so its destructor doesn't close the descriptor taken over
        // here.
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

PrinterStatus TcpSocket::Create(int family)
{
    Reset();
    mFd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mFd < 0) {
        const PrinterStatus status = PrinterStatusFromErrno(errno);
        return status == kPrinterIOError ? kPrinterSystemError : status;
    }
    // PJL commands are small and each waits for its answer: don't let Nagle
    // hold the command line back.
    int one = 1;
    ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return kPrinterOK;
}

int32_t TcpSocket::StartConnect(const TcpAddress& peer)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    if (::connect(mFd, reinterpret_cast<const sockaddr*>(&peer.storage), peer.length) == 0)
        return kPrinterOK;
    // An interrupted connect carries on in the background, so it is awaited like one in progress,
    // not started again.
    if (errno == EINPROGRESS || errno == EINTR)
        return kWouldBlock;
    return PrinterStatusFromErrno(errno);
}

PrinterStatus TcpSocket::FinishConnect()
{
    int error = 0;
    socklen_t length = sizeof error;
    // The outcome of the connect arrives in error; errno only tells why getsockopt itself failed.
    if (::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return PrinterStatusFromErrno(errno);
    return error == 0 ? kPrinterOK : PrinterStatusFromErrno(error);
}

int32_t TcpSocket::Receive(char* buffer, uint32_t maximum)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    for (;;) {
        const ssize_t n = ::recv(mFd, buffer, maximum, 0);
        // A maximum of 0 would also return 0 and look like a closed peer.
        if (n >= 0)
            return static_cast<int32_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kWouldBlock;
        return PrinterStatusFromErrno(errno);
    }
}

int32_t TcpSocket::Send(const char* buffer, uint32_t length)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    // Large blocks go out in pieces the return type can count.
    const uint32_t piece = length > (1u << 30) ? (1u << 30) : length;
    for (;;) {
        // May take fewer bytes than offered; the caller sends the rest. A piece is at most
        // 1073741824 bytes, which fits int32_t.
        const ssize_t n = ::send(mFd, buffer, piece, MSG_NOSIGNAL);
        if (n > 0)
            return static_cast<int32_t>(n);
        if (n == 0)
            return kWouldBlock;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kWouldBlock;
        return PrinterStatusFromErrno(errno);
    }
}

PrinterStatus TcpSocket::ShutdownSending()
{
    if (mFd < 0)
        return kPrinterNotConnected;
    // Only the sending half closes, so Receive can still drain what the printer sent.
    if (::shutdown(mFd, SHUT_WR) != 0)
        return PrinterStatusFromErrno(errno);
    return kPrinterOK;
}

void TcpSocket::Abort()
{
    if (mFd < 0)
        return;
    // Lingering for zero seconds makes close drop unsent data and reset the connection, so it must
    // be set before Reset.
    const linger now {1, 0};
    ::setsockopt(mFd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    Reset();
}

void TcpSocket::Reset()
{
    if (mFd >= 0) {
        ::close(mFd);
        // Forgetting the number keeps a later Reset from closing a descriptor that has since been
        // reused.
        mFd = -1;
    }
}
