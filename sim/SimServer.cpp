/*
 * Offers the simulated printer on a TCP socket and bends its answers according to the chosen
 * faults. Listen or ListenOnFreeLoopback must succeed before Run, which accepts one client at a
 * time and hands it to Serve. Serve feeds received bytes to a PJLSession, whose answers come back
 * through SendAnswer and leave through SendAll. SendAnswer reports to Serve's loop through the
 * per-link flags mHung, mCloseNow and mStopping. The waits in poll also watch the stop descriptor,
 * so a stalled client does not hold up a stop.
 */
#include "sim/SimServer.h"

#include <QRandomGenerator>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SimServer::SimServer(const SimStore& store, const SimPrinterSettings& settings, const SimFaults& faults)
    : mStore(store), mSettings(settings), mFaults(faults)
{
}

SimServer::~SimServer()
{
    if (mListener >= 0)
        ::close(mListener);
}

namespace {
// What printers send on their own when their state changes, at any time.
const QByteArray kStatusBlock =
    QByteArrayLiteral("@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f");
} // namespace

bool SimServer::Listen(const QByteArray& address, uint16_t port, QString& error)
{
    addrinfo hints {};
    // An IPv6 address ("::1") listens as IPv6, so clients of both kinds can be tried.
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may return the same address several times, once for each
    // type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int lookup = getaddrinfo(address.constData(), service.constData(), &hints, &found);
    if (lookup != 0 || !found) {
        error = QStringLiteral("cannot resolve %1: %2")
                    .arg(QString::fromUtf8(address), QString::fromUtf8(gai_strerror(lookup)));
        return false;
    }
    // Large enough for either family. The first result is copied out so that the list can be freed
    // before the socket calls, which have several ways to fail.
    sockaddr_storage where {};
    const int family = found->ai_family;
    socklen_t whereLength = found->ai_addrlen;
    std::memcpy(&where, found->ai_addr, whereLength);
    freeaddrinfo(found);

    mListener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a restarted simulator bind while connections of the previous run are still
    // in TIME_WAIT.
    if (mListener < 0 || setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(mListener, reinterpret_cast<sockaddr*>(&where), whereLength) != 0 || ::listen(mListener, 16) != 0) {
        // ListenOnFreeLoopback reads this to tell an address in use from other failures. The
        // socket stays in mListener here; the caller or the destructor closes it.
        mListenErrno = errno;
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(QString::fromUtf8(address))
                    .arg(port)
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Reads the bound address back, because with port 0 the kernel has only now chosen the real
    // port.
    getsockname(mListener, reinterpret_cast<sockaddr*>(&where), &whereLength);
    mPort = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&where)->sin6_port)
                               : ntohs(reinterpret_cast<sockaddr_in*>(&where)->sin_port);
    return true;
}

bool SimServer::ListenOnFreeLoopback(uint16_t port, QByteArray& address, QString& error)
{
    QRandomGenerator& random = *QRandomGenerator::system();
    // Only EADDRINUSE is worth another draw; another error, such as a port that needs privileges,
    // would most likely repeat on each address. After 64 busy draws, error holds the message of
    // the last one.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // bounded excludes its upper end, so the second and fourth numbers run from 1 to 254 and
        // the third from 0 to 255. The second number is never 0, which keeps the result out of
        // 127.0.0.x.
        address = "127." + QByteArray::number(random.bounded(1, 255)) + '.' + QByteArray::number(random.bounded(0, 256))
            + '.' + QByteArray::number(random.bounded(1, 255));
        if (Listen(address, port, error))
            return true;
        if (mListener >= 0)
            ::close(mListener);
        // Marks the socket as closed, so that the destructor does not close a descriptor number
        // that may since belong to something else.
        mListener = -1;
        if (mListenErrno != EADDRINUSE)
            return false;
    }
    return false;
}

