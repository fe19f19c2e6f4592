// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libusb.h>

#include <cstdint>
#include <optional>

// The printer-class interface of one configuration that this plug-in talks
// PJL through, and its two bulk endpoints.
struct PrinterInterface {
    uint8_t interfaceNumber = 0;
    uint8_t altSetting = 0;
    uint8_t protocol = 0;
    uint8_t bulkIn = 0; // endpoint address, direction bit set
    uint8_t bulkOut = 0;
    uint16_t inMaxPacket = 0;
};

// The best printer interface of a configuration: class 7 with both a bulk IN
// endpoint (answers are read back) and a bulk OUT endpoint. Bidirectional
// (protocol 2) comes first, then IEEE 1284.4 (3), then any other; IPP over
// USB (protocol 4) speaks HTTP, not PJL, and is never chosen. Ties go to the
// lowest interface and alternate setting. Nothing when no interface fits.
std::optional<PrinterInterface> ChoosePrinterInterface(const libusb_config_descriptor& config);
