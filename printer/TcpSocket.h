#pragma once

#include <cstdint>
#include <limits>
#include <utility>

// Owns one non-blocking IPv4 TCP socket descriptor and closes it on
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

    // A fresh non-blocking, close-on-exec socket; closes any held one first.
    int32_t Create();
    // Starts connecting to address:port (both in network byte order):
    // 0 when connected at once, kWouldBlock while in progress, else a status.
    int32_t StartConnect(uint32_t address, uint16_t port);
    // The outcome of a connect in progress, once poll() saw the socket writable.
    int32_t FinishConnect();
    // A byte count (0 means the peer closed its end), kWouldBlock, or a status.
    int32_t Receive(char* buffer, uint32_t maximum);
    // A byte count of at least 1, kWouldBlock, or a status. Never raises SIGPIPE.
    int32_t Send(const char* buffer, uint32_t length);
    // Orderly release: no more bytes from us.
    int32_t ShutdownSending();
    // Closes the descriptor (no orderly release).
    void Reset();

private:
    int mFd = -1;
};