void SimServer::Run(int stopFd)
{
    for (;;) {
        pollfd fds[2] = {{mListener, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listener, so a stop wins over a client that is already waiting.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const bool goOn = Serve(client, stopFd);
        ::close(client);
        if (!goOn)
            return;
    }
}

bool SimServer::Serve(int client, int stopFd)
{
    // Fault state belongs to one link and is reset here, before the session can produce an answer.
    // A silent printer simply starts out hung.
    mSent = 0;
    mHung = mFaults.silent;
    mCloseNow = false;
    mStopping = false;
    // Feed calls this back while it runs, so the flags set by SendAnswer are seen by the loop
    // below once Feed returns.
    PJLSession session(mStore, mSettings, [&](const QByteArray& answer) { SendAnswer(client, stopFd, answer); });
    // Sent directly rather than through SendAnswer, so this block does not count towards stopAfter
    // or closeAfter.
    if (mFaults.unsolicitedStatus && !mHung && !SendAll(client, stopFd, kStatusBlock.constData(), kStatusBlock.size()))
        return !mStopping;

    std::vector<char> buffer(256 * 1024);
    while (!mCloseNow && !mStopping) {
        pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            return false;
        const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // Zero means that the client closed its side; a negative result here is a real socket
        // error. Both end this link but not the server.
        if (got <= 0)
            break;
        if (mHung)
            continue; // a hung printer swallows everything
        if (!session.Feed(buffer.data(), static_cast<size_t>(got)))
            break; // a refused download: the job is aborted with the link
    }
    return !mStopping;
}

void SimServer::SendAnswer(int client, int stopFd, const QByteArray& answer)
{
    if (mFaults.endlessText) {
        SendEndlessText(client, stopFd, answer);
        return;
    }
    // Stale bytes and the status block become part of the answer, so they use up the stopAfter and
    // closeAfter budgets too.
    const QByteArray bytes = mFaults.stale + (mFaults.unsolicitedStatus ? kStatusBlock : QByteArray()) + answer;
    size_t offset = 0;
    while (offset < static_cast<size_t>(bytes.size()) && !mHung && !mCloseNow && !mStopping) {
        uint64_t room = bytes.size() - offset;
        // With stopAfter 10 and 4 bytes already sent, a 20-byte answer gets room for 6; then mSent
        // is 10 and the link hangs. The comparison comes before the subtraction because the
        // unsigned difference would wrap.
        if (mFaults.stopAfter)
            room = std::min<uint64_t>(room, *mFaults.stopAfter > mSent ? *mFaults.stopAfter - mSent : 0);
        if (mFaults.closeAfter)
            room = std::min<uint64_t>(room, *mFaults.closeAfter > mSent ? *mFaults.closeAfter - mSent : 0);
        if (room > 0 && mFaults.slowMilliseconds > 0) {
            // The poll doubles as the pause: a timeout means go on with one byte, a ready
            // descriptor means stop.
            pollfd stop = {stopFd, POLLIN, 0};
            if (::poll(&stop, 1, mFaults.slowMilliseconds) > 0) {
                mStopping = true;
                return;
            }
            room = 1;
        }
        if (room > 0) {
            if (!SendAll(client, stopFd, bytes.constData() + offset, room)) {
                mCloseNow = true;
                return;
            }
            offset += room;
            mSent += room;
        }
        // Checked even when room was 0, as with a limit of 0; otherwise the loop would spin
        // without progress.
        if (mFaults.stopAfter && mSent >= *mFaults.stopAfter)
            mHung = true;
        if (mFaults.closeAfter && mSent >= *mFaults.closeAfter)
            mCloseNow = true;
    }
}

void SimServer::SendEndlessText(int client, int stopFd, const QByteArray& answer)
{
    const qsizetype lineEnd = answer.indexOf('\n');
    const QByteArray echo = lineEnd < 0 ? answer : answer.left(lineEnd + 1);
    QByteArray text;
    while (text.size() < 64 * 1024)
        text += "MORE TEXT AND NEVER A FORM FEED\r\n";
    if (!SendAll(client, stopFd, echo.constData(), size_t(echo.size()))) {
        mCloseNow = true;
        return;
    }
    // Ends when the client goes away or a stop is requested, since SendAll returns false for both.
    while (SendAll(client, stopFd, text.constData(), size_t(text.size()))) {
    }
    mCloseNow = true;
}

bool SimServer::SendAll(int client, int stopFd, const char* data, size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed link into an error return; by default SIGPIPE
        // would end the process.
        const ssize_t sent = ::send(client, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // The client socket is non-blocking, so a full send buffer is waited out here, together
        // with the stop descriptor.
        pollfd fds[2] = {{client, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents) {
            mStopping = true;
            return false;
        }
    }
    return true;
}
