// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped plug-in on a machine that may have no USB at all (no usbfs, a
// sandbox): every call must end in a clean status, never a crash.

#include "base/Bundle.h"
#include "printer/PrinterConnectionUSB.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Loaded through the program's own loader, from the resource folder the
// build puts it in.
class USBCommPluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        mBundle = std::make_unique<Bundle>(QFileInfo(QStringLiteral(USBCOMM_PLUGIN_PATH)).absolutePath());
        mPlugin = std::make_unique<USBCommPlugin>(*mBundle);
        ASSERT_EQ(mPlugin->Load(), 0);
    }

    std::unique_ptr<Bundle> mBundle;
    std::unique_ptr<USBCommPlugin> mPlugin;
};

TEST_F(USBCommPluginTest, ScanEndsCleanlyAndIndicesPastTheEndAreNull)
{
    const int32_t count = mPlugin->ScanProc();
    const uint32_t past = count > 0 ? static_cast<uint32_t>(count) : 0;
    EXPECT_EQ(mPlugin->GetAddressProc(past), nullptr);
    EXPECT_EQ(mPlugin->GetNameProc(past), nullptr);
    for (uint32_t i = 0; i < past; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(mPlugin->GetAddressProc(i), nullptr);
        EXPECT_EQ(std::string(mPlugin->GetAddressProc(i)).rfind("usb://", 0), 0u);
        EXPECT_NE(mPlugin->GetNameProc(i), nullptr);
    }
    // A second scan gives the same printers the same addresses.
    if (count > 0) {
        const std::string first = mPlugin->GetAddressProc(0);
        ASSERT_EQ(mPlugin->ScanProc(), count);
        EXPECT_EQ(first, mPlugin->GetAddressProc(0));
    }
}

TEST_F(USBCommPluginTest, OpenFailsCleanly)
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
        EXPECT_LT(mPlugin->OpenProc(c.address, &handle), 0);
        EXPECT_EQ(handle, 0);
    }
    int32_t handle = 0;
    EXPECT_LT(mPlugin->OpenProc(nullptr, &handle), 0);
    EXPECT_LT(mPlugin->OpenProc("usb://ffff/fffe?port=1-1", nullptr), 0);
}

TEST_F(USBCommPluginTest, UnknownHandlesAreRefused)
{
    char buffer[8] = {};
    for (const int32_t handle : {0, 1, -1, 12345}) {
        SCOPED_TRACE(handle);
        EXPECT_LT(mPlugin->CloseProc(handle), 0);
        EXPECT_LT(mPlugin->ReadProc(handle, buffer, sizeof buffer), 0);
        EXPECT_LT(mPlugin->WriteProc(handle, buffer, sizeof buffer), 0);
    }
}

} // namespace
