// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic formatter: one line per item, indented two blanks per open
// constructed item. It walks whatever it is given: a constructed item cut
// short shows what arrived of it, any other item cut short is dumped as hex.

#include "printer/snmp/SNMP.h"
#include "printer/snmp/SNMPInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Turns the bytes of an SNMP message into indented text in a caller's buffer, for diagnosis.
// SNMPPrintPacket walks the items in one loop without recursion; a stack of end pointers records
// which constructed items are open, and so gives the indentation and the closing braces. NameOf
// decides whether an item is opened or printed as a leaf, and a leaf goes to one of the codec's
// decoders or to a hex dump. The text passes through TextOut, so a full buffer shortens the output
// while the walk itself runs on to the end.
constexpr int kMaxOpenItems = 255;

// Text out that is cut at its capacity and always zero-terminated.
class TextOut {
public:
    // With a capacity of zero or less the text pointer is not touched, here or in Format.
    TextOut(char* text, int32_t capacity) : mText(text), mCapacity(capacity > 0 ? static_cast<size_t>(capacity) : 0)
    {
        if (mCapacity > 0)
            mText[0] = '\0';
    }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // This also covers a capacity of 0, where mCapacity - 1 below would wrap.
        if (mSize + 1 >= mCapacity)
            return;
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vsnprintf(mText + mSize, mCapacity - mSize, format, arguments);
        va_end(arguments);
        // vsnprintf reports the length it wanted, not what fitted: with capacity 10 and 4
        // characters held, a wish for 20 sets mSize to 9, the place of the zero.
        if (written > 0)
            mSize = std::min(mSize + static_cast<size_t>(written), mCapacity - 1);
    }

    int32_t Size() const { return static_cast<int32_t>(mSize); }

private:
    char* mText;
    size_t mCapacity;
    size_t mSize = 0;
};

void indent(TextOut& out, int level)
{
    for (int i = 0; i < level; ++i)
        out.Format("  ");
}

void printHexBuf(TextOut& out, const uint8_t* data, size_t length, int level)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t row = 0; row < length; row += 16) {
        char hex[] = "XXXX XXXX XXXX XXXX  XXXX XXXX XXXX XXXX";
        char chars[] = "........ ........";
        for (size_t i = 0; i < 16; ++i) {
            const size_t group = i / 2;
            // Four groups of five columns and the extra blank put the right half at 21: byte 9 is
            // in group 4 and odd, so it lands at 21 + 0 + 2 = 23.
            const size_t hexAt = (group < 4 ? group * 5 : 21 + (group - 4) * 5) + (i % 2) * 2;
            const size_t charAt = i < 8 ? i : i + 1;
            if (row + i < length) {
                const uint8_t byte = data[row + i];
                hex[hexAt] = kDigits[byte >> 4];
                hex[hexAt + 1] = kDigits[byte & 0x0F];
                chars[charAt] = (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.';
            } else {
                // Blanks pad a short last row so that the character column stays aligned: 20 bytes
                // give a second row of four bytes and twelve blanks.
                hex[hexAt] = hex[hexAt + 1] = ' ';
                chars[charAt] = ' ';
            }
        }
        indent(out, level);
        out.Format("%s  %s\n", hex, chars);
    }
}

