/*
 * Wraps the POSIX calls of one non-blocking TCP socket and turns errno into printer statuses. The
 * order is Create, StartConnect, FinishConnect if the connect was still in progress, then Send and
 * Receive. None of the calls waits; kWouldBlock hands the waiting to the caller.
 */
#include "printer/TcpSocket.h"

#include "printer/PrinterStatus.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Reset();
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

int32_t TcpSocket::Create()
{
    Reset();
    mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mFd < 0) {
        const int32_t status = PrinterStatusFromErrno(errno);
        // No transfer has been tried yet, so an I/O error would mislead here; it becomes a system
        // error.
        return status == kPrinterIOError ? kPrinterSystemError : status;
    }
    // PJL commands are small and each waits for its answer: don't let Nagle
    // hold the command line back.
    int one = 1;
    ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return kPrinterOK;
}

int32_t TcpSocket::StartConnect(uint32_t address, uint16_t port)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    // Stored unswapped: the caller passes htons(9100), not 9100.
    peer.sin_port = port;
    peer.sin_addr.s_addr = address;
    if (::connect(mFd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return kPrinterOK;
    // An interrupted connect carries on in the background, so it is waited for like one in
    // progress, not started again.
    if (errno == EINPROGRESS || errno == EINTR)
        return kWouldBlock;
    return PrinterStatusFromErrno(errno);
}

int32_t TcpSocket::FinishConnect()
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call would no longer see the failure.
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
        if (n >= 0)
            return static_cast<int32_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kWouldBlock;
        return PrinterStatusFromErrno(errno);
    }
}

// May send less than length, at most 1 GiB per call; the caller moves on by the returned count and
// calls again.
int32_t TcpSocket::Send(const char* buffer, uint32_t length)
{
    if (mFd < 0)
        return kPrinterNotConnected;
    // Large blocks go out in pieces the return type can count.
    const uint32_t piece = length > (1u << 30) ? (1u << 30) : length;
    for (;;) {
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

int32_t TcpSocket::ShutdownSending()
{
    if (mFd < 0)
        return kPrinterNotConnected;
    if (::shutdown(mFd, SHUT_WR) != 0)
        return PrinterStatusFromErrno(errno);
    return kPrinterOK;
}

void TcpSocket::Reset()
{
    if (mFd >= 0) {
        ::close(mFd);
        // Marks the object empty, so a later Reset or the destructor cannot close a descriptor
        // number the system has since given to something else.
        mFd = -1;
    }
}
