// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The IEEE 1284 device ID that a printer-class interface answers to the
// class request GET_DEVICE_ID: a two-byte length, then "KEY:value;" pairs
// such as "MFG:Zan;MDL:Color 9000;CMD:PJL,PCL;".

// The ID text of a GET_DEVICE_ID answer of `size` bytes. The length prefix
// counts itself and is big-endian; some printers send it little-endian, and
// some state more than they send, so the prefix is only trusted when it fits.
std::string DeviceIDFromTransfer(const uint8_t* data, size_t size);

// Keys in upper case with blanks around them trimmed, values trimmed; the
// first occurrence of a key wins. Pairs without a colon are skipped.
std::map<std::string, std::string> ParseDeviceID(std::string_view id);

// "Manufacturer Model" from MFG/MANUFACTURER and MDL/MODEL, the model alone
// when it already starts with the manufacturer's name; empty when neither
// key is present.
std::string DisplayNameFromDeviceID(std::string_view id);

// "Maker Model", or the model alone when it already starts with the maker's
// name (in any case), or whichever of the two is not empty.
std::string CombineMakerAndModel(const std::string& maker, const std::string& model);

// A USB string descriptor (bLength, bDescriptorType 3, UTF-16LE text) as UTF-8;
// empty when it is not a well-formed string descriptor. Unpaired surrogates
// become U+FFFD.
std::string StringDescriptorToUTF8(const uint8_t* data, size_t size);
