// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Ticks of 1/60 second from a monotonic clock, as a wrapping 32-bit count.
// Compare two tick counts only through TicksUntil/TicksSince, which take the
// signed 32-bit difference so that the wrap does no harm.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint32_t Ticks() const = 0;
};

constexpr uint32_t kTicksPerSecond = 60;

// TickCount() reads the system's clock unless a test installed another. Any
// thread may read it; install a clock before the threads that read it start.
// Installs clock as the current one; null restores the system clock. The
// caller keeps ownership and must restore before destroying it.
void SetTickClock(TickClock* clock);

uint32_t TickCount();

inline int32_t TicksUntil(uint32_t deadline, uint32_t now) { return static_cast<int32_t>(deadline - now); }
inline int32_t TicksSince(uint32_t start, uint32_t now) { return static_cast<int32_t>(now - start); }
