// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"

#include <QByteArray>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class DatagramSocket;
struct DatagramSource;

// One round of SNMP discovery and the reading of its answers, apart from
// the connection that keeps the results, so that both can be tested on
// their own.

// The objects the request asks for, in this order, null-ended: the
// vendor's name object, sysName, sysDescr.
extern const char* const kDiscoveryObjects[];
inline constexpr int32_t kDiscoveryRequestID = 1;
// Answers are collected for this long after the request went out.
inline constexpr uint32_t kDiscoveryWindowTicks = 60;
inline constexpr int32_t kDiscoveryRequestCapacity = 2048;
inline constexpr int32_t kDiscoveryReceiveCapacity = 4096;

struct DiscoveredPrinter {
    QByteArray name; // display name, UTF-8 as the printer sent it
    std::array<uint8_t, 4> ipAddress; // first octet first
};

// Reads one answer: a printer when it is an error-free Get-Response to our
// request that carries the vendor's name object and a sysDescr (valid
// UTF-8) holding one of descriptions, matched case-sensitively. The name is
// the vendor text, with " (a.b.c.d)" added when the answer carries a
// non-empty sysName.
bool ExamineDiscoveryAnswer(const uint8_t* datagram, int32_t length, const std::array<uint8_t, 4>& source,
                            const QStringList& descriptions, DiscoveredPrinter* printer);

struct DiscoveryTarget {
    uint32_t address; // network byte order
    uint16_t port; // host order
};

using DiscoveredHandler = std::function<void(const DiscoveredPrinter&)>;

// One round taken a step at a time, for a caller that must not block (the
// chooser waits on its event loop): Begin sends the request, each Read takes
// the answers queued so far and never waits. Between Reads the caller waits
// until the socket is readable or TicksLeft have passed. The socket and the
// descriptions must outlive the round.
class DiscoveryRound {
public:
    DiscoveryRound(DatagramSocket& socket, const DiscoveryTarget& target, const QStringList& descriptions);

    // Drops stale answers, then sends the request (built with the codec's
    // current community); the window starts now. 0, or the status of a
    // request that could not be built or sent (the round is then over).
    PrinterStatus Begin();
    // Hands every printer among the queued answers to found, in arrival
    // order, until none is queued or the window is over. 0, or the status of
    // a failed receive (the round is then over; what was found stays found).
    PrinterStatus Read(const DiscoveredHandler& found);
    // Once over, further Reads take nothing.
    bool IsOver() const { return mOver; }
    int32_t TicksLeft() const;
    // Ends the round before its window: later answers are stale.
    void Stop() { mOver = true; }

private:
    DatagramSocket& mSocket;
    DiscoveryTarget mTarget;
    const QStringList& mDescriptions;
    uint32_t mDeadline = 0;
    bool mOver = true;
};

// Sends one request (built with the codec's current community) to target and
// hands every printer that answers within the window to found, in the order
// the answers arrived; a printer that answers twice is handed over twice.
// The window waits in the socket's WaitReadable with the time left; it is
// measured on TickCount(). A DiscoveryRound, waited for in one go.
//
// Returns 0, or a negative status: the request could not be built or sent,
// or a receive failed (printers found before the failure stay found).
PrinterStatus RunDiscoveryRound(DatagramSocket& socket, const DiscoveryTarget& target, const QStringList& descriptions,
                                const DiscoveredHandler& found);
