// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LoopbackPeer.h"

#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Serves scripted TCP connections to tests. The constructor listens on a numeric address and,
// given a callback, starts a thread that accepts one connection at a time, passes its descriptor
// to the callback and closes it. WaitServed waits for the count that thread raises under the
// mutex. Destruction sets the stop flag, then the release, so that a callback blocked in Wait can
// return, and joins the thread before closing the listener it polls.
void PeerRelease::Set()
{
    {
        std::lock_guard lock(mMutex);
        mSet = true;
    }
    mChanged.notify_all();
}

void PeerRelease::Wait()
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return mSet; });
}

LoopbackPeer::LoopbackPeer(std::function<void(int)> serve, int backlog, PeerRelease* release, const char* address)
    : mServe(std::move(serve)), mRelease(release)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address, "0", &hints, &found) != 0 || !found)
        return;
    mListener = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Must come before freeaddrinfo, since bind reads the address from that list.
    const bool listening = mListener >= 0 && ::bind(mListener, found->ai_addr, found->ai_addrlen) == 0
        && ::listen(mListener, backlog) == 0;
    ::freeaddrinfo(found);
    if (!listening) {
        if (mListener >= 0)
            ::close(mListener);
        mListener = -1;
        return;
    }
    // Port 0 let the system choose, so the real port has to be read back.
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&bound), &length);
    mPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (mServe)
        mThread = std::thread([this] { Run(); });
}

LoopbackPeer::~LoopbackPeer()
{
    mStop = true;
    if (mRelease)
        mRelease->Set();
    if (mThread.joinable())
        mThread.join();
    if (mListener >= 0)
        ::close(mListener);
}

bool LoopbackPeer::WaitServed(int count, int timeoutMs)
{
    std::unique_lock lock(mMutex);
    return mServedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mServed >= count; });
}

// Returns 0 on time-out or failure. Meant for a peer without a callback, whose thread would
// compete for the same connection.
int LoopbackPeer::AcceptFamily(int timeoutMs)
{
    pollfd entry {mListener, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) != 1)
        return 0;
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    const int client = ::accept(mListener, reinterpret_cast<sockaddr*>(&peer), &length);
    if (client < 0)
        return 0;
    ::close(client);
    return peer.ss_family;
}

void LoopbackPeer::Run()
{
    while (!mStop) {
        // A short slice, so that the peer's end is noticed without a connection.
        pollfd entry {mListener, POLLIN, 0};
        if (::poll(&entry, 1, 10) <= 0)
            continue;
        const int fd = ::accept(mListener, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++mAccepts;
        mServe(fd);
        ::close(fd);
        {
            std::lock_guard lock(mMutex);
            // Counted after the close, so a waiter that sees the count knows the descriptor is
            // closed.
            ++mServed;
        }
        mServedChanged.notify_all();
    }
}

// Reads single bytes so that nothing after the suffix is consumed. A closed connection returns
// what came so far.
QByteArray ReadUntil(int fd, const QByteArray& suffix)
{
    QByteArray got;
    char c;
    while (!got.endsWith(suffix) && ::recv(fd, &c, 1, 0) == 1)
        got += c;
    return got;
}

QByteArray ReadToEnd(int fd)
{
    QByteArray got;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        got.append(buffer, n);
    return got;
}

void SendAll(int fd, const QByteArray& bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // send may take just part of the bytes. MSG_NOSIGNAL turns a closed connection into an
        // error result instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}
