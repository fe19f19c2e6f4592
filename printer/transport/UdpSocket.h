// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Where a datagram came from: the IPv4 address first octet first, and the
// port in host order.
struct DatagramSource {
    std::array<uint8_t, 4> address {};
    uint16_t port = 0;
};

// The datagram endpoint discovery talks through; UdpSocket is the real one,
// tests drive discovery through a scripted one. Calls return statuses of
// printer/PrinterStatus.h.
class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    // One datagram to address:port (address in network byte order, port in
    // host order): 0, or a negative status.
    virtual PrinterStatus SendTo(uint32_t address, uint16_t port, const uint8_t* data, size_t length) = 0;
    // Takes one queued datagram: its full size (which is above capacity when
    // it was cut to fit), kPrinterNoData when none is queued, or a negative
    // status. Never waits.
    virtual int32_t ReceiveFrom(uint8_t* buffer, size_t capacity, DatagramSource* source) = 0;
    // Waits at most milliseconds for a datagram to be queued: 0 when one is
    // or the time is up, or a negative status.
    virtual PrinterStatus WaitReadable(int milliseconds) = 0;
    // What an event loop may watch for readability instead of waiting in
    // WaitReadable; -1 when there is nothing to watch (ask again soon).
    virtual int Descriptor() const { return -1; }
};

// Owns one non-blocking IPv4 UDP socket, allowed to send to broadcast
// addresses and bound to any local address and port. Closes it when
// destroyed.
class UdpSocket final : public DatagramSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() override { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // A fresh bound socket; closes any held one first. 0 or a status.
    PrinterStatus Open();
    bool IsOpen() const { return mFd >= 0; }
    void Close();

    PrinterStatus SendTo(uint32_t address, uint16_t port, const uint8_t* data, size_t length) override;
    int32_t ReceiveFrom(uint8_t* buffer, size_t capacity, DatagramSource* source) override;
    PrinterStatus WaitReadable(int milliseconds) override;
    int Descriptor() const override { return mFd; }

private:
    int mFd = -1;
};
