// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceID.h"

#include <algorithm>
#include <cctype>

namespace {

// Turns what a USB printer says about itself into readable names. A device ID goes from raw
// transfer to text, then to a map of upper-case keys, from which maker and model are picked and
// joined. String descriptors take a separate path, from UTF-16LE to UTF-8. Malformed input is
// never reported as an error: it gives an empty or shortened result, so callers must expect empty
// strings.
std::string_view Trim(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    // toupper is undefined for negative values, which bytes above 127 are where char is signed,
    // hence the cast.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// An empty value under the short key counts as missing: "MFG:;MANUFACTURER:Zan;" yields "Zan".
std::string Lookup(const std::map<std::string, std::string>& fields, const char* key, const char* longKey)
{
    if (auto it = fields.find(key); it != fields.end() && !it->second.empty())
        return it->second;
    if (auto it = fields.find(longKey); it != fields.end())
        return it->second;
    return {};
}

// Writes one to four bytes; U+20AC, for instance, becomes E2 82 AC. Surrogates are not checked
// here, so the caller must have paired or replaced them.
void AppendUTF8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string DeviceIDFromTransfer(const uint8_t* data, size_t size)
{
    if (size < 2)
        return {};
    size_t length = (size_t(data[0]) << 8) | data[1];
    // For a 30-byte answer, 00 1E reads as 30 and fits. 1E 00 reads as 7680, does not fit, and is
    // swapped to 30. If neither order fits, all the bytes received are used. The length ends up at
    // least 2, so the subtraction below cannot wrap.
    if (length < 2 || length > size) {
        const size_t swapped = (size_t(data[1]) << 8) | data[0];
        length = (swapped >= 2 && swapped <= size) ? swapped : size;
    }
    std::string text(reinterpret_cast<const char*>(data) + 2, length - 2);
    // A NUL ends the ID; anything after it is padding.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

std::map<std::string, std::string> ParseDeviceID(std::string_view id)
{
    std::map<std::string, std::string> fields;
    while (!id.empty()) {
        // Without a closing semicolon find returns npos, and the minimum makes the rest of the
        // text the last pair. The second minimum keeps the removal within the text in that case.
        const size_t end = std::min(id.find(';'), id.size());
        const std::string_view pair = id.substr(0, end);
        id.remove_prefix(std::min(end + 1, id.size()));

        // Only the first colon separates, so a value may contain colons itself.
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string key = Upper(Trim(pair.substr(0, colon)));
        if (key.empty())
            continue;
        fields.emplace(key, std::string(Trim(pair.substr(colon + 1))));
    }
    return fields;
}

std::string DisplayNameFromDeviceID(std::string_view id)
{
    const auto fields = ParseDeviceID(id);
    const std::string maker = Lookup(fields, "MFG", "MANUFACTURER");
    const std::string model = Lookup(fields, "MDL", "MODEL");
    return CombineMakerAndModel(maker, model);
}

std::string CombineMakerAndModel(const std::string& maker, const std::string& model)
{
    if (maker.empty())
        return model;
    if (model.empty())
        return maker;
    // A plain prefix test that ignores case: "Zan" and "ZAN Color" give "ZAN Color", not the maker
    // twice.
    if (model.size() >= maker.size() && Upper(model.substr(0, maker.size())) == Upper(maker))
        return model;
    return maker + ' ' + model;
}

std::string StringDescriptorToUTF8(const uint8_t* data, size_t size)
{
    if (size < 2 || data[1] != 3)
        return {};
    // bLength may claim more than arrived; read what both allow.
    const size_t length = std::min<size_t>(data[0], size);
    std::string out;
    // Starts after the two header bytes and needs a whole unit each time, so an odd last byte is
    // dropped.
    for (size_t i = 2; i + 1 < length; i += 2) {
        uint32_t unit = data[i] | (uint32_t(data[i + 1]) << 8);
        // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = U+1F600. The extra step of 2 skips the low half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length) {
            const uint32_t low = data[i + 2] | (uint32_t(data[i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only the unpaired half is replaced; the unit after it is still read in its own right.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;
        if (unit == 0)
            break;
        AppendUTF8(out, unit);
    }
    return out;
}
