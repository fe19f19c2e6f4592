// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A small codec for SNMP version 1 messages (BER), just large enough for
// discovery: it builds a Get-Request for a list of object identifiers and
// picks single variable bindings out of a Get-Response. It works on caller
// buffers, allocates nothing, never reads past the message it is given and
// never writes past a capacity.
//
// Object identifiers cross the interface as dotted decimal text
// ("1.3.6.1.2.1.1.1.0"); a list of them is a null-ended array of pointers.

// Item tags, handled as whole bytes (class and constructed bits included).
enum : int32_t {
    kSNMPTagInteger = 0x02,
    kSNMPTagOctetString = 0x04,
    kSNMPTagNull = 0x05,
    kSNMPTagObjectID = 0x06,
    kSNMPTagSequence = 0x30,
    kSNMPTagCounter = 0x41,
    kSNMPTagGauge = 0x42,
    kSNMPTagTimeTicks = 0x43,
    kSNMPTagGetRequest = 0xA0,
    kSNMPTagGetNextRequest = 0xA1,
    kSNMPTagGetResponse = 0xA2,
    kSNMPTagSetRequest = 0xA3,
    kSNMPTagTrap = 0xA4,
};

// The community that requests carry. It is a password: keep it out of
// logs and output. The default is what the printers ship with; discovery
// replaces it from the user's settings before it builds a request.
inline constexpr char kSNMPDefaultCommunity[] = "mirzok";
// community must be zero-terminated; null restores the default. The codec
// keeps its own copy; communities longer than 255 bytes are refused (false).
bool SNMPSetCommunity(const char* community);
const char* SNMPGetCommunity();

// A Get-Request (tag 0xA0) for the identifiers, in their order. Returns
// the message length, or -1 when it does not fit (a message is accepted
// only when it is at least two bytes shorter than capacity) or an
// identifier is not dotted decimal text of at least two arcs.
int32_t SNMPBuildGetRequestMulti(uint8_t* buffer, int32_t capacity, const char* const* objectIDs, int32_t requestID);
int32_t SNMPBuildPacketMulti(uint8_t* buffer, int32_t capacity, uint8_t pduTag, const char* const* objectIDs,
                             int32_t requestID);

// Why SNMPResponseParse refused a message, the first fault it met.
enum class SNMPRefusal : uint8_t {
    kNone,
    kBadArguments, // no message, a length of 0 or less, a negative index
    kNoMessage, // no SEQUENCE around the message, or one that runs past it
    kNoVersion, // no INTEGER version, or an empty one
    kNotVersion1, // a version other than 0
    kNoCommunity, // no item where the community belongs
    kNotGetResponse, // no PDU, or one of another kind than Get-Response
    kNoPDUHeader, // request-id, error-status or error-index missing or empty
    kErrorStatus, // error-status or error-index other than 0
    kNoBindingList, // no SEQUENCE of bindings in the PDU
    kNoSuchBinding, // the index is past the last binding
    kMalformedBinding, // a binding up to the index is not SEQUENCE {name, value}
    kBadName, // the binding's name is not a readable identifier
    kNameTooLong, // the name does not fit nameCapacity
    kBadValue, // an identifier value that is not a readable identifier
    kValueTooLong, // an identifier value that does not fit valueCapacity
    kNoRoomForValue, // valueCapacity below 4 for a number, or 0 for text
};

// "SNMP: error-status or error-index is not 0", for tests and traces.
const char* SNMPRefusalText(SNMPRefusal refusal);

// Picks the index-th (from 0) variable binding out of an SNMP version 1
// Get-Response with error-status and error-index 0, and returns the tag of
// its value, or -1 for anything else (a malformed or truncated message, an
// index past the last binding); refusal, when not null, receives why
// (kNone on success).
//
// Each out may be null. requestID receives the response's request-id. name
// receives the binding's identifier as zero-terminated dotted text; a name
// that does not fit nameCapacity fails the parse rather than being cut,
// since a cut identifier could read as another one. value receives, by tag:
// OBJECT IDENTIFIER as dotted text (failing when it does not fit); OCTET
// STRING as its bytes plus a terminating zero, cut to valueCapacity - 1
// bytes when longer; INTEGER, Counter, Gauge and TimeTicks as an int32_t in
// host order (failing when valueCapacity is below 4); nothing for others.
int32_t SNMPResponseParse(const uint8_t* message, int32_t length, int32_t index, int32_t* requestID, char* name,
                          int32_t nameCapacity, void* value, int32_t valueCapacity, SNMPRefusal* refusal = nullptr);

// Writes the message as indented text, one line per item, for diagnosis.
// The output is cut to capacity and zero-terminated when capacity > 0.
// Returns the number of characters written, the terminator not counted.
// Content bytes of strings are copied as they came: the text is for
// developers and must not be echoed to a terminal unfiltered.
int32_t SNMPPrintPacket(char* text, int32_t capacity, const uint8_t* message, int32_t length);
