// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// What the printer sent and the caller has not taken yet.
//
// A bulk IN transfer must ask for whole packets: a device that sends a full
// packet into a shorter buffer overflows it and the bytes are lost, and the
// printer link reads its answers one byte at a time. So every transfer asks
// for a whole number of packets into this buffer, and reads are served from it.
class ReadBuffer {
public:
    // One bulk transfer into buffer[0, capacity): a libusb status, and the
    // number of bytes that arrived (which may be nonzero on a time-out).
    using Transfer = std::function<int(uint8_t* buffer, size_t capacity, size_t* transferred)>;

    static constexpr size_t kTargetCapacity = 16384;
    // The status a transfer reports when nothing came in its time.
    static constexpr int kTimedOut = -7; // LIBUSB_ERROR_TIMEOUT

    explicit ReadBuffer(size_t maxPacketSize);

    // Up to maximum buffered bytes; when none are buffered, one transfer
    // first. 0 when the transfer timed out empty, its status when it failed
    // with nothing; bytes that did arrive are always delivered first.
    int32_t Read(void* out, uint32_t maximum, const Transfer& transfer);

    size_t Capacity() const { return mCapacity; }

private:
    size_t mCapacity;
    std::vector<uint8_t> mBytes;
    size_t mStart = 0;
    size_t mEnd = 0;
};
