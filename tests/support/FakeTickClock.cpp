// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeTickClock.h"

// Makes itself the current tick clock until it is destroyed.
FakeTickClock::FakeTickClock(uint32_t start) : mNow(start) { SetTickClock(this); }

FakeTickClock::~FakeTickClock() { SetTickClock(nullptr); }
