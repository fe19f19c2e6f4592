// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TickClock.h"

#include <atomic>
#include <chrono>

namespace {

class SystemTickClock final : public TickClock {
public:
    uint32_t Ticks() const override
    {
        using namespace std::chrono;
        const auto elapsed = steady_clock::now().time_since_epoch();
        // Multiplies before dividing to keep fractions of a second: 50000 microseconds give 3
        // ticks, not 0. The cast keeps the low 32 bits, which makes the count wrap.
        return static_cast<uint32_t>(duration_cast<microseconds>(elapsed).count() * kTicksPerSecond / 1000000);
    }
};

SystemTickClock gSystemClock;
// Read by links on any thread (tesselctl runs one per printer).
std::atomic<TickClock*> gClock {&gSystemClock};

} // namespace

// The release store pairs with TickCount's acquire load, so a reader sees the installed clock
// fully built.
void SetTickClock(TickClock* clock) { gClock.store(clock ? clock : &gSystemClock, std::memory_order_release); }
uint32_t TickCount() { return gClock.load(std::memory_order_acquire)->Ticks(); }
