// SPDX-License-Identifier: GPL-3.0-or-later
// The Get-Response reader. Every item is read inside the bounds of the item
// that holds it, so neither a lying length nor trailing bytes after the
// message can move the reader outside the message.

#include "printer/snmp/SNMP.h"
#include "printer/snmp/SNMPInternal.h"

#include <cstdio>
#include <cstring>

namespace snmp {

// Decodes one SNMPv1 Get-Response from raw bytes and hands out a single binding chosen by index.
// The snmp functions turn bytes into headers, numbers and text; on top of them a Cursor narrows
// step by step from datagram to message, PDU, binding list and binding, and an inner cursor cannot
// end later than the one it was taken from. Parse drives that descent and stops at the first thing
// it cannot accept, with a refusal that SNMPResponseParse passes on beside a tag of -1. Nothing is
// kept between calls, so reading several bindings means parsing the message again from its start.
size_t parseBase128(const uint8_t* pos, const uint8_t* end, uint64_t* value)
{
    uint64_t result = 0;
    for (const uint8_t* p = pos; p < end; ++p) {
        // Checked before the shift: a result above 2^57 - 1 would lose its top bits when moved up
        // by seven, so such a number is refused rather than wrapped.
        if (result > (UINT64_MAX >> 7))
            return 0;
        // The highest group of seven bits comes first: 0x86 0x48 gives (6 << 7) | 0x48 = 840.
        result = (result << 7) | (*p & 0x7F);
        if (!(*p & 0x80)) {
            *value = result;
            return static_cast<size_t>(p - pos + 1);
        }
    }
    return 0; // the continuation bits ran past the end
}

// The header is written only on success. The return value counts the tag and length bytes but not
// the content.
size_t parseItemHeader(const uint8_t* pos, const uint8_t* end, ItemHeader* header)
{
    if (pos >= end)
        return 0;
    const uint8_t* p = pos;
    int32_t tag = *p++;
    // Five low bits all set mean that the tag number follows in base-128 bytes, and that number
    // alone becomes the tag. A one-byte tag keeps its whole byte, class and constructed bits
    // included, such as 0x30.
    if ((tag & 0x1F) == 0x1F) {
        uint64_t number = 0;
        const size_t used = parseBase128(p, end, &number);
        // The bound keeps a tag non-negative, which leaves -1 free to mean that there is none.
        if (used == 0 || number > INT32_MAX)
            return 0;
        tag = static_cast<int32_t>(number);
        p += used;
    }
    if (p >= end)
        return 0;

    uint32_t length = *p++;
    if (length & 0x80) {
        // The indefinite form (0x80) never occurs in SNMP; more than four
        // length bytes cannot describe anything that fits in a datagram.
        const uint32_t count = length & 0x7F;
        // A length of 300 arrives as 0x82 0x01 0x2C: count is 2 and the bytes give 1 * 256 + 44.
        // The room for them is checked before the loop reads them.
        if (count == 0 || count > 4 || static_cast<size_t>(end - p) < count)
            return 0;
        length = 0;
        for (uint32_t i = 0; i < count; ++i)
            length = (length << 8) | *p++;
    }
    header->tag = tag;
    header->length = length;
    return static_cast<size_t>(p - pos);
}

size_t parseItem(const uint8_t* pos, const uint8_t* end, ItemHeader* header)
{
    const size_t used = parseItemHeader(pos, end, header);
    // used is at most end - pos, so the subtraction cannot wrap. Adding the length to pos instead
    // could form a pointer beyond the buffer before anything was compared.
    if (used == 0 || static_cast<size_t>(end - pos) - used < header->length)
        return 0;
    return used;
}

int32_t parseBase256(const uint8_t* content, uint32_t length)
{
    // Starting from all ones extends the sign of short negatives: 0xFF 0x7F ends as 0xFFFFFF7F,
    // which is -129, while 0x00 0xFF has a clear top bit and stays 255.
    uint32_t value = (length > 0 && (content[0] & 0x80)) ? UINT32_MAX : 0;
    for (uint32_t i = 0; i < length; ++i)
        value = (value << 8) | content[i];
    return static_cast<int32_t>(value);
}

TextRead parseObjectID(const uint8_t* content, uint32_t length, char* text, size_t capacity)
{
    const uint8_t* p = content;
    const uint8_t* const end = content + length;
    uint64_t sub = 0;
    size_t used = parseBase128(p, end, &sub);
    // Empty content ends here as well, because parseBase128 finds no byte to finish on.
    if (used == 0)
        return TextRead::kMalformed;
    if (capacity == 0)
        return TextRead::kTooLong;
    p += used;

    // The first subidentifier holds two arcs; arcs below 2 take at most 39
    // in the second place.
    const uint64_t first = sub < 80 ? sub / 40 : 2;
    // 0x2B is 43 and becomes 1.3; 0x88 0x37 is 1079, which is not below 80, and becomes 2.999.
    const uint64_t second = sub < 80 ? sub % 40 : sub - 80;
    int written = std::snprintf(text, capacity, "%llu.%llu", static_cast<unsigned long long>(first),
                                static_cast<unsigned long long>(second));
    size_t size = static_cast<size_t>(written);
    // snprintf reports the length the text needs without its zero, so a size equal to capacity
    // already means a cut.
    if (written < 0 || size >= capacity)
        return TextRead::kTooLong;
    while (p < end) {
        used = parseBase128(p, end, &sub);
        if (used == 0)
            return TextRead::kMalformed;
        p += used;
        written = std::snprintf(text + size, capacity - size, ".%llu", static_cast<unsigned long long>(sub));
        // size stays below capacity from one pass to the next, so capacity - size is at least 1
        // and leaves room for the terminator.
        if (written < 0 || static_cast<size_t>(written) >= capacity - size)
            return TextRead::kTooLong;
        size += static_cast<size_t>(written);
    }
    return TextRead::kRead;
}

bool parseString(const uint8_t* content, uint32_t length, char* text, size_t capacity)
{
    if (capacity == 0)
        return false;
    // One byte is set aside for the zero: ten bytes into a capacity of 5 copy four. Zero bytes
    // inside the content are copied too, so string functions may see a shorter text.
    const size_t count = length < capacity - 1 ? length : capacity - 1;
    if (count > 0)
        std::memcpy(text, content, count);
    text[count] = '\0';
    return true;
}

} // namespace snmp

