// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterInterface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Descriptors as libusb hands them out, built from tables.
struct AltSetup {
    // The interface number. Neighbouring entries with the same number become alternate settings of
    // one interface.
    uint8_t number;
    uint8_t alt;
    uint8_t interfaceClass;
    uint8_t protocol;
    // These are stored by value, and the libusb descriptors point at them, so the vector must stay
    // put for as long as the descriptors are in use.
    std::vector<libusb_endpoint_descriptor> endpoints;
};

// Fields without an argument stay zero through the empty braces. The size defaults to 512, so a
// test names one only where it matters.
libusb_endpoint_descriptor Endpoint(uint8_t address, uint8_t type, uint16_t maxPacket = 512)
{
    libusb_endpoint_descriptor endpoint {};
    endpoint.bEndpointAddress = address;
    endpoint.bmAttributes = type;
    endpoint.wMaxPacketSize = maxPacket;
    return endpoint;
}

// Bit 7 of a USB endpoint address is the direction: 0x81 is endpoint 1 IN, and 0x02 below is
// endpoint 2 OUT.
const libusb_endpoint_descriptor kBulkIn = Endpoint(0x81, LIBUSB_TRANSFER_TYPE_BULK);
const libusb_endpoint_descriptor kBulkOut = Endpoint(0x02, LIBUSB_TRANSFER_TYPE_BULK);
const libusb_endpoint_descriptor kInterruptIn = Endpoint(0x83, LIBUSB_TRANSFER_TYPE_INTERRUPT, 8);

// Owns everything the libusb structures point to, level by level: mConfig points into mInterfaces,
// these into mAlts, and these into the endpoint vectors of mSetups. The descriptor from Get() is
// valid only while the Config lives, and a copy's pointers would still lead into the original's
// vectors.
class Config {
public:
    // Alternate settings of one interface number must be given together.
    explicit Config(std::vector<AltSetup> setups) : mSetups(std::move(setups))
    {
        // Taken by reference, because alt.endpoint keeps the address of the vector's data; a loop
        // copy would be gone after each round.
        for (AltSetup& setup : mSetups) {
            libusb_interface_descriptor alt {};
            alt.bInterfaceNumber = setup.number;
            alt.bAlternateSetting = setup.alt;
            alt.bInterfaceClass = setup.interfaceClass;
            // The same for every setup, so no case turns on the subclass.
            alt.bInterfaceSubClass = 1;
            alt.bInterfaceProtocol = setup.protocol;
            alt.bNumEndpoints = static_cast<uint8_t>(setup.endpoints.size());
            alt.endpoint = setup.endpoints.data();
            mAlts.push_back(alt);
        }
        // Starts only when mAlts is complete, since push_back may move the elements and leave
        // &mAlts[i] dangling. For interface numbers 0, 0, 1 the first round stops at end 2 and
        // stores two alternate settings from index 0; the second stores one from index 2.
        for (size_t i = 0; i < mAlts.size();) {
            size_t end = i;
            while (end < mAlts.size() && mAlts[end].bInterfaceNumber == mAlts[i].bInterfaceNumber)
                ++end;
            mInterfaces.push_back({&mAlts[i], static_cast<int>(end - i)});
            i = end;
        }
        mConfig.bNumInterfaces = static_cast<uint8_t>(mInterfaces.size());
        // With no setups the count is 0 and data() may be null, so the count has to be read first.
        mConfig.interface = mInterfaces.data();
    }
    const libusb_config_descriptor& Get() const { return mConfig; }

private:
    std::vector<AltSetup> mSetups;
    std::vector<libusb_interface_descriptor> mAlts;
    std::vector<libusb_interface> mInterfaces;
    libusb_config_descriptor mConfig {};
};

constexpr uint8_t kPrinter = LIBUSB_CLASS_PRINTER;
constexpr uint8_t kVendor = LIBUSB_CLASS_VENDOR_SPEC;

