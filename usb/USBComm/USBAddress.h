// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The address this plug-in reports for a printer, which the system saves and
// hands back to "Open" in a later run. It names the device, not the moment:
//   usb://04b8/0202?serial=X1234     vendor, product and serial number
//   usb://04b8/0202?port=1-2.3       bus and port path, for devices without
//                                    a serial number (stable while the
//                                    printer stays in the same socket)
// The serial number is percent-encoded, so any byte survives the round trip.
struct USBAddress {
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string serial; // empty: identified by bus and ports
    uint8_t bus = 0;
    std::vector<uint8_t> ports; // from the root hub down, at most 7

    bool operator==(const USBAddress&) const = default;
};

std::string FormatUSBAddress(const USBAddress& address);

// Nothing for a string that FormatUSBAddress cannot have made.
std::optional<USBAddress> ParseUSBAddress(std::string_view text);

// The kernel's name of one interface of the device at bus and ports, as
// under /sys/bus/usb/devices: "1-2.3:1.0" for configuration value 1,
// interface 0. Empty without ports.
std::string SysfsInterfaceName(uint8_t bus, const std::vector<uint8_t>& ports, uint8_t configurationValue,
                               uint8_t interfaceNumber);

// Whether a device with these identifiers is the one the address names.
bool USBAddressMatches(const USBAddress& wanted, const USBAddress& device);
