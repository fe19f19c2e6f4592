// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FourCharCode.h"

// Packs text into a 32-bit code and unpacks it again, first character in the top byte: "RGB"
// becomes 0x52474220, which reads back with its trailing blank.
uint32_t GetOSTypeFromString(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | (i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(' '));
    return code;
}

QString FourCharCodeToString(uint32_t code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.append(QChar::fromLatin1(char((code >> shift) & 0xFF)));
    return text;
}
