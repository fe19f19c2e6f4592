// SPDX-License-Identifier: GPL-3.0-or-later
#include "USBAddress.h"

#include <charconv>
#include <cstdio>

namespace {

// Turns a device's identifiers into an address string and back, and tests whether a device fits
// one. Formatting writes the serial number when there is one and the bus and port path otherwise;
// parsing takes the same two forms. The parsing helpers return nothing for a malformed piece, and
// that fails the whole parse, so a caller gets a complete address or none. No state is kept
// between calls.
constexpr std::string_view kScheme = "usb://";
constexpr size_t kMaxPorts = 7;

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly four digits, in either case, fill the 16 bits without losing any: "04b8" builds 0x0,
// 0x4, 0x4b, 0x4b8.
std::optional<uint16_t> ParseHex16(std::string_view text)
{
    if (text.size() != 4)
        return std::nullopt;
    uint16_t value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            return std::nullopt;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return value;
}

// A decimal 1..255 without sign or leading zero.
std::optional<uint8_t> ParsePortNumber(std::string_view text)
{
    if (text.empty() || text.size() > 3 || text[0] == '0')
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it can't use, so "12a" yields 12 with end
    // short of the text and is refused. Three digits reach 999, hence the range check before
    // narrowing.
    if (error != std::errc() || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // FormatUSBAddress escapes these characters, so a bare one can't be its output.
            if (!IsUnreserved(static_cast<unsigned char>(text[i])))
                return std::nullopt;
            out += text[i];
            continue;
        }
        // Both digits must exist before they are read: in "a%4", i is 1 and i + 2 equals the size
        // 3, so it is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return out;
}

} // namespace

std::string FormatUSBAddress(const USBAddress& address)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x/%04x", address.vendor, address.product);
    std::string out = std::string(kScheme) + ids;
    if (!address.serial.empty()) {
        out += "?serial=";
        // Unsigned, so that byte 0xE9 prints as %E9; a negative char would widen to more digits
        // than escaped can hold.
        for (unsigned char c : address.serial) {
            if (IsUnreserved(c)) {
                out += static_cast<char>(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                out += escaped;
            }
        }
        return out;
    }
    out += "?port=" + std::to_string(address.bus);
    for (size_t i = 0; i < address.ports.size(); ++i) {
        out += i == 0 ? '-' : '.';
        out += std::to_string(address.ports[i]);
    }
    return out;
}

std::optional<USBAddress> ParseUSBAddress(std::string_view text)
{
    if (!text.starts_with(kScheme))
        return std::nullopt;
    text.remove_prefix(kScheme.size());

    USBAddress address;
    const auto vendor = ParseHex16(text.substr(0, 4));
    // The length must be checked before the product is cut out, because substr(5, 4) throws when
    // the text is shorter than 5.
    if (!vendor || text.size() < 9 || text[4] != '/')
        return std::nullopt;
    const auto product = ParseHex16(text.substr(5, 4));
    if (!product)
        return std::nullopt;
    address.vendor = *vendor;
    address.product = *product;
    text.remove_prefix(9);

    if (text.starts_with("?serial=")) {
        auto serial = PercentDecode(text.substr(8));
        // An empty serial stands for "identified by bus and ports", so it can't be accepted in
        // this form.
        if (!serial || serial->empty())
            return std::nullopt;
        address.serial = std::move(*serial);
        return address;
    }
    if (!text.starts_with("?port="))
        return std::nullopt;
    text.remove_prefix(6);

    // bus-port.port.port
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto bus = ParsePortNumber(text.substr(0, dash));
    if (!bus)
        return std::nullopt;
    address.bus = *bus;
    std::string_view ports = text.substr(dash + 1);
    while (true) {
        const size_t dot = ports.find('.');
        // Without a dot, dot is npos and substr takes all that is left. "2.3" gives 2, then 3;
        // "2." fails on the empty piece after its dot.
        const auto port = ParsePortNumber(ports.substr(0, dot));
        // Tested before the push, so an eighth port fails the parse.
        if (!port || address.ports.size() == kMaxPorts)
            return std::nullopt;
        address.ports.push_back(*port);
        if (dot == std::string_view::npos)
            break;
        ports.remove_prefix(dot + 1);
    }
    return address;
}

bool USBAddressMatches(const USBAddress& wanted, const USBAddress& device)
{
    if (wanted.vendor != device.vendor || wanted.product != device.product)
        return false;
    // A serial number decides alone, so the device still matches after moving to another socket.
    if (!wanted.serial.empty())
        return wanted.serial == device.serial;
    return wanted.bus == device.bus && wanted.ports == device.ports;
}

std::string SysfsInterfaceName(uint8_t bus, const std::vector<uint8_t>& ports, uint8_t configurationValue,
                               uint8_t interfaceNumber)
{
    if (ports.empty())
        return {};
    std::string name = std::to_string(bus);
    for (size_t i = 0; i < ports.size(); ++i)
        name += (i == 0 ? '-' : '.') + std::to_string(ports[i]);
    return name + ':' + std::to_string(configurationValue) + '.' + std::to_string(interfaceNumber);
}
