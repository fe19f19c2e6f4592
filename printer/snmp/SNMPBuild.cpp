// SPDX-License-Identifier: GPL-3.0-or-later
// The Get-Request builder. A message is written back to front: each item's
// content first, then its length, then its tag, every multi-byte field with
// its bytes reversed. An item's length is then just the distance between two
// write positions; one reversal at the end yields the wire order.

#include "printer/snmp/SNMP.h"
#include "printer/snmp/SNMPInternal.h"

#include <cstring>

namespace {

// Encodes SNMP requests into a caller's buffer through a chain of append functions, each taking a
// write position and the buffer's end and returning the next position. A full buffer is not
// reported on the way: the position sticks at the end, and SNMPBuildPacketMulti tests for it once,
// before the final reversal. Bad identifier text is different, since it comes back as null and
// must be caught before the next append. The community comes from a store shared by the whole
// process, so SNMPSetCommunity has to run before the build it should affect.
constexpr size_t kCommunityCapacity = 256;

// The default is copied in on first use, terminating zero included. That first initialization is
// thread-safe by the language, but later writes take no lock, so don't set the community while
// another thread builds.
char* CommunityStore()
{
    static char* sText = [] {
        static char text[kCommunityCapacity];
        std::memcpy(text, kSNMPDefaultCommunity, sizeof(kSNMPDefaultCommunity));
        return text;
    }();
    return sText;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal arc in [from, to); false when empty or above 32 bits.
bool ParseArc(const char* from, const char* to, uint32_t* arc)
{
    if (from == to)
        return false;
    uint64_t value = 0;
    for (const char* p = from; p < to; ++p) {
        if (!IsDigit(*p))
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after every digit keeps the 64-bit value from wrapping, however long the text
        // is. 4294967295 passes, 4294967296 does not.
        if (value > UINT32_MAX)
            return false;
    }
    *arc = static_cast<uint32_t>(value);
    return true;
}

// Checks the whole text and gives the first two arcs and the arc count.
bool ValidateObjectID(const char* text, uint32_t* first, uint32_t* second, size_t* count)
{
    size_t arcs = 0;
    const char* start = text;
    for (const char* p = text;; ++p) {
        // The terminating zero closes the last arc just as a dot does, so "1..3" and "1.3." both
        // fail on an empty arc.
        if (*p != '.' && *p != '\0')
            continue;
        uint32_t arc = 0;
        if (!ParseArc(start, p, &arc))
            return false;
        if (arcs == 0)
            *first = arc;
        else if (arcs == 1)
            *second = arc;
        ++arcs;
        if (*p == '\0')
            break;
        start = p + 1;
    }
    if (arcs < 2 || *first > 2)
        return false;
    // The first two arcs are sent as 40 * first + second. Under 0 or 1 the second must stay below
    // 40, or the sum would read as another pair; under 2 the limit keeps 80 + second within 32
    // bits.
    if (*first < 2 ? *second >= 40 : *second > UINT32_MAX - 80)
        return false;
    *count = arcs;
    return true;
}

} // namespace

namespace snmp {

uint8_t* appendByte(uint8_t* pos, uint8_t* end, uint8_t byte)
{
    // Returning end makes every later append a no-op, so callers can chain calls without checking
    // each one.
    if (pos >= end)
        return end;
    *pos = byte;
    return pos + 1;
}

uint8_t* appendLength(uint8_t* pos, uint8_t* end, uint32_t length)
{
    if (length < 0x80)
        return appendByte(pos, end, static_cast<uint8_t>(length));
    // Long form: the bytes go out low first and their count last, which the reversal puts in
    // front. 300 is written 2C 01 82 and reads 82 01 2C on the wire.
    uint8_t count = 0;
    for (; length != 0; length >>= 8, ++count)
        pos = appendByte(pos, end, static_cast<uint8_t>(length & 0xFF));
    return appendByte(pos, end, static_cast<uint8_t>(0x80 | count));
}

uint8_t* appendBase128(uint8_t* pos, uint8_t* end, uint32_t value)
{
    // The lowest seven bits are written first and without the continuation bit, as they end up
    // last on the wire. 4675 is written 43 A4 and becomes A4 43.
    pos = appendByte(pos, end, static_cast<uint8_t>(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7)
        pos = appendByte(pos, end, static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return pos;
}

uint8_t* appendBase256(uint8_t* pos, uint8_t* end, int32_t value)
{
    int64_t rest = value;
    uint8_t last = 0;
    // The shift keeps the sign, so rest settles at 0 or -1. The body runs at least once, which
    // gives 0 and -1 their single byte. 128 leaves 80 with its top bit set and gets a 00 in front
    // on the wire, while -129 leaves 7F and gets an FF.
    do {
        last = static_cast<uint8_t>(rest & 0xFF);
        pos = appendByte(pos, end, last);
        rest >>= 8;
    } while (rest != 0 && rest != -1);
    // The sign lives in the top bit of the first wire byte.
    if (rest == 0 && (last & 0x80))
        pos = appendByte(pos, end, 0x00);
    else if (rest == -1 && !(last & 0x80))
        pos = appendByte(pos, end, 0xFF);
    return pos;
}

uint8_t* appendObjectID(uint8_t* pos, uint8_t* end, const char* text)
{
    uint32_t first = 0;
    uint32_t second = 0;
    size_t count = 0;
    // The whole text is checked before a byte is written, which is why the ParseArc result in the
    // loop below can be ignored.
    if (text == nullptr || !ValidateObjectID(text, &first, &second, &count))
        return nullptr;

    // Last arc first; the first two share one subidentifier.
    const char* arcEnd = text + std::strlen(text);
    for (size_t i = count; i > 2; --i) {
        const char* arcStart = arcEnd;
        while (arcStart > text && arcStart[-1] != '.')
            --arcStart;
        uint32_t arc = 0;
        ParseArc(arcStart, arcEnd, &arc);
        pos = appendBase128(pos, end, arc);
        arcEnd = arcStart - 1;
    }
    return appendBase128(pos, end, 40 * first + second);
}

uint8_t* appendString(uint8_t* pos, uint8_t* end, const char* text)
{
    for (size_t i = std::strlen(text); i > 0; --i)
        pos = appendByte(pos, end, static_cast<uint8_t>(text[i - 1]));
    return pos;
}

uint8_t* appendItemNull(uint8_t* pos, uint8_t* end)
{
    pos = appendLength(pos, end, 0);
    return appendByte(pos, end, kSNMPTagNull);
}

uint8_t* appendItemInteger(uint8_t* pos, uint8_t* end, int32_t value)
{
    // The content's length is the distance from here, so start must be taken before the value is
    // written. A 0 comes out as 02 01 00 on the wire.
    uint8_t* start = pos;
    pos = appendBase256(pos, end, value);
    pos = appendLength(pos, end, static_cast<uint32_t>(pos - start));
    return appendByte(pos, end, kSNMPTagInteger);
}

uint8_t* appendItemString(uint8_t* pos, uint8_t* end, const char* text)
{
    uint8_t* start = pos;
    pos = appendString(pos, end, text);
    pos = appendLength(pos, end, static_cast<uint32_t>(pos - start));
    return appendByte(pos, end, kSNMPTagOctetString);
}

uint8_t* appendItemObjectID(uint8_t* pos, uint8_t* end, const char* text)
{
    uint8_t* start = pos;
    pos = appendObjectID(pos, end, text);
    // Must come before the length, which would otherwise be computed from a null position.
    if (pos == nullptr)
        return nullptr;
    pos = appendLength(pos, end, static_cast<uint32_t>(pos - start));
    return appendByte(pos, end, kSNMPTagObjectID);
}

// Wraps everything written since start, so nesting needs no more than an earlier start; passing
// the buffer itself encloses the whole message so far.
uint8_t* appendItemSequence(uint8_t* pos, uint8_t* end, uint8_t* start, uint8_t tag)
{
    pos = appendLength(pos, end, static_cast<uint32_t>(pos - start));
    return appendByte(pos, end, tag);
}

void reverseBytes(uint8_t* from, uint8_t* to)
{
    while (from < to) {
        --to;
        const uint8_t byte = *from;
        *from = *to;
        *to = byte;
        ++from;
    }
}

} // namespace snmp

bool SNMPSetCommunity(const char* community)
{
    if (community == nullptr)
        community = kSNMPDefaultCommunity;
    const size_t length = std::strlen(community);
    // 255 bytes still fit with their zero. A longer text is refused and the previous community
    // stays in force.
    if (length >= kCommunityCapacity)
        return false;
    std::memcpy(CommunityStore(), community, length + 1);
    return true;
}

// Points into the live store, so the text behind it changes with the next successful
// SNMPSetCommunity.
const char* SNMPGetCommunity() { return CommunityStore(); }

int32_t SNMPBuildGetRequestMulti(uint8_t* buffer, int32_t capacity, const char* const* objectIDs, int32_t requestID)
{
    return SNMPBuildPacketMulti(buffer, capacity, kSNMPTagGetRequest, objectIDs, requestID);
}

int32_t SNMPBuildPacketMulti(uint8_t* buffer, int32_t capacity, uint8_t pduTag, const char* const* objectIDs,
                             int32_t requestID)
{
    using namespace snmp;
    if (buffer == nullptr || capacity < 2)
        return -1;
    uint8_t* const end = buffer + capacity;
    uint8_t* pos = buffer;

    // Bindings from the last identifier to the first, each a NULL value
    // after its name.
    size_t count = 0;
    // A null or empty list is not an error; it gives a request with an empty binding list.
    while (objectIDs != nullptr && objectIDs[count] != nullptr)
        ++count;
    // Stops early once the buffer is full; the size test at the end then rejects the message.
    for (size_t i = count; i > 0 && pos < end; --i) {
        uint8_t* binding = pos;
        pos = appendItemNull(pos, end);
        pos = appendItemObjectID(pos, end, objectIDs[i - 1]);
        if (pos == nullptr)
            return -1;
        pos = appendItemSequence(pos, end, binding);
    }
    pos = appendItemSequence(pos, end, buffer);

    // These fields run opposite to the wire, where request-id comes first, then error-status, then
    // error-index. Swapping calls here swaps fields in the message.
    pos = appendItemInteger(pos, end, 0); // error-index
    pos = appendItemInteger(pos, end, 0); // error-status
    pos = appendItemInteger(pos, end, requestID);
    pos = appendItemSequence(pos, end, buffer, pduTag);

    pos = appendItemString(pos, end, SNMPGetCommunity());
    pos = appendItemInteger(pos, end, 0); // version 1
    pos = appendItemSequence(pos, end, buffer);

    // Also catches an overflow, since a full buffer leaves pos at end. With a capacity of 100 the
    // longest accepted message is 98 bytes.
    if (pos >= end - 1)
        return -1;
    reverseBytes(buffer, pos);
    return static_cast<int32_t>(pos - buffer);
}
