// SPDX-License-Identifier: GPL-3.0-or-later
#include "USBAddress.h"

#include <gtest/gtest.h>

namespace {

// Checks how USB printer addresses are written as text, read back, compared with an attached
// device and turned into sysfs interface names. Two builders supply the addresses, one for each
// text form: by serial number, or by bus and port path. Each sets only its own form's fields
// besides vendor and product, and the tables of the tests combine the results with expected text
// or an expected match.
USBAddress BySerial(uint16_t vendor, uint16_t product, std::string serial)
{
    USBAddress address;
    address.vendor = vendor;
    address.product = product;
    address.serial = std::move(serial);
    return address;
}

// The ports run from the root port outwards: {2, 3} is port 3 of the hub on port 2. The serial is
// left unset, which is what makes this the port form.
USBAddress ByPort(uint16_t vendor, uint16_t product, uint8_t bus, std::vector<uint8_t> ports)
{
    USBAddress address;
    address.vendor = vendor;
    address.product = product;
    address.bus = bus;
    address.ports = std::move(ports);
    return address;
}

// Each text serves both ways, as the output of formatting and the input of parsing. IDs are four
// lower-case hex digits padded with zeros, so 0xABCD gives "abcd" and 0 gives "0000"; escapes in a
// serial use upper case, so a space gives %20 and byte 0xff gives %FF.
TEST(USBAddressTest, FormatAndRoundTrip)
{
    const struct {
        const char* name;
        USBAddress address;
        const char* text;
    } kCases[] = {
        {"serial", BySerial(0x04b8, 0x0202, "X1234"), "usb://04b8/0202?serial=X1234"},
        {"serial with reserved bytes", BySerial(0xABCD, 0x0001, "A B/?&%\xff"),
         "usb://abcd/0001?serial=A%20B%2F%3F%26%25%FF"},
        {"port path", ByPort(0x04b8, 0x0202, 1, {2, 3}), "usb://04b8/0202?port=1-2.3"},
        {"deepest port path", ByPort(0, 0xffff, 255, {1, 2, 3, 4, 5, 6, 7}), "usb://0000/ffff?port=255-1.2.3.4.5.6.7"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatUSBAddress(c.address), c.text);
        const auto parsed = ParseUSBAddress(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.address);
    }
}

// Most rows are one step away from a valid address. Ports run from 1 to 255 without leading zeros,
// so 0, 02 and 256 are refused, and a path has at most seven of them, so the one with eight is
// refused too.
TEST(USBAddressTest, RejectsWhatFormatCannotMake)
{
    const char* const kBad[] = {
        "",
        "usb://",
        "tcp://04b8/0202?serial=X",
        "usb://04b8/0202",
        "usb://4b8/0202?serial=X",
        "usb://04b8:0202?serial=X",
        "usb://04g8/0202?serial=X",
        "usb://04b8/0202?serial=",
        "usb://04b8/0202?serial=A B",
        "usb://04b8/0202?serial=A%2",
        "usb://04b8/0202?serial=A%zz",
        "usb://04b8/0202?port=1",
        "usb://04b8/0202?port=1-",
        "usb://04b8/0202?port=-2",
        "usb://04b8/0202?port=1-2..3",
        "usb://04b8/0202?port=1-2.",
        "usb://04b8/0202?port=1-0",
        "usb://04b8/0202?port=1-02",
        "usb://04b8/0202?port=1-256",
        "usb://04b8/0202?port=1-+2",
        "usb://04b8/0202?port=1-1.2.3.4.5.6.7.8",
        "usb://04b8/0202?name=X",
    };
    for (const char* text : kBad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseUSBAddress(text));
    }
}

// The device has both a serial and a port path, while each wanted address has one form. The form
// in use decides: a serial matches on whatever port, and a port path matches whatever the serial,
// but vendor and product must agree as well.
TEST(USBAddressTest, Matching)
{
    const USBAddress device = [] {
        USBAddress d = ByPort(0x04b8, 0x0202, 1, {2, 3});
        d.serial = "X1234";
        return d;
    }();
    const struct {
        const char* name;
        USBAddress wanted;
        bool matches;
    } kCases[] = {
        {"same serial, other port", BySerial(0x04b8, 0x0202, "X1234"), true},
        {"other serial", BySerial(0x04b8, 0x0202, "X1235"), false},
        {"same serial, other product", BySerial(0x04b8, 0x0203, "X1234"), false},
        {"port form finds a device that has a serial", ByPort(0x04b8, 0x0202, 1, {2, 3}), true},
        {"other port", ByPort(0x04b8, 0x0202, 1, {2, 4}), false},
        {"parent hub's port", ByPort(0x04b8, 0x0202, 1, {2}), false},
        {"other bus", ByPort(0x04b8, 0x0202, 2, {2, 3}), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The order of arguments matters: the wanted address comes first, then the device it is
        // tested against.
        EXPECT_EQ(USBAddressMatches(c.wanted, device), c.matches);
    }
}

// The name is bus, dash, ports joined by dots, colon, configuration, dot, interface. A device
// without a port path has no such name and gives an empty string.
TEST(USBAddressTest, SysfsInterfaceName)
{
    EXPECT_EQ(SysfsInterfaceName(1, {2, 3}, 1, 0), "1-2.3:1.0");
    EXPECT_EQ(SysfsInterfaceName(3, {7}, 2, 1), "3-7:2.1");
    EXPECT_EQ(SysfsInterfaceName(1, {}, 1, 0), "");
}

} // namespace
