// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/snmp/SNMP.h"
#include "snmp/SNMPTestMessages.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Failures name the refusal, not its number.
void PrintTo(SNMPRefusal refusal, std::ostream* out) { *out << SNMPRefusalText(refusal); }

namespace {

using namespace snmptest;

// The dotted texts must name the same objects as the encoded kVendorOid, kSysNameOid and
// kSysDescrOid in the message helpers, because tests build with one form and compare with the
// other. Change them in pairs.
const char kVendorName[] = "1.3.6.1.4.1.4675.1.1.1.1.1.3530.0";
const char kSysName[] = "1.3.6.1.2.1.1.5.0";
const char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
// The builder gets no count, so the null entry ends the list. The order also fixes the binding
// indexes the tests use: 0 vendor name, 1 sysName, 2 sysDescr.
const char* const kDiscoveryObjects[] = {kVendorName, kSysName, kSysDescr, nullptr};

// Comes to 97 bytes, with 95 inside the outer SEQUENCE. Every length therefore still fits the
// one-byte form.
QByteArray ThreeStringAnswer()
{
    return Response(Binding(kVendorOid, Str("ABC")) + Binding(kSysNameOid, Str("lab-7"))
                    + Binding(kSysDescrOid, Str("Zan Color 9000")));
}

// Runs the parser with roomy name and value buffers and returns its tag, or -1 on refusal. Both
// buffers are always passed, so a broken name or value is decoded and refused even when the caller
// wants neither text.
int32_t Parse(const QByteArray& message, int32_t index, std::string* name = nullptr, std::string* text = nullptr,
              SNMPRefusal* refusal = nullptr)
{
    // Zero-filled, so that copying them into strings below stays defined when the parser refuses
    // early and stores nothing.
    char nameOut[1024] = {};
    char valueOut[1024] = {};
    const int32_t tag =
        SNMPResponseParse(reinterpret_cast<const uint8_t*>(message.constData()), static_cast<int32_t>(message.size()),
                          index, nullptr, nameOut, sizeof nameOut, valueOut, sizeof valueOut, refusal);
    if (name)
        *name = nameOut;
    if (text)
        *text = valueOut;
    return tag;
}

// Why the message was refused; kNone when it was not.
SNMPRefusal RefusalOf(const QByteArray& message, int32_t index)
{
    SNMPRefusal refusal = SNMPRefusal::kNone;
    const int32_t tag = Parse(message, index, nullptr, nullptr, &refusal);
    // Ties the two ways of reporting failure together: -1 must come with a reason, and any other
    // tag must leave the refusal at kNone. Each test that goes through here checks this as well.
    EXPECT_EQ(tag == -1, refusal != SNMPRefusal::kNone) << "tag " << tag << ", " << SNMPRefusalText(refusal);
    return refusal;
}

// A refused build comes back as an empty array. That cannot be mistaken for a message, since even
// a request without objects carries its headers.
QByteArray Build(const char* const* objects, int32_t requestID, int32_t capacity = 2048)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity));
    const int32_t length = SNMPBuildGetRequestMulti(buffer.data(), capacity, objects, requestID);
    if (length < 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), length);
}

class SNMPCodecTest : public ::testing::Test {
protected:
    // The community is codec state that outlives a test. Without this reset, the long communities
    // set in FieldEncodings would shift the offsets and lengths that other tests expect.
    void TearDown() override { SNMPSetCommunity(nullptr); }
};

// --- building ---------------------------------------------------------

TEST_F(SNMPCodecTest, DiscoveryRequestIsTheExpectedWireBytes)
{
    // 0x13 is 19: two bytes of identifier header, 15 of identifier and two of NULL.
    const QByteArray vendorBinding = Hex("30 13 06 0F") + Hex(kVendorOid) + Hex("05 00");
    // The lengths nest. The bindings take 21 + 14 + 14 = 49 (0x31), the PDU adds 9 for its three
    // integers and 2 for the list header to reach 60 (0x3C), and the message holds 3 + 8 + 62 = 73
    // (0x49).
    const QByteArray expected = Hex("30 49 02 01 00 04 06") + QByteArray("mirzok")
        + Hex("A0 3C 02 01 01 02 01 00 02 01 00 30 31") + vendorBinding + Hex("30 0C 06 08") + Hex(kSysNameOid)
        + Hex("05 00") + Hex("30 0C 06 08") + Hex(kSysDescrOid) + Hex("05 00");
    // Guards the hand-written expectation itself, so a typing slip in the identifier shows up here
    // and not as a codec failure.
    ASSERT_EQ(vendorBinding.size(), 21);
    EXPECT_EQ(ToHex(Build(kDiscoveryObjects, 1)), ToHex(expected));
}

