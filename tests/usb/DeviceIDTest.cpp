// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceID.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the conversions from raw USB replies to text: cutting a device ID out of a transfer,
// splitting it into fields, building a display name from it, and decoding a string descriptor.
// Most tests run a table of named cases, with the name traced on failure. Bytes builds a transfer
// by putting the prefix values ahead of the text.
std::vector<uint8_t> Bytes(std::initializer_list<int> prefix, const std::string& text)
{
    std::vector<uint8_t> out(prefix.begin(), prefix.end());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

TEST(DeviceIDTest, TransferLengthPrefix)
{
    const std::string id = "MFG:Zan;MDL:C9;"; // 15 bytes, 17 with the prefix
    // The two-byte length counts itself, so {0, 9} leaves 7 characters, "MFG:Zan". {0x40, 0x40} is
    // 16448 in either byte order, far past the 17 bytes given.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expected;
    } kCases[] = {
        {"big-endian length", Bytes({0, 17}, id), id},
        {"little-endian length", Bytes({17, 0}, id), id},
        {"length shorter than the transfer drops the tail", Bytes({0, 9}, id), "MFG:Zan"},
        {"length past the transfer keeps what came", Bytes({0x40, 0x40}, id), id},
        {"NUL padding after the ID", Bytes({0, 20}, id + std::string(3, '\0')), id},
        {"prefix only", Bytes({0, 2}, ""), ""},
        {"one byte", Bytes({0}, ""), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceIDFromTransfer(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

TEST(DeviceIDTest, ParsesPairs)
{
    // Keys are trimmed and matched in upper case, values are trimmed outside but keep inner spaces
    // and commas, and the first of two equal keys wins: MFG stays "Zan", not "Other".
    const auto fields = ParseDeviceID(" mfg : Zan ;MDL:Color 9000;CMD:PJL,PCL;junk;:x;MFG:Other;CLS:PRINTER");
    EXPECT_EQ(fields.at("MFG"), "Zan");
    EXPECT_EQ(fields.at("MDL"), "Color 9000");
    EXPECT_EQ(fields.at("CMD"), "PJL,PCL");
    EXPECT_EQ(fields.at("CLS"), "PRINTER"); // last pair without a closing semicolon
    EXPECT_EQ(fields.size(), 4u); // "junk" and the empty key are skipped
}

TEST(DeviceIDTest, DisplayName)
{
    // The maker is left out when the model already begins with it, whatever the case: "ZAN" and
    // "Zan Color 9000" give "Zan Color 9000". MFG wins even when MANUFACTURER comes first in the
    // string.
    const struct {
        const char* name;
        const char* id;
        const char* expected;
    } kCases[] = {
        {"maker and model", "MFG:Zan;MDL:Color 9000;", "Zan Color 9000"},
        {"long key names", "MANUFACTURER:Zan;MODEL:Color 9000;", "Zan Color 9000"},
        {"short key wins over long", "MANUFACTURER:Long;MFG:Zan;MDL:C9;", "Zan C9"},
        {"model already names the maker", "MFG:ZAN;MDL:Zan Color 9000;", "Zan Color 9000"},
        {"model only", "MDL:Color 9000;", "Color 9000"},
        {"maker only", "MFG:Zan;", "Zan"},
        {"neither", "CMD:PJL;CLS:PRINTER;", ""},
        {"empty", "", ""},
        {"UTF-8 passes through", "MFG:Zän;MDL:カラー;", "Zän カラー"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayNameFromDeviceID(c.id), c.expected);
    }
}

TEST(DeviceIDTest, StringDescriptor)
{
    // A descriptor is its total length, the type 3, then UTF-16 in little-endian order. The bytes
    // 3D D8 00 DE are the units D83D DE00, which combine to U+1F600; an unpaired unit becomes
    // U+FFFD.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expected;
    } kCases[] = {
        {"ASCII", {8, 3, 'Z', 0, 'a', 0, 'n', 0}, "Zan"},
        {"Latin and CJK", {6, 3, 0xE4, 0x00, 0xAB, 0x30}, "ä\u30AB"},
        {"surrogate pair", {6, 3, 0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600"},
        {"lone surrogate", {4, 3, 0x00, 0xD8}, "\uFFFD"},
        {"bLength longer than the data", {40, 3, 'A', 0}, "A"},
        {"odd trailing byte ignored", {5, 3, 'A', 0, 'B'}, "A"},
        {"not a string descriptor", {4, 2, 'A', 0}, ""},
        {"truncated header", {4}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringDescriptorToUTF8(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

} // namespace
