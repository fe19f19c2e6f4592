// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimServer.h"

#include <QRandomGenerator>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

SimServer::SimServer(const SimStore& store, const SimPrinterSettings& settings, const SimFaults& faults,
                     const SimLinkSettings& links)
    : mStore(store), mSettings(settings), mFaults(faults), mLinkSettings(links)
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

// One link: the session on it and the fault modes' counts, which start
// again from 0 on every link.
class SimServer::Link {
public:
    Link(int client, int stopFd, const SimFaults& faults, int idleMilliseconds)
        : mClient(client), mStopFd(stopFd), mFaults(faults), mIdleMilliseconds(idleMilliseconds)
    {
    }

    // Sends one answer through the fault modes.
    void SendAnswer(const QByteArray& answer);
    bool SendAll(const char* data, size_t length);

    bool hung = false;
    bool closeNow = false;
    bool stopping = false;

private:
    // The echo line of answer, then lines of text until the link fails.
    void SendEndlessText(const QByteArray& answer);

    int mClient;
    int mStopFd;
    const SimFaults& mFaults;
    int mIdleMilliseconds;
    uint64_t mSent = 0;
};

struct SimServer::LinkEntry {
    int fd;
    uint64_t order;
    bool busy = false; // carrying out what it read
};

namespace {

// Bytes waiting to be read on a socket.
int Waiting(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Sleeps ms, or less when the stop descriptor fires; false then.
bool Pause(int stopFd, int ms)
{
    pollfd stop = {stopFd, POLLIN, 0};
    return ::poll(&stop, 1, ms) <= 0;
}

} // namespace

void SimServer::Run(int stopFd)
{
    uint64_t accepted = 0;
    for (;;) {
        int running = 0;
        {
            const std::lock_guard lock(mLinksLock);
            running = int(mLinks.size());
        }
        // At the limit, later clients wait in the backlog.
        const bool room = running < mLinkSettings.maxLinks;
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {mListener, POLLIN, 0}};
        if (::poll(fds, room ? 2 : 1, room ? -1 : 20) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (!room || !(fds[1].revents & POLLIN))
            continue;
        const int client = ::accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            continue;
        auto* entry = new LinkEntry {client, accepted++};
        {
            const std::lock_guard lock(mLinksLock);
            mLinks.push_back(entry);
        }
        // Detached, so that a long run keeps no thread of a link long gone;
        // the list tells when the last one has ended.
        std::thread([this, client, entry, stopFd] {
            Serve(client, *entry, stopFd);
            // Out of the list before the descriptor goes, so that no one
            // asks a number the system may already have given again.
            const std::lock_guard lock(mLinksLock);
            mLinks.remove(entry);
            ::close(client);
            delete entry;
            mLinksEnded.notify_all();
        }).detach();
    }
    // Every link sees the stop descriptor too.
    std::unique_lock lock(mLinksLock);
    mLinksEnded.wait(lock, [this] { return mLinks.empty(); });
}

bool SimServer::WaitForEarlierLinks(uint64_t order, int stopFd)
{
    for (;;) {
        bool earlierPending = false;
        {
            const std::lock_guard lock(mLinksLock);
            for (const LinkEntry* entry : mLinks) {
                if (entry->order < order && (entry->busy || Waiting(entry->fd) > 0))
                    earlierPending = true;
            }
        }
        if (!earlierPending)
            return true;
        if (!Pause(stopFd, 1))
            return false;
    }
}

void SimServer::Serve(int client, LinkEntry& self, int stopFd)
{
    Link link(client, stopFd, mFaults, mLinkSettings.idleMilliseconds);
    link.hung = mFaults.silent;
    PJLSession session(mStore, mSettings, [&](const QByteArray& answer) { link.SendAnswer(answer); });
    if (mFaults.unsolicitedStatus && !link.hung && !link.SendAll(kStatusBlock.constData(), kStatusBlock.size()))
        return;

    // A slow printer takes the data of a download in small blocks too, so a
    // client has time to do something while its upload is under way.
    const int pause = mFaults.slowMilliseconds;
    const size_t block = pause > 0 || mFaults.slowDataMilliseconds > 0 ? 64 * 1024 : 256 * 1024;
    std::vector<char> buffer(block);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastHeard = Clock::now();
    while (!link.closeNow && !link.stopping) {
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastHeard).count();
        const long long left = mLinkSettings.idleMilliseconds - idle;
        if (left <= 0)
            break; // the sender went away
        pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            return;
        if (ready <= 0)
            continue;
        if (pause > 0 && !Pause(stopFd, pause))
            return;
        if (!WaitForEarlierLinks(self.order, stopFd))
            return;
        const std::lock_guard job(mJob);
        {
            const std::lock_guard lock(mLinksLock);
            self.busy = true;
        }
        const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
        bool goOn = true;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // nothing after all
        } else if (got <= 0) {
            goOn = false;
        } else {
            lastHeard = Clock::now();
            // A hung printer swallows everything; a refused download ends
            // the job with the link.
            if (!link.hung && !session.Feed(buffer.data(), static_cast<size_t>(got)))
                goOn = false;
            // A slow link for data only: a full block is a download's body,
            // commands come in short reads and are taken at full speed.
            if (goOn && mFaults.slowDataMilliseconds > 0 && size_t(got) == block
                && !Pause(stopFd, mFaults.slowDataMilliseconds))
                goOn = false;
        }
        {
            const std::lock_guard lock(mLinksLock);
            self.busy = false;
        }
        if (!goOn)
            break;
    }
}

