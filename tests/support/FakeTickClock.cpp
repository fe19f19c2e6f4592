/*
 * Registers the fake as the tick clock; destruction sets null and restores no earlier clock.
 */
#include "FakeTickClock.h"

FakeTickClock::FakeTickClock(uint32_t start) : mNow(start) { SetTickClock(this); }

FakeTickClock::~FakeTickClock() { SetTickClock(nullptr); }