TEST_F(SNMPCodecTest, FieldEncodings)
{
    // The request-id sits after the message header (2), version (3),
    // community (8) and PDU header (2).
    const struct {
        const char* name;
        int32_t requestID;
        // Integers use the shortest two's complement form. 128 needs a leading 00, because a lone
        // 80 reads as -128, and -129 needs FF 7F, because 7F alone reads as 127.
        const char* bytes;
    } kIDs[] = {
        {"zero", 0, "02 01 00"},
        {"largest one-byte", 127, "02 01 7F"},
        {"needs a sign byte", 128, "02 02 00 80"},
        {"minus one", -1, "02 01 FF"},
        {"minus 128", -128, "02 01 80"},
        {"minus 129", -129, "02 02 FF 7F"},
        {"int32 max", INT32_MAX, "02 04 7F FF FF FF"},
        {"int32 min", INT32_MIN, "02 04 80 00 00 00"},
    };
    const char* const none[] = {nullptr};
    for (const auto& c : kIDs) {
        SCOPED_TRACE(c.name);
        const QByteArray message = Build(none, c.requestID);
        const QByteArray expected = Hex(c.bytes);
        // Offset 15 holds only while the outer length takes one byte and the community has six
        // characters, which is why this loop runs before the long communities are set.
        EXPECT_EQ(ToHex(message.mid(15, expected.size())), ToHex(expected));
    }

    // An empty list still carries an (empty) variable-bindings sequence.
    EXPECT_TRUE(Build(none, 1).endsWith(Hex("30 00")));

    // Long-form lengths, through a long community.
    const struct {
        const char* name;
        int size;
        // The community's tag and length. Up to 127 the length is one byte; from 128 on, 81
        // announces one length byte that follows.
        const char* header;
    } kLengths[] = {
        {"127 stays short", 127, "04 7F"},
        {"128", 128, "04 81 80"},
        {"255", 255, "04 81 FF"},
    };
    for (const auto& c : kLengths) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SNMPSetCommunity(std::string(static_cast<size_t>(c.size), 'c').c_str()));
        const QByteArray message = Build(none, 1);
        const QByteArray header = Hex(c.header);
        EXPECT_EQ(ToHex(message.mid(message.indexOf(header), header.size())), ToHex(header));
        // The community follows the outer header and the three-byte version. With 127 or 128
        // characters the outer header is three bytes (30 81 xx), giving 6. With 255 the content is
        // 3 + 258 + 13 = 274 bytes, so the header grows to 30 82 xx xx and the offset to 7.
        EXPECT_EQ(message.indexOf(header), message.startsWith(Hex("30 82")) ? 7 : 6);
    }
    // 255 characters is the longest community accepted; one more is refused, not cut.
    EXPECT_FALSE(SNMPSetCommunity(std::string(256, 'c').c_str()));
}