void printObjectID(TextOut& out, const uint8_t* content, size_t length)
{
    const uint8_t* p = content;
    const uint8_t* const end = content + length;
    bool first = true;
    while (p < end) {
        uint64_t sub = 0;
        const size_t used = snmp::parseBase128(p, end, &sub);
        // What was printed before a broken subidentifier stays, and the rest is left out without a
        // mark.
        if (used == 0)
            break;
        p += used;
        if (first) {
            const uint64_t a = sub < 80 ? sub / 40 : 2;
            const uint64_t b = sub < 80 ? sub % 40 : sub - 80;
            out.Format("%llu.%llu", static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
            first = false;
        } else {
            out.Format(".%llu", static_cast<unsigned long long>(sub));
        }
    }
}

const char* NameOf(int32_t tag, bool* constructed)
{
    *constructed = false;
    switch (tag) {
    case kSNMPTagInteger: return "Integer";
    case kSNMPTagOctetString: return "String";
    case kSNMPTagNull: return "Null";
    case kSNMPTagObjectID: return "ObjectID";
    case kSNMPTagCounter: return "Counter";
    case kSNMPTagGauge: return "Gauge";
    case kSNMPTagTimeTicks: return "TimeTicks";
    default: break;
    }
    *constructed = true;
    switch (tag) {
    case kSNMPTagSequence: return "Sequence";
    case kSNMPTagGetRequest: return "Get-Request";
    case kSNMPTagGetNextRequest: return "Get-Next-Request";
    case kSNMPTagGetResponse: return "Get-Response";
    case kSNMPTagSetRequest: return "Set-Request";
    case kSNMPTagTrap: return "Trap";
    default: break;
    }
    *constructed = false;
    // An unknown tag leaves with a null name and constructed false, so the caller does not format
    // a null name as an opening line.
    return nullptr;
}

} // namespace

int32_t SNMPPrintPacket(char* text, int32_t capacity, const uint8_t* message, int32_t length)
{
    TextOut out(text, capacity);
    if (message == nullptr || length <= 0)
        return out.Size();

    // Ends of the open constructed items; the bottom one is the message's.
    const uint8_t* ends[kMaxOpenItems + 1];
    int level = 0;
    ends[0] = message + length;
    const uint8_t* pos = message;

    // The closing loop at the bottom leaves pos before ends[level], and the branches move pos
    // forward, so the walk comes to an end.
    while (pos < message + length) {
        const uint8_t* const end = ends[level];
        snmp::ItemHeader header;
        // The header alone is read, since parseItem would reject a constructed item whose content
        // was cut off.
        const size_t used = snmp::parseItemHeader(pos, end, &header);
        bool constructed = false;
        const char* name = used ? NameOf(header.tag, &constructed) : nullptr;
        const uint8_t* content = pos + used;
        const bool cut = used == 0 || static_cast<size_t>(end - content) < header.length;
        indent(out, level);
        if (constructed && level < kMaxOpenItems) {
            // A cut constructed item still shows what arrived of it.
            out.Format("%s {\n", name);
            // A cut item ends where its parent does, so an inner end on the stack cannot lie
            // beyond an outer one.
            ends[++level] = cut ? end : content + header.length;
            pos = content;
        } else if (cut) {
            out.Format("truncated item\n");
            printHexBuf(out, pos, static_cast<size_t>(end - pos), level + 1);
            // Without a complete item the start of the next is unknown, so the rest of the
            // enclosing item is given up and the walk resumes behind it.
            pos = end;
        } else {
            pos = content + header.length;
            if (name == nullptr || constructed) {
                // Unknown tags, and items nested deeper than we keep track of.
                out.Format("0x%x (%u)\n", static_cast<unsigned>(header.tag), header.length);
                printHexBuf(out, content, header.length, level + 1);
            } else if (header.tag == kSNMPTagOctetString) {
                // The precision bounds the read, since the content has no terminator; a zero byte
                // inside the string ends the printing early.
                out.Format("%s = \"%.*s\"\n", name, static_cast<int>(header.length),
                           reinterpret_cast<const char*>(content));
            } else if (header.tag == kSNMPTagNull) {
                out.Format("null\n");
            } else if (header.tag == kSNMPTagObjectID) {
                out.Format("%s = ", name);
                printObjectID(out, content, header.length);
                out.Format("\n");
            } else {
                // Counters and gauges share the signed reading: four 0xFF bytes come out as
                // 0xffffffff = -1.
                const int32_t value = snmp::parseBase256(content, header.length);
                out.Format("%s (%u) = 0x%02x = %ld\n", name, header.length, static_cast<unsigned>(value),
                           static_cast<long>(value));
            }
        }
        // One item can be the last of several open ones, and an empty constructed item ends as
        // soon as it is opened, hence a loop. Lowering level first puts the brace under the line
        // that opened it.
        while (level > 0 && pos >= ends[level]) {
            --level;
            indent(out, level);
            out.Format("}\n");
        }
    }
    return out.Size();
}
