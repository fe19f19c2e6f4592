// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Serves reads from one buffer, refilled by a single transfer once it is empty.
ReadBuffer::ReadBuffer(size_t maxPacketSize)
{
    const size_t packet = std::max<size_t>(maxPacketSize, 1);
    // Rounds down to whole packets: a packet of 1000 gives 16 * 1000 = 16000. A packet above 16384
    // makes the division 0, and the outer max raises the capacity to one packet.
    mCapacity = std::max(packet, kTargetCapacity / packet * packet);
    mBytes.resize(mCapacity);
}

int32_t ReadBuffer::Read(void* out, uint32_t maximum, const Transfer& transfer)
{
    if (maximum == 0)
        return 0;
    if (mStart == mEnd) {
        size_t transferred = 0;
        const int status = transfer(mBytes.data(), mCapacity, &transferred);
        mStart = 0;
        mEnd = std::min(transferred, mCapacity);
        if (mEnd == 0)
            return status == kTimedOut || status == 0 ? 0 : status;
    }
    const size_t count = std::min<size_t>({mEnd - mStart, maximum, INT32_MAX});
    std::memcpy(out, mBytes.data() + mStart, count);
    mStart += count;
    return static_cast<int32_t>(count);
}