namespace {

using snmp::ItemHeader;

// A read position and the end of the item being read.
struct Cursor {
    const uint8_t* pos;
    const uint8_t* end;
};

// Reads the next item header of the cursor, checking its tag unless
// anyTag, and leaves the cursor on its content.
bool Enter(Cursor& cursor, int32_t tag, ItemHeader* header, bool anyTag = false)
{
    // On failure the cursor has not moved, though header may already describe the item that had
    // the wrong tag.
    const size_t used = snmp::parseItem(cursor.pos, cursor.end, header);
    if (used == 0 || (!anyTag && header->tag != tag))
        return false;
    cursor.pos += used;
    return true;
}

// The item's content as a cursor of its own; the outer cursor moves past it.
Cursor Take(Cursor& cursor, const ItemHeader& header)
{
    // Relies on Enter having just accepted this header on this cursor: that check is what keeps
    // pos + length within end.
    Cursor inner {cursor.pos, cursor.pos + header.length};
    cursor.pos = inner.end;
    return inner;
}

// An INTEGER item; zero-length ones are malformed (they never occur in SNMP).
bool ReadInteger(Cursor& cursor, int32_t* value)
{
    ItemHeader header;
    if (!Enter(cursor, kSNMPTagInteger, &header) || header.length == 0)
        return false;
    const Cursor content = Take(cursor, header);
    *value = snmp::parseBase256(content.pos, header.length);
    return true;
}

// One binding: its name's and value's headers and contents.
struct Binding {
    // Both cursors point into the message, so a Binding must not be used after the message is
    // gone.
    Cursor name;
    ItemHeader value;
    Cursor valueContent;
};

// kNone, kNoSuchBinding when the bindings have ended, kMalformedBinding.
SNMPRefusal ReadBinding(Cursor& bindings, Binding* binding)
{
    if (bindings.pos >= bindings.end)
        return SNMPRefusal::kNoSuchBinding;
    ItemHeader header;
    if (!Enter(bindings, kSNMPTagSequence, &header))
        return SNMPRefusal::kMalformedBinding;
    // This moves bindings on to the next one at once, so whatever follows the value inside this
    // binding is stepped over.
    Cursor inner = Take(bindings, header);
    ItemHeader nameHeader;
    if (!Enter(inner, kSNMPTagObjectID, &nameHeader))
        return SNMPRefusal::kMalformedBinding;
    binding->name = Take(inner, nameHeader);
    if (!Enter(inner, 0, &binding->value, /*anyTag=*/true))
        return SNMPRefusal::kMalformedBinding;
    binding->valueContent = Take(inner, binding->value);
    return SNMPRefusal::kNone;
}

// The binding's value into the caller's buffer, by tag.
SNMPRefusal StoreValue(const Binding& binding, void* value, int32_t valueCapacity)
{
    const uint8_t* content = binding.valueContent.pos;
    const uint32_t size = binding.value.length;
    // A negative capacity counts as none instead of turning into a huge size_t.
    const size_t capacity = valueCapacity > 0 ? static_cast<size_t>(valueCapacity) : 0;
    switch (binding.value.tag) {
    case kSNMPTagObjectID:
        switch (snmp::parseObjectID(content, size, static_cast<char*>(value), capacity)) {
        case snmp::TextRead::kRead: return SNMPRefusal::kNone;
        case snmp::TextRead::kMalformed: return SNMPRefusal::kBadValue;
        case snmp::TextRead::kTooLong: return SNMPRefusal::kValueTooLong;
        }
        return SNMPRefusal::kBadValue;
    case kSNMPTagOctetString:
        // A long string is cut to fit and still counts as read, unlike an object identifier, where
        // a shortened text would name a different object.
        return snmp::parseString(content, size, static_cast<char*>(value), capacity) ? SNMPRefusal::kNone
                                                                                     : SNMPRefusal::kNoRoomForValue;
    case kSNMPTagInteger:
    case kSNMPTagCounter:
    case kSNMPTagGauge:
    case kSNMPTagTimeTicks: {
        if (capacity < sizeof(int32_t))
            return SNMPRefusal::kNoRoomForValue;
        const int32_t number = snmp::parseBase256(content, size);
        // value may have no particular alignment, hence memcpy. A counter of 0xFFFFFFFF, sent as
        // 0x00 and four 0xFF, is stored as -1, so a caller that wants it unsigned has to convert
        // it back.
        std::memcpy(value, &number, sizeof number);
        return SNMPRefusal::kNone;
    }
    // Null and unknown types are accepted with the buffer left untouched; the returned tag is what
    // tells the caller that nothing was stored.
    default: return SNMPRefusal::kNone;
    }
}

// The tag of the index-th binding's value, or why not.
struct Parsed {
    int32_t tag = -1;
    SNMPRefusal refusal = SNMPRefusal::kNone;
};

Parsed Refuse(SNMPRefusal refusal) { return {-1, refusal}; }

// Outputs are filled as the descent reaches them, so a refusal over the value can leave requestID
// and name already written.
Parsed Parse(const uint8_t* message, int32_t length, int32_t index, int32_t* requestID, char* name,
             int32_t nameCapacity, void* value, int32_t valueCapacity)
{
    if (message == nullptr || length <= 0 || index < 0)
        return Refuse(SNMPRefusal::kBadArguments);
    Cursor datagram {message, message + length};
    ItemHeader header;

    if (!Enter(datagram, kSNMPTagSequence, &header))
        return Refuse(SNMPRefusal::kNoMessage);
    Cursor body = Take(datagram, header);

    int32_t version = -1;
    if (!ReadInteger(body, &version))
        return Refuse(SNMPRefusal::kNoVersion);
    if (version != 0)
        return Refuse(SNMPRefusal::kNotVersion1);
    if (!Enter(body, 0, &header, /*anyTag=*/true)) // the community, not compared
        return Refuse(SNMPRefusal::kNoCommunity);
    // Called for its effect on body, which has to move past the community to reach the PDU.
    Take(body, header);

    if (!Enter(body, kSNMPTagGetResponse, &header))
        return Refuse(SNMPRefusal::kNotGetResponse);
    Cursor pdu = Take(body, header);
    int32_t id = 0;
    int32_t errorStatus = -1;
    int32_t errorIndex = -1;
    // The short-circuit keeps the three reads in the order in which the PDU carries them.
    if (!ReadInteger(pdu, &id) || !ReadInteger(pdu, &errorStatus) || !ReadInteger(pdu, &errorIndex))
        return Refuse(SNMPRefusal::kNoPDUHeader);
    // Stored before the error check, so that an error answer can still be matched to its request.
    if (requestID != nullptr)
        *requestID = id;
    if (errorStatus != 0 || errorIndex != 0)
        return Refuse(SNMPRefusal::kErrorStatus);

    if (!Enter(pdu, kSNMPTagSequence, &header))
        return Refuse(SNMPRefusal::kNoBindingList);
    Cursor bindings = Take(pdu, header);
    Binding binding;
    // Bindings vary in length, so the wanted one is reached by reading those before it: index 2
    // reads three and leaves the last in binding. A malformed earlier one refuses the whole call.
    for (int32_t i = 0; i <= index; ++i) {
        if (const SNMPRefusal refusal = ReadBinding(bindings, &binding); refusal != SNMPRefusal::kNone)
            return Refuse(refusal);
    }

    // An unreadable or overlong name is refused only when the caller asks for the name.
    if (name != nullptr) {
        const size_t capacity = nameCapacity > 0 ? static_cast<size_t>(nameCapacity) : 0;
        switch (snmp::parseObjectID(binding.name.pos, static_cast<uint32_t>(binding.name.end - binding.name.pos), name,
                                    capacity)) {
        case snmp::TextRead::kRead: break;
        case snmp::TextRead::kMalformed: return Refuse(SNMPRefusal::kBadName);
        case snmp::TextRead::kTooLong: return Refuse(SNMPRefusal::kNameTooLong);
        }
    }
    if (value != nullptr) {
        if (const SNMPRefusal refusal = StoreValue(binding, value, valueCapacity); refusal != SNMPRefusal::kNone)
            return Refuse(refusal);
    }
    return {binding.value.tag, SNMPRefusal::kNone};
}

} // namespace

