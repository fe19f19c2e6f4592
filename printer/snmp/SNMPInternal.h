// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Building blocks of the SNMP codec, shared by its encoder, parser and
// formatter. Not for use outside the codec.
namespace snmp {

// Encoders write back to front: each writes its field with the bytes in
// reverse order at pos and returns the new write position. A write that
// would land at or beyond end is dropped and the position stays at end, so
// an overflow shows as a position that has reached the end.
uint8_t* appendByte(uint8_t* pos, uint8_t* end, uint8_t byte);
uint8_t* appendLength(uint8_t* pos, uint8_t* end, uint32_t length);
uint8_t* appendBase128(uint8_t* pos, uint8_t* end, uint32_t value);
uint8_t* appendBase256(uint8_t* pos, uint8_t* end, int32_t value);
// Null when text is not dotted decimal of at least two arcs, each arc
// within 32 bits, the first at most 2 (and the second below 40 unless the
// first is 2).
uint8_t* appendObjectID(uint8_t* pos, uint8_t* end, const char* text);
uint8_t* appendString(uint8_t* pos, uint8_t* end, const char* text);
uint8_t* appendItemNull(uint8_t* pos, uint8_t* end);
uint8_t* appendItemInteger(uint8_t* pos, uint8_t* end, int32_t value);
uint8_t* appendItemString(uint8_t* pos, uint8_t* end, const char* text);
uint8_t* appendItemObjectID(uint8_t* pos, uint8_t* end, const char* text);
// Length and tag around everything written since start; tag 0x30 unless
// told otherwise.
uint8_t* appendItemSequence(uint8_t* pos, uint8_t* end, uint8_t* start, uint8_t tag = 0x30);
void reverseBytes(uint8_t* from, uint8_t* to);

// Decoders return the number of bytes they consumed, 0 when the bytes
// before end do not hold what they should.
struct ItemHeader {
    int32_t tag = 0;
    uint32_t length = 0; // of the content, which starts after the header
};
// An item header whose content would run past end is malformed too.
size_t parseItem(const uint8_t* pos, const uint8_t* end, ItemHeader* header);
// The header alone: its content may run past end.
size_t parseItemHeader(const uint8_t* pos, const uint8_t* end, ItemHeader* header);
size_t parseBase128(const uint8_t* pos, const uint8_t* end, uint64_t* value);
// Big-endian two's complement; of more than four bytes only the last four
// count. An empty integer reads as 0.
int32_t parseBase256(const uint8_t* content, uint32_t length);
// The content of an OBJECT IDENTIFIER as zero-terminated dotted text.
enum class TextRead : uint8_t {
    kRead,
    kMalformed, // empty, or a subidentifier that runs past the content
    kTooLong, // does not fit capacity
};
TextRead parseObjectID(const uint8_t* content, uint32_t length, char* text, size_t capacity);
// The bytes followed by a zero, cut to capacity - 1 bytes; false only when
// capacity is 0.
bool parseString(const uint8_t* content, uint32_t length, char* text, size_t capacity);

} // namespace snmp