TEST_F(SNMPCodecTest, ObjectIdentifierTexts)
{
    // The first two arcs share one number, 40 times the first plus the second: 1.3 gives 43 (2B),
    // and 2.100 gives 180, written in base 128 as 81 34. Under arcs 0 and 1 the second must stay
    // below 40, or 1.40 would encode the same as 2.0.
    const struct {
        const char* name;
        const char* text;
        const char* content; // null: refused
    } kCases[] = {
        {"sysDescr", kSysDescr, kSysDescrOid},
        {"vendor branch with two-byte arcs", kVendorName, kVendorOid},
        {"just two arcs", "1.3", "2B"},
        {"arc 2 takes large seconds", "2.100", "81 34"},
        {"largest arc", "1.3.4294967295", "2B 8F FF FF FF 7F"},
        {"one arc", "1", nullptr},
        {"empty", "", nullptr},
        {"empty arc", "1..3", nullptr},
        {"trailing dot", "1.3.", nullptr},
        {"letters", "1.3.a", nullptr},
        {"first arc above 2", "3.1", nullptr},
        {"second arc too large", "1.40", nullptr},
        {"arc above 32 bits", "1.3.4294967296", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const char* const objects[] = {c.text, nullptr};
        const QByteArray message = Build(objects, 1);
        // One bad identifier makes the builder refuse the whole message instead of leaving that
        // binding out.
        if (c.content == nullptr) {
            EXPECT_TRUE(message.isEmpty());
            continue;
        }
        const QByteArray content = Hex(c.content);
        // A single length byte is enough because the longest identifier in the table has 15 bytes.
        // Comparing just the tail keeps the headers out of this test.
        const QByteArray expected = Hex("06") + static_cast<char>(content.size()) + content + Hex("05 00");
        EXPECT_TRUE(message.endsWith(expected)) << ToHex(message);
    }
}

TEST_F(SNMPCodecTest, BuilderKeepsWithinCapacity)
{
    const int32_t length = Build(kDiscoveryObjects, 1).size();
    // Pins the size that the capacities below are derived from: 73 bytes of content plus the
    // two-byte outer header.
    ASSERT_EQ(length, 75);
    // The builder wants two bytes more than the finished message, so 77 succeeds for a 75-byte
    // request while 76 and 75 fail. Callers must size their buffers with that margin.
    const struct {
        const char* name;
        int32_t capacity;
        bool fits;
    } kCases[] = {
        {"two bytes to spare", length + 2, true},
        {"one byte to spare", length + 1, false},
        {"exact fit", length, false},
        {"half", length / 2, false},
        {"two bytes", 2, false},
        {"one byte", 1, false},
        {"nothing", 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Sixteen marker bytes follow the capacity the builder is told about. They also keep the
        // vector non-empty when the capacity is zero.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.capacity) + 16, 0xEE);
        const int32_t result = SNMPBuildGetRequestMulti(buffer.data(), c.capacity, kDiscoveryObjects, 1);
        EXPECT_EQ(result, c.fits ? length : -1);
        // Checked after failures too: a refused build may leave partial bytes inside the capacity,
        // but nothing beyond it.
        for (size_t i = static_cast<size_t>(c.capacity); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "wrote past the capacity at " << i;
    }
}

// --- parsing ----------------------------------------------------------

TEST_F(SNMPCodecTest, PicksEachBindingOfAResponse)
{
    const QByteArray answer = ThreeStringAnswer();
    const struct {
        int32_t index;
        const char* name;
        const char* text;
    } kBindings[] = {
        {0, kVendorName, "ABC"},
        {1, kSysName, "lab-7"},
        {2, kSysDescr, "Zan Color 9000"},
    };
    for (const auto& b : kBindings) {
        SCOPED_TRACE(b.index);
        std::string name;
        std::string text;
        EXPECT_EQ(Parse(answer, b.index, &name, &text), kSNMPTagOctetString);
        EXPECT_EQ(name, b.name);
        EXPECT_EQ(text, b.text);
    }
    // Three bindings make 3 the first index past the end, which is a different refusal from a
    // negative index: that one is a caller's mistake, not a property of the message.
    EXPECT_EQ(RefusalOf(answer, 3), SNMPRefusal::kNoSuchBinding);
    EXPECT_EQ(RefusalOf(answer, -1), SNMPRefusal::kBadArguments);

    int32_t requestID = 0;
    // Name and value outputs are optional. With null and zero capacity the parser still returns
    // the tag and the request-id.
    EXPECT_EQ(SNMPResponseParse(reinterpret_cast<const uint8_t*>(answer.constData()), answer.size(), 0, &requestID,
                                nullptr, 0, nullptr, 0),
              kSNMPTagOctetString);
    EXPECT_EQ(requestID, 1);
}

TEST_F(SNMPCodecTest, RefusesWhatIsNotAGoodVersion1Response)
{
    // Two bindings, so that breaking one part of the message leaves everything else well formed
    // and the refusal can be put down to that part.
    const QByteArray good = Binding(kSysDescrOid, Str("x")) + Binding(kSysNameOid, Str("y"));
    const QByteArray valid = Response(good);
    // The integers that open a PDU: request-id, error-status and error-index.
    const QByteArray pduHead = Int("01") + Int("00") + Int("00");
    // The outer length claims more than arrived.
    QByteArray lying = valid;
    // Works because the message is short enough for its length to sit in the single byte after the
    // tag: 56 bytes in all, so 0x36 becomes 0x37.
    lying[1] = static_cast<char>(lying[1] + 1);
    // Rows run roughly from the outer header inwards, and each expects the refusal of the first
    // stage that cannot go on. Some forms are refused although their value is right, such as a
    // correct length spread over five bytes. In the identifier 2B 86, the last byte has its top
    // bit set and so promises another byte that is not there.
    const struct {
        const char* name;
        QByteArray message;
        SNMPRefusal refusal;
    } kCases[] = {
        {"empty datagram", QByteArray(), SNMPRefusal::kBadArguments},
        {"message is not a sequence", QByteArray(valid).replace(0, 1, "\x31"), SNMPRefusal::kNoMessage},
        {"indefinite length", Hex("30 80") + valid.mid(2), SNMPRefusal::kNoMessage},
        {"five length bytes", Hex("30 85 00 00 00 00") + static_cast<char>(valid.size() - 2) + valid.mid(2),
         SNMPRefusal::kNoMessage},
        {"outer length past the datagram", lying, SNMPRefusal::kNoMessage},
        {"zero-length version", Seq(Item(0x02, {}) + Str("p") + Item(0xA2, pduHead + Seq(good))),
         SNMPRefusal::kNoVersion},
        {"version 2c", Response(good, "00", "00", "01"), SNMPRefusal::kNotVersion1},
        {"nothing after the version", Seq(Int("00")), SNMPRefusal::kNoCommunity},
        {"a request, not a response", Response(good, "00", "00", "00", 0xA0), SNMPRefusal::kNotGetResponse},
        {"no PDU", Seq(Int("00") + Str("p")), SNMPRefusal::kNotGetResponse},
        {"PDU without error-index", Seq(Int("00") + Str("p") + Item(0xA2, Int("01") + Int("00"))),
         SNMPRefusal::kNoPDUHeader},
        {"error-status noSuchName", Response(good, "02", "01"), SNMPRefusal::kErrorStatus},
        {"error-status only", Response(good, "02", "00"), SNMPRefusal::kErrorStatus},
        {"error-index only", Response(good, "00", "01"), SNMPRefusal::kErrorStatus},
        {"no bindings sequence", Seq(Int("00") + Str("p") + Item(0xA2, pduHead + Str("x"))),
         SNMPRefusal::kNoBindingList},
        {"no bindings at all", Response({}), SNMPRefusal::kNoSuchBinding},
        {"binding without a name", Response(Seq(Str("x") + Str("y"))), SNMPRefusal::kMalformedBinding},
        {"binding with a name only", Response(Seq(Oid(kSysDescrOid))), SNMPRefusal::kMalformedBinding},
        {"binding longer than the bindings", Response(Hex("30 7F") + Oid(kSysDescrOid) + Str("x")),
         SNMPRefusal::kMalformedBinding},
        {"empty name", Response(Seq(Item(0x06, {}) + Str("x"))), SNMPRefusal::kBadName},
        {"name's subidentifier runs past its item", Response(Seq(Oid("2B 86") + Str("x"))), SNMPRefusal::kBadName},
        {"identifier value that runs past its item", Response(Binding(kSysNameOid, Oid("2B 86"))),
         SNMPRefusal::kBadValue},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Index 0 is requested throughout, so "no bindings at all" ends in kNoSuchBinding and not
        // in a complaint about the empty list.
        EXPECT_EQ(RefusalOf(c.message, 0), c.refusal) << ToHex(c.message);
    }
    // The control: the unbroken message passes, so the refusals above come from the damage and not
    // from the base message.
    EXPECT_EQ(RefusalOf(valid, 0), SNMPRefusal::kNone);
}

TEST_F(SNMPCodecTest, EveryTruncationFailsWithoutReadingPastTheEnd)
{
    const QByteArray answer = ThreeStringAnswer();
    // Stops one byte short of the whole message, which would parse.
    for (int size = 0; size < answer.size(); ++size) {
        SCOPED_TRACE(size);
        // A heap copy of exactly that size, so that the sanitizer build
        // catches any read beyond it.
        std::vector<uint8_t> cut(answer.begin(), answer.begin() + size);
        char name[64];
        char value[64];
        // Every cut falls inside the message's own SEQUENCE.
        const SNMPRefusal expected = size == 0 ? SNMPRefusal::kBadArguments : SNMPRefusal::kNoMessage;
        // The refusal must not depend on the binding asked for. Even when a cut leaves binding 0
        // intact, the outer length no longer fits and nothing is returned.
        for (int32_t index = 0; index < 3; ++index) {
            SNMPRefusal refusal = SNMPRefusal::kNone;
            EXPECT_EQ(
                SNMPResponseParse(cut.data(), size, index, nullptr, name, sizeof name, value, sizeof value, &refusal),
                -1);
            EXPECT_EQ(refusal, expected) << SNMPRefusalText(refusal);
        }
    }
}

TEST_F(SNMPCodecTest, TrailingBytesAreNoBindings)
{
    // The extra binding is well formed but lies after the outer SEQUENCE, where that SEQUENCE's
    // length ends the search. Index 2 is still the last binding and 3 finds nothing.
    const QByteArray answer = ThreeStringAnswer() + Binding(kSysNameOid, Str("stray"));
    EXPECT_EQ(Parse(answer, 2), kSNMPTagOctetString);
    EXPECT_EQ(RefusalOf(answer, 3), SNMPRefusal::kNoSuchBinding);
}

TEST_F(SNMPCodecTest, ValuesByTag)
{
    // Numbers are sign-extended from their first byte and keep the low 32 bits: 80 gives -128, and
    // 00 FF FF FF FF gives -1. TimeTicks 00 DB BA is 0xDBBA, or 56250. The tag 1F 81 00 is in the
    // multi-byte form and yields 1 * 128 + 0 = 128.
    const struct {
        const char* name;
        QByteArray value;
        int32_t tag;
        int32_t number;
        // Null when the row expects a number or nothing stored; otherwise the number column is
        // ignored.
        const char* text;
    } kCases[] = {
        {"Counter of five bytes keeps the last four", Item(0x41, Hex("00 FF FF FF FF")), 0x41, -1, nullptr},
        {"negative integer", Int("80"), 0x02, -128, nullptr},
        {"two-byte integer", Int("01 00"), 0x02, 256, nullptr},
        {"Gauge", Item(0x42, Hex("7F FF FF FF")), 0x42, INT32_MAX, nullptr},
        {"TimeTicks", Item(0x43, Hex("00 DB BA")), 0x43, 56250, nullptr},
        {"identifier value", Oid(kSysNameOid), 0x06, 0, kSysName},
        {"text with a zero byte stops there", Str(QByteArray("ab\0cd", 5)), 0x04, 0, "ab"},
        {"empty text", Str({}), 0x04, 0, ""},
        {"null", Hex("05 00"), 0x05, 0, nullptr},
        {"high tag number", Hex("1F 81 00 01 07"), 128, 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each value is the last binding, so an empty value ends the message.
        const QByteArray message = Response(Binding(kVendorOid, Str("v")) + Binding(kSysNameOid, c.value));
        // The parser writes either an int32_t or a terminated string to the same address,
        // depending on the tag, so callers must look at the returned tag before choosing a member.
        union {
            int32_t number;
            char text[64];
        } out {};
        const int32_t tag = SNMPResponseParse(reinterpret_cast<const uint8_t*>(message.constData()), message.size(), 1,
                                              nullptr, nullptr, 0, &out, sizeof out);
        EXPECT_EQ(tag, c.tag);
        if (c.text)
            EXPECT_STREQ(out.text, c.text);
        else if (c.tag != 0x05 && c.tag != 128)
            EXPECT_EQ(out.number, c.number);
        else
            EXPECT_EQ(out.number, 0) << "stored something for a tag it does not know";
    }
}

TEST_F(SNMPCodecTest, OutBuffersKeepTheirCapacity)
{
    // One binding for each kind of value: text at index 0, an integer at 1 and an identifier at 2.
    // Their capacity rules differ.
    const QByteArray message = Response(Binding(kVendorOid, Str("ABCDEFGHIJ")) + Binding(kSysNameOid, Int("05"))
                                        + Binding(kSysDescrOid, Oid(kSysNameOid)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.constData());
    const int32_t size = message.size();
    // sizeof counts the terminator, so one is taken off to get the text length: 33 here and 17 for
    // the value below. A buffer needs one byte more than that.
    const int32_t nameLength = static_cast<int32_t>(sizeof kVendorName) - 1;
    const int32_t valueLength = static_cast<int32_t>(sizeof kSysName) - 1;

    // Plain text may be cut, since a shortened description is still usable: capacity 5 holds
    // "ABCD" and the terminator. Identifiers are refused instead, because a cut one would name a
    // different object. Integers need all four bytes.
    const struct {
        const char* name;
        int32_t index;
        int32_t nameCapacity;
        int32_t valueCapacity;
        int32_t tag;
        const char* value;
        // The default lets successful rows leave the refusal out.
        SNMPRefusal refusal = SNMPRefusal::kNone;
    } kCases[] = {
        {"name fits exactly", 0, nameLength + 1, 64, 0x04, "ABCDEFGHIJ"},
        {"name one byte short fails rather than cut", 0, nameLength, 64, -1, nullptr, SNMPRefusal::kNameTooLong},
        {"text cut to the capacity", 0, 64, 5, 0x04, "ABCD"},
        {"text into one byte is empty", 0, 64, 1, 0x04, ""},
        {"text into nothing", 0, 64, 0, -1, nullptr, SNMPRefusal::kNoRoomForValue},
        {"integer into three bytes", 1, 64, 3, -1, nullptr, SNMPRefusal::kNoRoomForValue},
        {"identifier value fits exactly", 2, 64, valueLength + 1, 0x06, kSysName},
        {"identifier value one byte short fails rather than cut", 2, 64, valueLength, -1, nullptr,
         SNMPRefusal::kValueTooLong},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Filled with a marker and not zeros, so a missing terminator makes the string comparison
        // fail instead of passing by luck. The eight extra bytes reveal writes past the capacity.
        std::vector<char> name(static_cast<size_t>(c.nameCapacity) + 8, '#');
        std::vector<char> value(static_cast<size_t>(c.valueCapacity) + 8, '#');
        SNMPRefusal refusal = SNMPRefusal::kNone;
        EXPECT_EQ(SNMPResponseParse(bytes, size, c.index, nullptr, name.data(), c.nameCapacity, value.data(),
                                    c.valueCapacity, &refusal),
                  c.tag);
        EXPECT_EQ(refusal, c.refusal) << SNMPRefusalText(refusal);
        // Refused rows have no expected value; what the buffer then holds is left open.
        if (c.value) {
            EXPECT_STREQ(value.data(), c.value);
        }
        for (size_t i = static_cast<size_t>(c.nameCapacity); i < name.size(); ++i)
            ASSERT_EQ(name[i], '#') << "name written past its capacity";
        for (size_t i = static_cast<size_t>(c.valueCapacity); i < value.size(); ++i)
            ASSERT_EQ(value[i], '#') << "value written past its capacity";
    }
}

TEST_F(SNMPCodecTest, ReadsItsOwnRequestShape)
{
    // A Get-Response built by the codec itself, NULL values and all.
    uint8_t buffer[256];
    // The general builder takes the PDU tag, so one with the response tag passes the parser's
    // check for a Get-Response.
    const int32_t length = SNMPBuildPacketMulti(buffer, sizeof buffer, kSNMPTagGetResponse, kDiscoveryObjects, 77);
    ASSERT_GT(length, 0);
    int32_t requestID = 0;
    char name[128];
    // A NULL value needs no room, so a null value buffer of zero capacity is accepted here.
    EXPECT_EQ(SNMPResponseParse(buffer, length, 0, &requestID, name, sizeof name, nullptr, 0), kSNMPTagNull);
    EXPECT_STREQ(name, kVendorName);
    EXPECT_EQ(requestID, 77);
    EXPECT_EQ(SNMPResponseParse(buffer, length, 2, nullptr, name, sizeof name, nullptr, 0), kSNMPTagNull);
    EXPECT_STREQ(name, kSysDescr);
}

// --- formatting -------------------------------------------------------

std::string Print(const QByteArray& message, int32_t capacity = 8192)
{
    // Formats into a marked buffer and checks for every caller that nothing beyond the capacity
    // changes and that the returned count is the text length without its terminator.
    std::vector<char> text(static_cast<size_t>(capacity) + 8, '#');
    const int32_t written =
        SNMPPrintPacket(text.data(), capacity, reinterpret_cast<const uint8_t*>(message.constData()), message.size());
    for (size_t i = static_cast<size_t>(capacity); i < text.size(); ++i)
        EXPECT_EQ(text[i], '#') << "wrote past the capacity";
    EXPECT_EQ(static_cast<size_t>(written), std::string(text.data()).size());
    return std::string(text.data());
}

TEST_F(SNMPCodecTest, PrintsTheDiscoveryRequest)
{
    EXPECT_EQ(Print(Build(kDiscoveryObjects, 1)),
              "Sequence {\n"
              "  Integer (1) = 0x00 = 0\n"
              "  String = \"mirzok\"\n"
              "  Get-Request {\n"
              "    Integer (1) = 0x01 = 1\n"
              "    Integer (1) = 0x00 = 0\n"
              "    Integer (1) = 0x00 = 0\n"
              "    Sequence {\n"
              "      Sequence {\n"
              "        ObjectID = 1.3.6.1.4.1.4675.1.1.1.1.1.3530.0\n"
              "        null\n"
              "      }\n"
              "      Sequence {\n"
              "        ObjectID = 1.3.6.1.2.1.1.5.0\n"
              "        null\n"
              "      }\n"
              "      Sequence {\n"
              "        ObjectID = 1.3.6.1.2.1.1.1.0\n"
              "        null\n"
              "      }\n"
              "    }\n"
              "  }\n"
              "}\n");
}

TEST_F(SNMPCodecTest, PrintsOtherItems)
{
    // An unknown tag gets its number, its size and a dump of 16 bytes a row, with a dot for what
    // cannot be shown: 18 bytes make one full row and one of two. In the last case the outer
    // length claims 5 with 3 bytes left, yet the formatter opens the sequence, dumps the rest and
    // closes it, where the parser would refuse.
    const struct {
        const char* name;
        QByteArray message;
        std::string text;
    } kCases[] = {
        {"unknown tag as a hex dump", Seq(Item(0x99, "ABCDEFGHIJKLMNOP\x01R") + Item(0x41, Hex("FF"))),
         "Sequence {\n"
         "  0x99 (18)\n"
         "    4142 4344 4546 4748  494A 4B4C 4D4E 4F50  ABCDEFGH IJKLMNOP\n"
         "    0152                                      .R               \n"
         "  Counter (1) = 0xffffffff = -1\n"
         "}\n"},
        {"empty sequence closes at once", Seq(Seq({}) + Item(0x05, {})),
         "Sequence {\n"
         "  Sequence {\n"
         "  }\n"
         "  null\n"
         "}\n"},
        {"header past the end", Hex("30 05 02 09 01"),
         "Sequence {\n"
         "  truncated item\n"
         "    0209 01                                   ...              \n"
         "}\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Print(c.message), c.text);
    }
}

TEST_F(SNMPCodecTest, PrintKeepsWithinItsCapacity)
{
    const QByteArray request = Build(kDiscoveryObjects, 1);
    // "Sequence {" and its newline are 11 characters, so 12 leaves room for exactly that line and
    // the terminator. A capacity of 1 holds the terminator alone.
    EXPECT_EQ(Print(request, 12), "Sequence {\n");
    EXPECT_EQ(Print(request, 1), "");

    // Deeper nesting than the formatter tracks ends without harm.
    QByteArray deep = Item(0x05, {});
    // Wraps a NULL in 300 nested items. Lengths change to the long form on the way, once the
    // content passes 127 bytes.
    for (int i = 0; i < 300; ++i)
        deep = Item(0xA0, deep);
    // A megabyte of room, so that the nesting and not the capacity is what stops the formatter.
    const std::string text = Print(deep, 1 << 20);
    // Tag 0xA0 normally prints as Get-Request with braces. Finding it as a bare number with a size
    // shows that the levels too deep to open were dumped as raw bytes.
    EXPECT_NE(text.find("0xa0 ("), std::string::npos);
}

} // namespace
