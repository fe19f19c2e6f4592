// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// 'abcd' codes: the 32-bit value whose bytes, most significant first, are the
// four characters. Used for commands, control signatures and list columns.
constexpr uint32_t FourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8)
        | uint32_t(uint8_t(code[3]));
}

// The first four Latin-1 characters of text; a shorter text is padded with
// blanks, so "RGB" reads as 'RGB '.
uint32_t GetOSTypeFromString(const QString& text);

// The four characters of code, for traces and JSON output.
QString FourCharCodeToString(uint32_t code);
