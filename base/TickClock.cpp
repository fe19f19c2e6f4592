#include "base/TickClock.h"

#include <chrono>

namespace {

class SystemTickClock final : public TickClock {
public:
    uint32_t Ticks() const override
    {
        using namespace std::chrono;
        const auto elapsed = steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(duration_cast<microseconds>(elapsed).count() * kTicksPerSecond / 1000000);
    }
};

SystemTickClock gSystemClock;
TickClock* gClock = &gSystemClock;

} // namespace

TickClock& GetTickClock() { return *gClock; }
void SetTickClock(TickClock* clock) { gClock = clock ? clock : &gSystemClock; }
uint32_t TickCount() { return gClock->Ticks(); }
