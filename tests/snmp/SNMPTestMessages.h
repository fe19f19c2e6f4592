// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>

// SNMP messages written forwards, item by item, for answers the codec
// itself cannot build (strings, errors, broken lengths).
namespace snmptest {

// fromHex skips characters that are not hex digits, so the spaces between bytes are free.
inline QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }
inline std::string ToHex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

// Wraps content in a tag and a length. Below 128 the length is one byte; otherwise a count byte
// comes first, so 300 bytes give 82 01 2C.
inline QByteArray Item(uint8_t tag, const QByteArray& content)
{
    QByteArray item(1, static_cast<char>(tag));
    const auto size = static_cast<uint32_t>(content.size());
    if (size < 0x80) {
        item += static_cast<char>(size);
    } else {
        QByteArray length;
        // Takes the lowest byte first and prepends, which leaves the length big-endian without
        // leading zeros.
        for (uint32_t rest = size; rest != 0; rest >>= 8)
            length.prepend(static_cast<char>(rest & 0xFF));
        item += static_cast<char>(0x80 | length.size());
        item += length;
    }
    return item + content;
}
inline QByteArray Seq(const QByteArray& content) { return Item(0x30, content); }
inline QByteArray Int(const char* hexContent) { return Item(0x02, Hex(hexContent)); }
inline QByteArray Str(const QByteArray& text) { return Item(0x04, text); }
inline QByteArray Oid(const char* hexContent) { return Item(0x06, Hex(hexContent)); }

// Encoded identifiers of the discovery objects.
inline constexpr char kSysDescrOid[] = "2B 06 01 02 01 01 01 00";
inline constexpr char kSysNameOid[] = "2B 06 01 02 01 01 05 00";
// Arcs above 127 take two bytes here: A4 43 is 36 * 128 + 67 = 4675, and 9B 4A is 27 * 128 + 74 =
// 3530.
inline constexpr char kVendorOid[] = "2B 06 01 04 01 A4 43 01 01 01 01 01 9B 4A 00";

inline QByteArray Binding(const char* oidHex, const QByteArray& value) { return Seq(Oid(oidHex) + value); }

// The defaults make a version 1 answer without errors; a test overrides the one field it wants
// wrong. Integer arguments are hex content bytes, not decimal numbers.
inline QByteArray Response(const QByteArray& bindings, const char* errorStatus = "00", const char* errorIndex = "00",
                           const char* version = "00", uint8_t pduTag = 0xA2, const char* requestID = "01")
{
    const QByteArray pdu = Item(pduTag, Int(requestID) + Int(errorStatus) + Int(errorIndex) + Seq(bindings));
    return Seq(Int(version) + Str("public") + pdu);
}

// What a printer answers to discovery.
inline QByteArray PrinterAnswer(const QByteArray& vendor, const QByteArray& sysName, const QByteArray& sysDescr)
{
    return Response(Binding(kVendorOid, Str(vendor)) + Binding(kSysNameOid, Str(sysName))
                    + Binding(kSysDescrOid, Str(sysDescr)));
}

} // namespace snmptest
