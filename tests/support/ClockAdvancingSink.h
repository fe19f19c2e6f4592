// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/Progress.h"
#include "support/FakeTickClock.h"

// Moves the fake clock on every wait slice the printer link reports, so a
// 20-second time-out passes in a fraction of a second. Installed as the
// progress sink for its lifetime. Header-only: the includer links the printer
// library.
class ClockAdvancingSink final : public ProgressSink {
public:
    explicit ClockAdvancingSink(FakeTickClock& clock, uint32_t ticks = 60) : mClock(clock), mTicks(ticks)
    {
        SetProgressSink(this);
    }
    ~ClockAdvancingSink() override { SetProgressSink(nullptr); }
    void Status(const QString&) override {}
    void Busy() override { mClock.Advance(mTicks); }
    void Reset() override {}

private:
    FakeTickClock& mClock;
    uint32_t mTicks;
};
