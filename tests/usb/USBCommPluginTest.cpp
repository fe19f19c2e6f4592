// The shipped plug-in on a machine that may have no USB at all (no usbfs, a
// sandbox): every call must end in a clean status, never a crash.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "usb/USBComm.h"

namespace {

class USBCommPlugin : public testing::Test {
protected:
    void SetUp() override
    {
        mLibrary = dlopen(USBCOMM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mLibrary, nullptr) << dlerror();
        mScan = reinterpret_cast<USBCommScanProc>(dlsym(mLibrary, "Scan"));
        mGetAddress = reinterpret_cast<USBCommGetAddressProc>(dlsym(mLibrary, "GetAddress"));
        mGetName = reinterpret_cast<USBCommGetNameProc>(dlsym(mLibrary, "GetName"));
        mOpen = reinterpret_cast<USBCommOpenProc>(dlsym(mLibrary, "Open"));
        mClose = reinterpret_cast<USBCommCloseProc>(dlsym(mLibrary, "Close"));
        mRead = reinterpret_cast<USBCommReadProc>(dlsym(mLibrary, "Read"));
        mWrite = reinterpret_cast<USBCommWriteProc>(dlsym(mLibrary, "Write"));
        ASSERT_TRUE(mScan && mGetAddress && mGetName && mOpen && mClose && mRead && mWrite);
    }
    void TearDown() override
    {
        if (mLibrary)
            dlclose(mLibrary);
    }

    void* mLibrary = nullptr;
    USBCommScanProc mScan = nullptr;
    USBCommGetAddressProc mGetAddress = nullptr;
    USBCommGetNameProc mGetName = nullptr;
    USBCommOpenProc mOpen = nullptr;
    USBCommCloseProc mClose = nullptr;
    USBCommReadProc mRead = nullptr;
    USBCommWriteProc mWrite = nullptr;
};

TEST_F(USBCommPlugin, ScanEndsCleanlyAndIndicesPastTheEndAreNull)
{
    const int32_t count = mScan();
    const uint32_t past = count > 0 ? static_cast<uint32_t>(count) : 0;
    EXPECT_EQ(mGetAddress(past), nullptr);
    EXPECT_EQ(mGetName(past), nullptr);
    for (uint32_t i = 0; i < past; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(mGetAddress(i), nullptr);
        EXPECT_EQ(std::string(mGetAddress(i)).rfind("usb://", 0), 0u);
        EXPECT_NE(mGetName(i), nullptr);
    }
    // A second scan gives the same printers the same addresses.
    if (count > 0) {
        const std::string first = mGetAddress(0);
        ASSERT_EQ(mScan(), count);
        EXPECT_EQ(first, mGetAddress(0));
    }
}

TEST_F(USBCommPlugin, OpenFailsCleanly)
{
    const struct {
        const char* name;
        const char* address;
    } kCases[] = {
        {"no such printer", "usb://ffff/fffe?serial=NOT-ATTACHED"},
        {"no such port", "usb://ffff/fffe?port=99-7.7"},
        {"not an address", "lp0"},
        {"empty", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t handle = 0;
        EXPECT_LT(mOpen(c.address, &handle), 0);
        EXPECT_EQ(handle, 0);
    }
    int32_t handle = 0;
    EXPECT_LT(mOpen(nullptr, &handle), 0);
    EXPECT_LT(mOpen("usb://ffff/fffe?port=1-1", nullptr), 0);
}

TEST_F(USBCommPlugin, UnknownHandlesAreRefused)
{
    char buffer[8] = {};
    for (const int32_t handle : {0, 1, -1, 12345}) {
        SCOPED_TRACE(handle);
        EXPECT_LT(mClose(handle), 0);
        EXPECT_LT(mRead(handle, buffer, sizeof buffer), 0);
        EXPECT_LT(mWrite(handle, buffer, sizeof buffer), 0);
    }
}

} // namespace
