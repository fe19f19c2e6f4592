// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterInterface.h"

namespace {

// Picks the interface over which a printer can be both written to and read from. Each alternate
// setting is first reduced to a candidate or rejected, then the candidates are compared by
// protocol rank, and the lowest rank wins. Only descriptors are read; nothing is opened or
// claimed.
constexpr uint8_t kProtocolBidirectional = 2;
constexpr uint8_t kProtocol1284_4 = 3;
constexpr uint8_t kProtocolIPPOverUSB = 4;

int Rank(uint8_t protocol)
{
    switch (protocol) {
    case kProtocolBidirectional: return 0;
    case kProtocol1284_4: return 1;
    default: return 2;
    }
}

std::optional<PrinterInterface> FromAltSetting(const libusb_interface_descriptor& alt)
{
    if (alt.bInterfaceClass != LIBUSB_CLASS_PRINTER || alt.bInterfaceProtocol == kProtocolIPPOverUSB)
        return std::nullopt;

    PrinterInterface found;
    found.interfaceNumber = alt.bInterfaceNumber;
    found.altSetting = alt.bAlternateSetting;
    found.protocol = alt.bInterfaceProtocol;
    for (int i = 0; i < alt.bNumEndpoints && alt.endpoint; ++i) {
        const libusb_endpoint_descriptor& endpoint = alt.endpoint[i];
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
            continue;
        if (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
            // Zero can mean "not found yet" because endpoint 0 is always the control endpoint,
            // never a bulk one. The first bulk endpoint in each direction is kept.
            if (!found.bulkIn) {
                found.bulkIn = endpoint.bEndpointAddress;
                // The low 11 bits hold the packet size; the bits above them have other uses.
                found.inMaxPacket = endpoint.wMaxPacketSize & 0x7FF;
            }
        } else if (!found.bulkOut) {
            found.bulkOut = endpoint.bEndpointAddress;
        }
    }
    if (!found.bulkIn || !found.bulkOut)
        return std::nullopt;
    return found;
}

} // namespace

std::optional<PrinterInterface> ChoosePrinterInterface(const libusb_config_descriptor& config)
{
    std::optional<PrinterInterface> best;
    for (int i = 0; i < config.bNumInterfaces && config.interface; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting && interface.altsetting; ++a) {
            const auto candidate = FromAltSetting(interface.altsetting[a]);
            // The strict comparison keeps the earlier candidate on a tie.
            if (candidate && (!best || Rank(candidate->protocol) < Rank(best->protocol)))
                best = candidate;
        }
    }
    return best;
}