void SimServer::Link::SendAnswer(const QByteArray& answer)
{
    if (mFaults.endlessText) {
        SendEndlessText(answer);
        return;
    }
    const QByteArray bytes = mFaults.stale + (mFaults.unsolicitedStatus ? kStatusBlock : QByteArray()) + answer;
    size_t offset = 0;
    while (offset < static_cast<size_t>(bytes.size()) && !hung && !closeNow && !stopping) {
        uint64_t room = bytes.size() - offset;
        if (mFaults.stopAfter)
            room = std::min<uint64_t>(room, *mFaults.stopAfter > mSent ? *mFaults.stopAfter - mSent : 0);
        if (mFaults.closeAfter)
            room = std::min<uint64_t>(room, *mFaults.closeAfter > mSent ? *mFaults.closeAfter - mSent : 0);
        if (room > 0 && mFaults.slowMilliseconds > 0) {
            if (!Pause(mStopFd, mFaults.slowMilliseconds)) {
                stopping = true;
                return;
            }
            room = 1;
        }
        if (room > 0) {
            if (!SendAll(bytes.constData() + offset, room)) {
                closeNow = true;
                return;
            }
            offset += room;
            mSent += room;
        }
        if (mFaults.stopAfter && mSent >= *mFaults.stopAfter)
            hung = true;
        if (mFaults.closeAfter && mSent >= *mFaults.closeAfter)
            closeNow = true;
    }
}

void SimServer::Link::SendEndlessText(const QByteArray& answer)
{
    const qsizetype lineEnd = answer.indexOf('\n');
    const QByteArray echo = lineEnd < 0 ? answer : answer.left(lineEnd + 1);
    QByteArray text;
    while (text.size() < 64 * 1024)
        text += "MORE TEXT AND NEVER A FORM FEED\r\n";
    if (!SendAll(echo.constData(), size_t(echo.size()))) {
        closeNow = true;
        return;
    }
    while (SendAll(text.constData(), size_t(text.size()))) {
    }
    closeNow = true;
}

bool SimServer::Link::SendAll(const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t sent = ::send(mClient, data, length, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // A client that stopped reading is a client gone.
        pollfd fds[2] = {{mClient, POLLOUT, 0}, {mStopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, mIdleMilliseconds);
        if ((ready < 0 && errno != EINTR) || ready == 0)
            return false;
        if (fds[1].revents) {
            stopping = true;
            return false;
        }
    }
    return true;
}
