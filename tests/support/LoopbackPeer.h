// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Set once by the test (or at the latest by the peer's end): a peer's serve
// function that must hold its link open waits on it instead of sleeping.
class PeerRelease {
public:
    void Set();
    void Wait();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mSet = false;
};

// A listening socket on a loopback address ("127.0.0.1" or "::1") at a free
// port. With a serve function, each connection it accepts is handed to serve
// on the peer's own thread, then closed; tests wait for that with WaitServed.
// Ok() is false when the address cannot be listened on (no IPv6, say).
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::function<void(int)> serve, int backlog = 8, PeerRelease* release = nullptr,
                          const char* address = "127.0.0.1");
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool Ok() const { return mListener >= 0; }
    uint16_t Port() const { return mPort; }
    int Listener() const { return mListener; }
    int Accepts() const { return mAccepts; }
    // True once count connections have been served, within timeoutMs.
    bool WaitServed(int count = 1, int timeoutMs = 10000);
    // Without a serve function: the family of the next connection that comes
    // in within timeoutMs (closed at once); 0 when none did.
    int AcceptFamily(int timeoutMs = 1000);

private:
    void Run();

    std::function<void(int)> mServe;
    PeerRelease* mRelease;
    int mListener = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop {false};
    std::atomic<int> mAccepts {0};
    std::mutex mMutex;
    std::condition_variable mServedChanged;
    int mServed = 0;
    std::thread mThread;
};

// Socket helpers for a peer's serve function.
// Reads until the bytes end with suffix or the link closes; what was read.
QByteArray ReadUntil(int fd, const QByteArray& suffix);
// Reads until end of stream; what was read.
QByteArray ReadToEnd(int fd);
void SendAll(int fd, const QByteArray& bytes);
