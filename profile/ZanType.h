// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The four kinds of printer-side profile, each kept in a directory of its
// own on the printer. A record stores its kind in one byte; any value
// outside 0 to 3 means that no kind is known (names are then not built and
// display code shows the "any other" entry of "ZanTypes").
enum ZanType : uint8_t {
    kZanTypeRGB = 0, // RGB source profile, "rgb"
    kZanTypePrinter = 1, // printer (output) profile, "printer"
    kZanTypeCMYKSim = 2, // CMYK simulation profile, "cmyk"
    kZanTypeCMYKLink = 3, // CMYK device-link profile, "linked"

    // What a new record reports until its kind is set or derived.
    kZanTypeNone = 0xFF,
};

constexpr bool IsKnownZanType(ZanType kind) { return static_cast<uint8_t>(kind) <= kZanTypeCMYKLink; }

// The word for a kind on the command line and in backup manifests; empty for
// no known kind. Stored manifests carry these words, so they never change.
constexpr std::string_view ZanTypeWord(ZanType kind)
{
    switch (kind) {
    case kZanTypeRGB: return "rgb";
    case kZanTypePrinter: return "printer";
    case kZanTypeCMYKSim: return "cmyk";
    case kZanTypeCMYKLink: return "link";
    default: return {};
    }
}

constexpr std::optional<ZanType> ZanTypeFromWord(std::string_view word)
{
    for (ZanType kind : {kZanTypeRGB, kZanTypePrinter, kZanTypeCMYKSim, kZanTypeCMYKLink}) {
        if (word == ZanTypeWord(kind))
            return kind;
    }
    return std::nullopt;
}