TEST(PrinterInterfaceTest, Choice)
{
    const struct {
        const char* name;
        std::vector<AltSetup> setups;
        bool found;
        // Compared only when found is true; the zeros in the other rows are fillers.
        uint8_t number, alt, protocol;
    } kCases[] = {
        {"bidirectional printer", {{0, 0, kPrinter, 2, {kBulkOut, kBulkIn}}}, true, 0, 0, 2},
        {"unidirectional only: nothing to read answers from", {{0, 0, kPrinter, 1, {kBulkOut}}}, false, 0, 0, 0},
        {"no bulk OUT", {{0, 0, kPrinter, 2, {kBulkIn}}}, false, 0, 0, 0},
        {"interrupt IN is not bulk", {{0, 0, kPrinter, 2, {kBulkOut, kInterruptIn}}}, false, 0, 0, 0},
        {"IPP over USB is skipped", {{0, 0, kPrinter, 4, {kBulkOut, kBulkIn}}}, false, 0, 0, 0},
        {"not a printer class", {{0, 0, kVendor, 2, {kBulkOut, kBulkIn}}}, false, 0, 0, 0},
        {"bidirectional alternate setting beats unidirectional",
         {{0, 0, kPrinter, 1, {kBulkOut}}, {0, 1, kPrinter, 2, {kBulkOut, kBulkIn}}},
         true,
         0,
         1,
         2},
        {"bidirectional beats 1284.4 on a later interface",
         {{0, 0, kPrinter, 3, {kBulkOut, kBulkIn}}, {1, 0, kPrinter, 2, {kBulkOut, kBulkIn}}},
         true,
         1,
         0,
         2},
        {"first of equal rank wins",
         {{0, 0, kPrinter, 2, {kBulkOut, kBulkIn}}, {1, 0, kPrinter, 2, {kBulkOut, kBulkIn}}},
         true,
         0,
         0,
         2},
        {"multifunction device: scanner vendor interface, then the printer",
         {{0, 0, kVendor, 0xFF, {kBulkOut, kBulkIn}},
          {1, 0, kPrinter, 2, {kBulkOut, kBulkIn}},
          {2, 0, kPrinter, 4, {kBulkOut, kBulkIn}}},
         true,
         1,
         0,
         2},
        {"no interfaces", {}, false, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Config config(c.setups);
        const auto chosen = ChoosePrinterInterface(config.Get());
        // An ASSERT leaves the whole test, so the cases after a mismatch here do not run.
        ASSERT_EQ(chosen.has_value(), c.found);
        if (!chosen)
            continue;
        EXPECT_EQ(chosen->interfaceNumber, c.number);
        EXPECT_EQ(chosen->altSetting, c.alt);
        EXPECT_EQ(chosen->protocol, c.protocol);
    }
}

// The maximum packet 0x1840 is 0x1800 in bits 11-12 plus 0x40 below them, so 64 bytes must come
// out.
TEST(PrinterInterfaceTest, EndpointsAndPacketSize)
{
    // Several endpoints of each kind: the first bulk one in each direction.
    const Config config({{0,
                          0,
                          kPrinter,
                          2,
                          {kInterruptIn, Endpoint(0x85, LIBUSB_TRANSFER_TYPE_BULK, 0x1840),
                           Endpoint(0x04, LIBUSB_TRANSFER_TYPE_BULK), kBulkIn, kBulkOut}}});
    const auto chosen = ChoosePrinterInterface(config.Get());
    ASSERT_TRUE(chosen);
    // 0x85 stands before 0x81 in the list, and 0x04 before 0x02, so the order of the list decides
    // and not the lower address.
    EXPECT_EQ(chosen->bulkIn, 0x85);
    EXPECT_EQ(chosen->bulkOut, 0x04);
    // Bits 11-12 of wMaxPacketSize count extra transactions, not bytes.
    EXPECT_EQ(chosen->inMaxPacket, 0x40);
}

} // namespace
