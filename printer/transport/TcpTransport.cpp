// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/transport/TcpTransport.h"

#include "base/Bundle.h"
#include "printer/Progress.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// One recv fills this much; the answer reader then takes its one-byte and
// 1024-byte reads from memory.
constexpr uint32_t kReceiveBufferSize = 64 * 1024;

// WaitFor's answer when a single slice passed with the timer not armed.
constexpr int32_t kNothingYet = 1;

} // namespace

TcpTransport::TcpTransport(const PrinterConnectInfo& info, uint16_t port)
    : mConnectInfo(info), mAddressString(QString::fromUtf8(info.address)), mPort(port)
{
}

// No orderly disconnect here: the descriptor just goes.
TcpTransport::~TcpTransport() = default;

QString TcpTransport::CopyTransportName() { return Bundle::Main().CopyLocalizedString(QStringLiteral("TCP")); }

QString TcpTransport::CopyAdditionalNameInfo() { return QStringLiteral("(%1)").arg(mAddressString); }

// --- Link ---------------------------------------------------------------------

PrinterStatus TcpTransport::OpenLink()
{
    // An embedded NUL would make the resolver see another name than we show.
    if (mConnectInfo.address.contains('\0'))
        return kPrinterLookupFailed;
    std::vector<TcpAddress> addresses;
    PrinterStatus status = LookUp(addresses);
    if (status != kPrinterOK)
        return status;
    // A name may stand for an IPv6 and an IPv4 address; one that refuses
    // goes on to the next, but a silent one has had its 20 seconds.
    for (const TcpAddress& address : addresses) {
        status = OpenByAddress(address);
        if (status == kPrinterOK || status == kPrinterTimedOut)
            break;
    }
    return status;
}

PrinterStatus TcpTransport::LookUp(std::vector<TcpAddress>& out)
{
    NameLookup lookup(mConnectInfo.address, mPort, mResolver);
    Waiter().resetDeathTimer();
    PrinterStatus status = kPrinterOK;
    while (!lookup.Wait(kPollSliceMilliseconds)) {
        // A name server that does not answer within the time-out is as good
        // as one that knows no such name.
        if (Waiter().checkForDeath()) {
            status = Waiter().IsCancelled() ? kPrinterCancelled : kPrinterLookupFailed;
            break;
        }
    }
    Waiter().cancelDeathTimer();
    if (status != kPrinterOK)
        return status;
    out = lookup.TakeAddresses();
    return lookup.Status();
}

PrinterStatus TcpTransport::OpenByAddress(const TcpAddress& peer)
{
    // Every link starts afresh: a new socket, an empty receive buffer.
    mReceiveStart = mReceiveEnd = 0;
    PrinterStatus status = mEndpoint.Create(peer.Family());
    if (status != kPrinterOK)
        return status;
    if (!mReceiveBuffer)
        mReceiveBuffer = std::make_unique<char[]>(kReceiveBufferSize);

    Waiter().resetDeathTimer();
    int32_t started = mEndpoint.StartConnect(peer);
    if (started == TcpSocket::kWouldBlock) {
        do
            started = WaitFor(POLLOUT);
        while (started == kNothingYet);
        status = started == kPrinterOK ? mEndpoint.FinishConnect() : PrinterStatus(started);
    } else {
        status = PrinterStatus(started);
    }
    Waiter().cancelDeathTimer();
    if (status != kPrinterOK)
        mEndpoint.Reset();
    return status;
}

PrinterStatus TcpTransport::CloseLink()
{
    if (!mEndpoint.IsOpen())
        return kPrinterNotConnected;
    const PrinterStatus status = mEndpoint.ShutdownSending();
    // Whatever the printer still had queued is of no use now; reading it
    // lets the close go out as an orderly release rather than a reset.
    DrainArrived();
    mEndpoint.Reset();
    mReceiveStart = mReceiveEnd = 0;
    return status;
}

void TcpTransport::AbortLink()
{
    // The kernel may still hold megabytes of a stopped upload; a printer
    // that reads them at its own pace would keep the next job waiting.
    mEndpoint.Abort();
    mReceiveStart = mReceiveEnd = 0;
}

void TcpTransport::DiscardWaiting()
{
    if (!mEndpoint.IsOpen())
        return;
    mReceiveStart = mReceiveEnd = 0;
    DrainArrived();
}

void TcpTransport::DrainArrived()
{
    // Only what has arrived already, and a bounded amount of it: a printer
    // that keeps sending can hold neither the next command nor a close.
    char scrap[4096];
    for (int reads = 0; reads < 256 && mEndpoint.Receive(scrap, sizeof scrap) > 0; ++reads) {
    }
}

// --- Waiting --------------------------------------------------------------------

