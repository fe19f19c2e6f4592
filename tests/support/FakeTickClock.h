// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/TickClock.h"

// A tick clock that moves only when told. Installs itself as the current
// clock for its lifetime, so code under test reads it through TickCount().
class FakeTickClock final : public TickClock {
public:
    explicit FakeTickClock(uint32_t start = 1000);
    ~FakeTickClock() override;

    uint32_t Ticks() const override { return mNow; }
    void Set(uint32_t ticks) { mNow = ticks; }
    void Advance(uint32_t ticks) { mNow += ticks; }

private:
    uint32_t mNow;
};
