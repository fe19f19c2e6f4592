// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted USBComm plug-in for the printer link's contract tests.

#define USBCOMM_PLUGIN
#include "usb/USBComm.h"
#include "usb/testing/FakeUSBCommControl.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace {

// Answers the plug-in calls from values a test sets beforehand, and records what was asked. The
// control functions and the plug-in functions share one State: setters fill in results, devices
// and bytes to read, the calls report or consume them, and the log, read count and written bytes
// can be fetched afterwards. Open keeps no record of its success, so Read and Write accept the
// fixed handle even without it.
struct Device {
    std::optional<std::string> address;
    std::optional<std::string> name;
};

struct State {
    int32_t scanResult = 0;
    std::map<uint32_t, Device> devices;
    int32_t openStatus = 0;
    int32_t closeStatus = 0;
    int32_t readStatus = 0;
    int32_t writeStatus = 0;
    std::string toRead;
    std::string written;
    std::string log;
    // FakeUSBCommCallLog hands out this copy, so lines added to log later don't disturb the text a
    // test is holding; the next fetch or a reset replaces it.
    std::string logCopy;
    uint32_t readCount = 0;
};

State& TheState()
{
    static State sState;
    return sState;
}

void Log(const std::string& line) { TheState().log += line + '\n'; }

// The member pointer selects address or name. Using find keeps a query from creating an entry, and
// the result points into the stored string, so setting that device again or resetting ends its
// life.
const char* Lookup(uint32_t index, std::optional<std::string> Device::*field)
{
    const auto& devices = TheState().devices;
    const auto it = devices.find(index);
    if (it == devices.end() || !(it->second.*field))
        return nullptr;
    return (it->second.*field)->c_str();
}

} // namespace

extern "C" {

// Assigning a fresh State also drops queued bytes, the log and the counters, so pointers fetched
// earlier must not be used after it.
USBCOMM_EXPORT void FakeUSBCommReset(void) { TheState() = State(); }
USBCOMM_EXPORT void FakeUSBCommSetScanResult(int32_t result) { TheState().scanResult = result; }
USBCOMM_EXPORT void FakeUSBCommSetDevice(uint32_t index, const char* address, const char* name)
{
    // Creates the entry on first use. Indexes may have gaps, and scanResult is not adjusted to
    // match.
    Device& device = TheState().devices[index];
    device.address = address ? std::optional<std::string>(address) : std::nullopt;
    device.name = name ? std::optional<std::string>(name) : std::nullopt;
}
USBCOMM_EXPORT void FakeUSBCommSetOpenStatus(int32_t status) { TheState().openStatus = status; }
USBCOMM_EXPORT void FakeUSBCommSetCloseStatus(int32_t status) { TheState().closeStatus = status; }
USBCOMM_EXPORT void FakeUSBCommQueueRead(const void* bytes, uint32_t length)
{
    // The explicit length keeps zero bytes inside the data.
    TheState().toRead.append(static_cast<const char*>(bytes), length);
}
USBCOMM_EXPORT void FakeUSBCommSetReadStatus(int32_t status) { TheState().readStatus = status; }
USBCOMM_EXPORT void FakeUSBCommSetWriteStatus(int32_t status) { TheState().writeStatus = status; }
USBCOMM_EXPORT const char* FakeUSBCommCallLog(void)
{
    State& state = TheState();
    state.logCopy = state.log;
    return state.logCopy.c_str();
}
USBCOMM_EXPORT uint32_t FakeUSBCommReadCount(void) { return TheState().readCount; }
USBCOMM_EXPORT const void* FakeUSBCommWritten(uint32_t* length)
{
    *length = static_cast<uint32_t>(TheState().written.size());
    return TheState().written.data();
}

int32_t Scan(void)
{
    Log("Scan");
    return TheState().scanResult;
}

const char* GetAddress(uint32_t index)
{
    Log("GetAddress " + std::to_string(index));
    return Lookup(index, &Device::address);
}

const char* GetName(uint32_t index)
{
    Log("GetName " + std::to_string(index));
    return Lookup(index, &Device::name);
}

int32_t Open(const char* address, int32_t* handle)
{
    Log(std::string("Open ") + (address ? address : "(null)"));
    if (TheState().openStatus == 0)
        *handle = kFakeUSBCommHandle;
    return TheState().openStatus;
}

int32_t Close(int32_t handle)
{
    Log("Close " + std::to_string(handle));
    return TheState().closeStatus;
}

int32_t Read(int32_t handle, void* buffer, uint32_t maxLength)
{
    State& state = TheState();
    // Counted before the handle check, so a refused read counts too.
    ++state.readCount;
    if (handle != kFakeUSBCommHandle)
        return kUSBCommInvalidParam;
    // Queued bytes go out before the status: with 5 queued and a maximum of 3, reads return 3,
    // then 2, then readStatus.
    if (state.toRead.empty())
        return state.readStatus;
    const size_t count = std::min<size_t>(maxLength, state.toRead.size());
    state.toRead.copy(static_cast<char*>(buffer), count);
    state.toRead.erase(0, count);
    return static_cast<int32_t>(count);
}

#ifndef FAKE_USBCOMM_WITHOUT_WRITE
int32_t Write(int32_t handle, const void* buffer, uint32_t length)
{
    // Logged ahead of the checks, so a write that is refused or scripted to fail still leaves its
    // line.
    Log("Write " + std::to_string(handle) + ' ' + std::to_string(length));
    if (handle != kFakeUSBCommHandle)
        return kUSBCommInvalidParam;
    State& state = TheState();
    if (state.writeStatus != 0)
        return state.writeStatus;
    state.written.append(static_cast<const char*>(buffer), length);
    return static_cast<int32_t>(length);
}
#endif

} // extern "C"
