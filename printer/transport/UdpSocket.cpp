// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/transport/UdpSocket.h"

#include "printer/PrinterStatus.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Sends and receives single IPv4 datagrams on one non-blocking descriptor, turning system errors
// into printer statuses. Open must succeed before the other calls, which otherwise return
// kPrinterNotConnected. A caller sends, waits in WaitReadable, then calls ReceiveFrom until it
// reports kPrinterNoData, since a finished wait does not promise a datagram.
PrinterStatus UdpSocket::Open()
{
    Close();
    mFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mFd < 0)
        return kPrinterSystemError;

    // Linux refuses a send to a broadcast address unless asked first.
    int one = 1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::setsockopt(mFd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0
        || ::bind(mFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // errno is read before Close, whose own system call may overwrite it.
        const PrinterStatus status = PrinterStatusFromErrno(errno);
        Close();
        return status == kPrinterIOError ? kPrinterSystemError : status;
    }
    return kPrinterOK;
}

void UdpSocket::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    // With -1 stored, a second Close, such as the destructor's, cannot close a descriptor number
    // the system has since reused.
    mFd = -1;
}

PrinterStatus UdpSocket::SendTo(uint32_t address, uint16_t port, const uint8_t* data, size_t length)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    // Already in network byte order, so only the port is swapped: 9100 (0x238C) goes out as bytes
    // 23 8C.
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    for (;;) {
        const ssize_t sent =
            ::sendto(mFd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        if (sent >= 0)
            return static_cast<size_t>(sent) == length ? kPrinterOK : kPrinterIOError;
        if (errno == EINTR)
            continue;
        if (errno == EACCES)
            return kPrinterSystemError; // a broadcast without SO_BROADCAST, or a firewall's refusal
        return PrinterStatusFromErrno(errno);
    }
}

int32_t UdpSocket::ReceiveFrom(uint8_t* buffer, size_t capacity, DatagramSource* source)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    for (;;) {
        sockaddr_in peer {};
        // recvfrom overwrites this length, so each retry starts with the full size again.
        socklen_t peerLength = sizeof peer;
        // MSG_TRUNC: the size of the whole datagram, so a cut one shows.
        const ssize_t size =
            ::recvfrom(mFd, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (size >= 0) {
            if (source != nullptr) {
                std::memcpy(source->address.data(), &peer.sin_addr.s_addr, 4);
                source->port = ntohs(peer.sin_port);
            }
            // With capacity 512, a 700-byte datagram returns 700 but only 512 bytes are in buffer.
            // An empty datagram returns 0.
            return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kPrinterNoData;
        // An ICMP error of an earlier send (port unreachable) surfaces here;
        // it says nothing about the answers still to come.
        if (errno == ECONNREFUSED)
            continue;
        return PrinterStatusFromErrno(errno);
    }
}

PrinterStatus UdpSocket::WaitReadable(int milliseconds)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    pollfd entry {mFd, POLLIN, 0};
    // poll takes a negative time-out as "wait forever", so it becomes 0, a mere check.
    const int ready = ::poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds);
    // A signal ends the wait early and counts as success, like a time-out.
    if (ready < 0 && errno != EINTR)
        return PrinterStatusFromErrno(errno);
    return kPrinterOK;
}
