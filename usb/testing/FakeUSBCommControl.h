// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Controls of the fake USB plug-in, exported beside its seven functions so
// that a test can script what the plug-in answers and read back what the
// printer link asked of it. Look them up by these names in the loaded library.

#include <cstdint>

extern "C" {
using FakeUSBCommResetProc = void (*)(void);
// What "Scan" returns: a count, or a negative failure.
using FakeUSBCommSetScanResultProc = void (*)(int32_t result);
// The address and name reported for an index; either may be null.
using FakeUSBCommSetDeviceProc = void (*)(uint32_t index, const char* address, const char* name);
// What "Open" and "Close" return; a failed "Open" stores no handle.
using FakeUSBCommSetOpenStatusProc = void (*)(int32_t status);
using FakeUSBCommSetCloseStatusProc = void (*)(int32_t status);
// Bytes the printer "sends": "Read" hands them out in order, as much as
// asked for, and returns readStatus once they are gone (0 by default).
using FakeUSBCommQueueReadProc = void (*)(const void* bytes, uint32_t length);
using FakeUSBCommSetReadStatusProc = void (*)(int32_t status);
// What "Write" returns instead of taking the bytes, when not 0: a negative
// failure, or a count (a plug-in that says it sent another number).
using FakeUSBCommSetWriteStatusProc = void (*)(int32_t status);
// One line per call except "Read": "Scan", "GetName 0", "Open usb-1",
// "Close 7", "Write 7 9". Valid until the next call into the plug-in.
using FakeUSBCommCallLogProc = const char* (*)(void);
using FakeUSBCommReadCountProc = uint32_t (*)(void);
// Every byte "Write" took, in order.
using FakeUSBCommWrittenProc = const void* (*)(uint32_t* length);
}

// The handle a successful fake "Open" stores.
inline constexpr int32_t kFakeUSBCommHandle = 7;