int32_t TcpTransport::WaitFor(short events)
{
    for (;;) {
        if (Waiter().IsCancelled())
            return kPrinterCancelled;
        pollfd entry {mEndpoint.Descriptor(), events, 0};
        const int ready = ::poll(&entry, 1, kPollSliceMilliseconds);
        // An error or hang-up counts as ready: the next call reports it.
        if (ready > 0)
            return kPrinterOK;
        if (ready < 0 && errno != EINTR)
            return PrinterStatusFromErrno(errno);
        if (!Waiter().IsDeathTimerArmed()) {
            ProgressDialogBusy();
            return Waiter().IsCancelled() ? kPrinterCancelled : kNothingYet;
        }
        if (Waiter().checkForDeath())
            return Waiter().IsCancelled() ? kPrinterCancelled : kPrinterTimedOut;
    }
}

// --- Bytes --------------------------------------------------------------------

int32_t TcpTransport::ReceiveWaiting(char* into, uint32_t maximum)
{
    for (;;) {
        const int32_t received = mEndpoint.Receive(into, maximum);
        if (received > 0)
            return received;
        // The printer closed its end: nothing more will come, so don't wait
        // for the timer to say so.
        if (received == 0)
            return kPrinterClosedByPeer;
        if (received != TcpSocket::kWouldBlock)
            return received;
        const int32_t waited = WaitFor(POLLIN);
        if (waited == kNothingYet)
            return 0;
        if (waited < 0)
            return waited;
    }
}

int32_t TcpTransport::FillReceiveBuffer()
{
    const int32_t received = ReceiveWaiting(mReceiveBuffer.get(), kReceiveBufferSize);
    if (received > 0) {
        mReceiveStart = 0;
        mReceiveEnd = uint32_t(received);
    }
    return received;
}

int32_t TcpTransport::Read(char* buffer, uint32_t maximum)
{
    if (!mEndpoint.IsOpen())
        return kPrinterNotConnected;
    if (maximum == 0)
        return 0;
    // A large read with nothing buffered (a profile's body) is received
    // straight into the caller's buffer, saving a copy of every byte.
    if (mReceiveStart == mReceiveEnd && maximum >= kReceiveBufferSize)
        return ReceiveWaiting(buffer, maximum);
    if (mReceiveStart == mReceiveEnd) {
        const int32_t filled = FillReceiveBuffer();
        if (filled <= 0)
            return filled;
    }
    const uint32_t count = std::min(maximum, mReceiveEnd - mReceiveStart);
    std::memcpy(buffer, mReceiveBuffer.get() + mReceiveStart, count);
    mReceiveStart += count;
    return int32_t(count);
}

int32_t TcpTransport::ReadThrough(char* buffer, uint32_t maximum, char delimiter)
{
    if (!mEndpoint.IsOpen())
        return kPrinterNotConnected;
    if (maximum == 0)
        return 0;
    if (mReceiveStart == mReceiveEnd && maximum <= kReceiveBufferSize) {
        // Nothing buffered: receive straight into the caller's buffer and
        // keep only what follows the delimiter, which saves a copy of every
        // byte of a long text answer.
        const int32_t received = ReceiveWaiting(buffer, maximum);
        if (received <= 0)
            return received;
        const auto* found = static_cast<const char*>(std::memchr(buffer, delimiter, uint32_t(received)));
        if (!found)
            return received;
        const uint32_t count = uint32_t(found - buffer) + 1;
        mReceiveStart = 0;
        mReceiveEnd = uint32_t(received) - count;
        std::memcpy(mReceiveBuffer.get(), buffer + count, mReceiveEnd);
        return int32_t(count);
    }
    if (mReceiveStart == mReceiveEnd) {
        const int32_t filled = FillReceiveBuffer();
        if (filled <= 0)
            return filled;
    }
    const char* start = mReceiveBuffer.get() + mReceiveStart;
    uint32_t count = std::min(maximum, mReceiveEnd - mReceiveStart);
    if (const void* found = std::memchr(start, delimiter, count))
        count = uint32_t(static_cast<const char*>(found) - start) + 1;
    std::memcpy(buffer, start, count);
    mReceiveStart += count;
    return int32_t(count);
}

int32_t TcpTransport::Write(const char* buffer, uint32_t length)
{
    if (!mEndpoint.IsOpen())
        return kPrinterNotConnected;
    if (length > uint32_t(std::numeric_limits<int32_t>::max()))
        return kPrinterBadArgument;
    // A printer that stops taking bytes would hold a send forever; the death
    // timer runs while a send waits and is re-armed by every byte taken.
    bool armed = false;
    uint32_t sent = 0;
    int32_t status = kPrinterOK;
    while (sent < length) {
        const int32_t n = mEndpoint.Send(buffer + sent, length - sent);
        if (n > 0) {
            sent += uint32_t(n);
            if (armed)
                Waiter().resetDeathTimer();
            continue;
        }
        if (n != TcpSocket::kWouldBlock) {
            status = n;
            break;
        }
        if (!armed) {
            Waiter().resetDeathTimer();
            armed = true;
        }
        const int32_t waited = WaitFor(POLLOUT);
        if (waited < 0) {
            status = waited;
            break;
        }
    }
    if (armed)
        Waiter().cancelDeathTimer();
    return status < 0 ? status : int32_t(sent);
}