const char* SNMPRefusalText(SNMPRefusal refusal)
{
    // There is no default case, so a value outside the list drops through to the last return. The
    // texts are literals and need not be freed.
    switch (refusal) {
    case SNMPRefusal::kNone: return "SNMP: no refusal";
    case SNMPRefusal::kBadArguments: return "SNMP: no message, an empty one, or a negative binding index";
    case SNMPRefusal::kNoMessage: return "SNMP: message is no SEQUENCE that fits the datagram";
    case SNMPRefusal::kNoVersion: return "SNMP: message has no version INTEGER";
    case SNMPRefusal::kNotVersion1: return "SNMP: version is not 0 (SNMPv1)";
    case SNMPRefusal::kNoCommunity: return "SNMP: message has no community";
    case SNMPRefusal::kNotGetResponse: return "SNMP: PDU is missing or not a Get-Response";
    case SNMPRefusal::kNoPDUHeader: return "SNMP: PDU lacks request-id, error-status or error-index";
    case SNMPRefusal::kErrorStatus: return "SNMP: error-status or error-index is not 0";
    case SNMPRefusal::kNoBindingList: return "SNMP: PDU has no variable-bindings SEQUENCE";
    case SNMPRefusal::kNoSuchBinding: return "SNMP: binding index is past the last binding";
    case SNMPRefusal::kMalformedBinding: return "SNMP: binding is not SEQUENCE {name, value}";
    case SNMPRefusal::kBadName: return "SNMP: binding name is no readable OBJECT IDENTIFIER";
    case SNMPRefusal::kNameTooLong: return "SNMP: binding name does not fit its buffer";
    case SNMPRefusal::kBadValue: return "SNMP: OBJECT IDENTIFIER value is not readable";
    case SNMPRefusal::kValueTooLong: return "SNMP: OBJECT IDENTIFIER value does not fit its buffer";
    case SNMPRefusal::kNoRoomForValue: return "SNMP: value buffer too small for the value's type";
    }
    return "SNMP: unknown refusal";
}

int32_t SNMPResponseParse(const uint8_t* message, int32_t length, int32_t index, int32_t* requestID, char* name,
                          int32_t nameCapacity, void* value, int32_t valueCapacity, SNMPRefusal* refusal)
{
    const Parsed parsed = Parse(message, length, index, requestID, name, nameCapacity, value, valueCapacity);
    // Written on success too, as kNone, so a caller may reuse one variable across calls.
    if (refusal != nullptr)
        *refusal = parsed.refusal;
    return parsed.tag;
}
