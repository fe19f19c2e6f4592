// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/snmp/SNMPDiscovery.h"
#include "printer/PrinterStatus.h"
#include "printer/snmp/SNMP.h"
#include "printer/transport/UdpSocket.h"
#include "snmp/SNMPTestMessages.h"
#include "support/FakeTickClock.h"

#include <QStringList>
#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace snmptest;

// A description matches when it contains one of these texts anywhere, with the same case: "Model
// ZAN Printer 7" matches the second, "zan color 9000" matches neither.
const QStringList kDescriptions {QStringLiteral("Zan Color"), QStringLiteral("ZAN Printer")};
const std::array<uint8_t, 4> kSource {192, 168, 1, 20};

// The outcome of one call; the name counts only when listed is true.
struct Examined {
    bool listed;
    QByteArray name;
};

// Hands one datagram to ExamineDiscoveryAnswer as if it came from kSource, and checks here, for
// every listed case, that the printer carries that address.
Examined Examine(const QByteArray& datagram, const QStringList& descriptions = kDescriptions)
{
    DiscoveredPrinter printer {};
    const bool listed = ExamineDiscoveryAnswer(reinterpret_cast<const uint8_t*>(datagram.constData()),
                                               static_cast<int32_t>(datagram.size()), kSource, descriptions, &printer);
    if (listed) {
        EXPECT_EQ(printer.ipAddress, kSource);
    }
    return {listed, printer.name};
}

TEST(SNMPDiscoveryTestAnswer, WhichAnswersArePrinters)
{
    // Bindings built once, so that the cases below can reorder them, repeat them or leave one out.
    const QByteArray vendor = Binding(kVendorOid, Str("ABC"));
    const QByteArray name = Binding(kSysNameOid, Str("lab-7"));
    const QByteArray descr = Binding(kSysDescrOid, Str("Zan Color 9000 v2"));
    const struct {
        const char* name;
        QByteArray datagram;
        bool listed;
        // Null for answers that are not listed; the name is compared only for those that are.
        const char* displayName;
    } kCases[] = {
        {"vendor, sysName and a matching description", PrinterAnswer("ABC", "lab-7", "Zan Color 9000"), true,
         "ABC (192.168.1.20)"},
        {"empty sysName: the vendor text alone", PrinterAnswer("ABC", "", "Zan Color 9000"), true, "ABC"},
        {"no sysName binding", Response(vendor + descr), true, "ABC"},
        {"bindings in another order", Response(descr + name + vendor), true, "ABC (192.168.1.20)"},
        {"the second configured text, mid-description", PrinterAnswer("ABC", "x", "Model ZAN Printer 7"), true,
         "ABC (192.168.1.20)"},
        {"a later vendor binding replaces the first", Response(vendor + Binding(kVendorOid, Str("XYZ")) + descr), true,
         "XYZ"},
        {"vendor text that is not UTF-8 is kept as sent", PrinterAnswer("AB\xff", "", "Zan Color"), true, "AB\xff"},
        {"no vendor object", Response(name + descr), false, nullptr},
        {"vendor object that is no string", Response(Binding(kVendorOid, Int("05")) + descr), false, nullptr},
        {"description matching no configured text", PrinterAnswer("ABC", "x", "LaserBox 5"), false, nullptr},
        {"description matching only in another case", PrinterAnswer("ABC", "x", "zan color 9000"), false, nullptr},
        {"description that is not UTF-8", PrinterAnswer("ABC", "x", "Zan Color \xc3\x28"), false, nullptr},
        {"description cut off inside a UTF-8 sequence", PrinterAnswer("ABC", "x", "Zan Color \xe7\xb2"), false,
         nullptr},
        {"no description", Response(vendor + name), false, nullptr},
        {"identifier that only starts like sysDescr",
         Response(vendor + Binding("2B 06 01 02 01 01 01 00 01", Str("Zan Color"))), false, nullptr},
        {"noSuchName from an agent without the vendor object", Response(name + descr, "02", "01"), false, nullptr},
        {"answer to another request", Response(vendor + descr, "00", "00", "00", 0xA2, "02"), false, nullptr},
        {"a request, not an answer", Response(vendor + descr, "00", "00", "00", 0xA0), false, nullptr},
        {"version 2c", Response(vendor + descr, "00", "00", "01"), false, nullptr},
        {"not SNMP at all", QByteArray("hello printer"), false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Examined result = Examine(c.datagram);
        EXPECT_EQ(result.listed, c.listed);
        if (c.listed) {
            EXPECT_EQ(result.name, QByteArray(c.displayName));
        }
    }

    SCOPED_TRACE("no configured descriptions, or an empty one, match nothing");
    EXPECT_FALSE(Examine(PrinterAnswer("ABC", "x", "Zan Color"), {}).listed);
    // Every description contains the empty text, so a plain substring test would list any device
    // that answers.
    EXPECT_FALSE(Examine(PrinterAnswer("ABC", "x", "Zan Color"), {QString()}).listed);
}

// A datagram socket on a script: datagrams become readable at given ticks of
// the fake clock, and waiting moves the clock to the next arrival or to the
// end of the wait.
class ScriptedSocket final : public DatagramSocket {
public:
    // The clock is held by reference and moved by WaitReadable, so it must outlive the socket.
    explicit ScriptedSocket(FakeTickClock& clock) : mClock(clock) {}

    struct Arrival {
        uint32_t atTick; // relative to the clock when scripted
        QByteArray bytes;
        DatagramSource source;
        int32_t error = 0; // a receive failure instead of a datagram
    };
    void Arrive(uint32_t afterTicks, const QByteArray& bytes, std::array<uint8_t, 4> address, uint16_t port = 161)
    {
        // The delay becomes an absolute tick here. Only the front of the queue is ever looked at,
        // so arrivals must be scripted in the order of their ticks; an early one queued behind a
        // later one would be held back.
        mArrivals.push_back({mClock.Ticks() + afterTicks, bytes, {address, port}});
    }
    void FailAt(uint32_t afterTicks, int32_t status)
    {
        // A failure takes its place in the same queue, so it is met only after the arrivals
        // scripted before it.
        mArrivals.push_back({mClock.Ticks() + afterTicks, {}, {}, status});
    }

    PrinterStatus SendTo(uint32_t address, uint16_t port, const uint8_t* data, size_t length) override
    {
        // Recorded before the status is returned, so a refused send shows up in sent as well.
        sent.push_back(
            {address, port, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length))});
        return sendStatus;
    }
    // Never waits. It gives kPrinterNoData while the next arrival still lies ahead, then a
    // scripted error or a datagram, one for each call.
    int32_t ReceiveFrom(uint8_t* buffer, size_t capacity, DatagramSource* source) override
    {
        if (mArrivals.empty() || TicksUntil(mArrivals.front().atTick, mClock.Ticks()) > 0)
            return kPrinterNoData;
        // A copy, because pop_front destroys the element.
        const Arrival arrival = mArrivals.front();
        mArrivals.pop_front();
        ++received;
        if (arrival.error != 0)
            return arrival.error;
        std::memcpy(buffer, arrival.bytes.constData(), std::min(capacity, static_cast<size_t>(arrival.bytes.size())));
        *source = arrival.source;
        // The full length is returned even when fewer bytes were copied, which lets the caller
        // notice that a datagram was cut to its buffer.
        return static_cast<int32_t>(arrival.bytes.size());
    }
    // The result is kPrinterOK whether something arrived or the time ran out, so the caller has to
    // try a read and look at the clock.
    PrinterStatus WaitReadable(int milliseconds) override
    {
        ++waits;
        EXPECT_GT(milliseconds, 0) << "a wait that does not wait spins";
        // Converts to ticks of 1/60 s, rounded up: 1 ms gives 1 tick, 17 ms gives 2, 1000 ms gives
        // 60. Rounded down, a wait below 17 ms would be 0 ticks and the clock would stand still.
        const uint32_t limit = mClock.Ticks() + static_cast<uint32_t>((milliseconds * 60 + 999) / 1000);
        uint32_t until = limit;
        // An arrival before the end of the wait cuts the wait short at its tick.
        if (!mArrivals.empty() && TicksUntil(mArrivals.front().atTick, limit) < 0)
            until = mArrivals.front().atTick;
        // An arrival that is already due lies at or before the present tick, and the clock must
        // not be set back.
        if (TicksUntil(until, mClock.Ticks()) > 0)
            mClock.Set(until);
        return kPrinterOK;
    }
    // Counts what no read has taken yet, due or not.
    size_t Pending() const { return mArrivals.size(); }

    struct Sent {
        uint32_t address;
        uint16_t port;
        QByteArray bytes;
    };
    std::vector<Sent> sent;
    // Set to another status to make every send fail.
    PrinterStatus sendStatus = kPrinterOK;
    int received = 0;
    int waits = 0;

private:
    FakeTickClock& mClock;
    std::deque<Arrival> mArrivals;
};

// Joins a scripted socket to a fake clock, so that a whole discovery window passes without real
// waiting and ends on an exact tick.
class SNMPDiscoveryTestRound : public ::testing::Test {
protected:
    // Runs one blocking round and appends each printer to the vector at the moment it is reported,
    // so those found before a failure are kept.
    int32_t Run(std::vector<DiscoveredPrinter>* found)
    {
        return RunDiscoveryRound(mSocket, mTarget, kDescriptions,
                                 [found](const DiscoveredPrinter& printer) { found->push_back(printer); });
    }

    FakeTickClock mClock;
    // Declared after the clock because it is built from a reference to it; members are initialised
    // in the order of declaration.
    ScriptedSocket mSocket {mClock};
    const DiscoveryTarget mTarget {htonl(0x7F000063), 161};
    const QByteArray mPrinter = PrinterAnswer("ABC", "lab", "Zan Color 9000");
};

TEST_F(SNMPDiscoveryTestRound, SendsOneRequestAndWaitsOutTheWindow)
{
    std::vector<DiscoveredPrinter> found;
    const uint32_t start = mClock.Ticks();
    EXPECT_EQ(Run(&found), kPrinterOK);
    EXPECT_TRUE(found.empty());
    // Only WaitReadable moves the clock during the round, so the difference is exactly the time
    // spent waiting.
    EXPECT_EQ(mClock.Ticks() - start, kDiscoveryWindowTicks);
    EXPECT_LE(mSocket.waits, 2) << "the window should pass in waits, not in polls";

    ASSERT_EQ(mSocket.sent.size(), 1u);
    uint8_t expected[kDiscoveryRequestCapacity];
    // Builds the expected request with the same builder and objects, so the comparison covers what
    // the round sends, not how SNMP is encoded.
    const int32_t length = SNMPBuildGetRequestMulti(expected, sizeof expected, kDiscoveryObjects, 1);
    EXPECT_EQ(mSocket.sent[0].address, mTarget.address);
    EXPECT_EQ(mSocket.sent[0].port, 161);
    EXPECT_EQ(ToHex(mSocket.sent[0].bytes), ToHex(QByteArray(reinterpret_cast<const char*>(expected), length)));
}

// Of the seven answers that arrive within the window, four are listed. The round drops the one
// with the wrong description, the one from port 5161 and the one too long for the buffer, but it
// does not merge duplicates: the same printer answering twice is reported twice.
TEST_F(SNMPDiscoveryTestRound, ListsAnswersOfTheWindowInArrivalOrder)
{
    mSocket.Arrive(5, PrinterAnswer("Second", "", "Zan Color"), {10, 0, 0, 2});
    // Due at the same tick as the one before, so a single wait has to be followed by reads until
    // nothing is left.
    mSocket.Arrive(5, PrinterAnswer("LaserBox", "x", "LaserBox"), {10, 0, 0, 9});
    mSocket.Arrive(20, mPrinter, {10, 0, 0, 1});
    mSocket.Arrive(30, mPrinter, {10, 0, 0, 1}); // the same printer again
    mSocket.Arrive(31, mPrinter, {10, 0, 0, 7}, 5161); // not from the port we asked
    mSocket.Arrive(32, mPrinter + QByteArray(4096, '\0'), {10, 0, 0, 8}); // cut to the buffer
    mSocket.Arrive(59, PrinterAnswer("Last", "", "Zan Color"), {10, 0, 0, 3});
    mSocket.Arrive(90, PrinterAnswer("Late", "", "Zan Color"), {10, 0, 0, 4}); // 1.5 s after the request

    std::vector<DiscoveredPrinter> found;
    EXPECT_EQ(Run(&found), kPrinterOK);
    std::vector<QByteArray> names;
    for (const auto& printer : found)
        names.push_back(printer.name);
    EXPECT_EQ(names, (std::vector<QByteArray> {"Second", "ABC (10.0.0.1)", "ABC (10.0.0.1)", "Last"}));
    EXPECT_EQ(found[1].ipAddress, (std::array<uint8_t, 4> {10, 0, 0, 1}));
    // Only the answer at tick 90 remains; everything else was taken off the socket, including what
    // was not listed.
    EXPECT_EQ(mSocket.Pending(), 1u);

    // The late answer is still queued when the next round starts; it is
    // taken off before the request goes out and is not listed.
    mClock.Advance(120);
    found.clear();
    EXPECT_EQ(Run(&found), kPrinterOK);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(mSocket.Pending(), 0u);
    // The count covers both rounds, one request for each.
    EXPECT_EQ(mSocket.sent.size(), 2u);
}

// A receive error ends the round at once and is returned as it is. The printer of tick 3 has been
// reported by then, while the answer at tick 20 is never read.
TEST_F(SNMPDiscoveryTestRound, FailuresEndTheRoundWithTheirStatus)
{
    mSocket.Arrive(3, mPrinter, {10, 0, 0, 1});
    mSocket.FailAt(10, kPrinterIOError);
    mSocket.Arrive(20, PrinterAnswer("Never", "", "Zan Color"), {10, 0, 0, 2});
    std::vector<DiscoveredPrinter> found;
    EXPECT_EQ(Run(&found), kPrinterIOError);
    ASSERT_EQ(found.size(), 1u) << "printers found before the failure stay found";
    EXPECT_EQ(found[0].name, QByteArray("ABC (10.0.0.1)"));

    // A request that cannot go out is a failure too, not an empty network.
    ScriptedSocket refusing(mClock);
    // This socket shares the fixture's clock, so any wait after the failed send would show as a
    // change of its ticks.
    refusing.sendStatus = kPrinterNetworkUnreachable;
    found.clear();
    const uint32_t start = mClock.Ticks();
    EXPECT_EQ(
        RunDiscoveryRound(refusing, mTarget, kDescriptions, [&](const DiscoveredPrinter& p) { found.push_back(p); }),
        kPrinterNetworkUnreachable);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(mClock.Ticks(), start) << "no window after a failed send";
}

// Taken a step at a time, as the chooser does from its event loop: the same
// request and the same printers, and no step ever waits.
TEST_F(SNMPDiscoveryTestRound, AStepwiseRoundFindsTheSameWithoutWaiting)
{
    mSocket.Arrive(5, mPrinter, {10, 0, 0, 1});
    mSocket.Arrive(5, PrinterAnswer("LaserBox", "x", "LaserBox"), {10, 0, 0, 9});
    mSocket.Arrive(40, PrinterAnswer("Second", "", "Zan Color"), {10, 0, 0, 2});
    mSocket.Arrive(90, PrinterAnswer("Late", "", "Zan Color"), {10, 0, 0, 4});

    // Begin sends the request and opens the window, Read takes what is due by now, and IsOver
    // tells when to stop calling. The caller keeps the round alive between the steps.
    DiscoveryRound round(mSocket, mTarget, kDescriptions);
    std::vector<QByteArray> names;
    // The names gather over all the reads, so each step below lists everything found so far, not
    // only what is new.
    const auto found = [&](const DiscoveredPrinter& printer) { names.push_back(printer.name); };
    ASSERT_EQ(round.Begin(), kPrinterOK);
    EXPECT_EQ(mSocket.sent.size(), 1u);
    EXPECT_EQ(round.TicksLeft(), int32_t(kDiscoveryWindowTicks));
    // The caller's event loop lets time pass between the steps.
    const struct {
        // Ticks since the step before. Counted from Begin, the reads happen at 0, 10, 30, 50, 80
        // and 140: the answer of tick 5 shows at 10, the one of tick 40 at 50, and the one of tick
        // 90 not at all, since the window had closed by 80.
        uint32_t advance;
        std::vector<QByteArray> names;
        bool over;
    } kSteps[] = {
        {0, {}, false},
        {10, {"ABC (10.0.0.1)"}, false},
        {20, {"ABC (10.0.0.1)"}, false},
        {20, {"ABC (10.0.0.1)", "Second"}, false},
        {30, {"ABC (10.0.0.1)", "Second"}, true},
        {60, {"ABC (10.0.0.1)", "Second"}, true},
    };
    for (const auto& step : kSteps) {
        mClock.Advance(step.advance);
        // Reading after the end is harmless: it returns kPrinterOK and reports nothing, as the
        // last step shows.
        EXPECT_EQ(round.Read(found), kPrinterOK);
        EXPECT_EQ(names, step.names);
        EXPECT_EQ(round.IsOver(), step.over);
    }
    // Read returns at once when nothing is due, so an event loop that calls it is not held up.
    EXPECT_EQ(mSocket.waits, 0);
    EXPECT_EQ(mSocket.Pending(), 1u) << "the late answer is left for the next round to drop";

    SCOPED_TRACE("stopped early, later answers are not taken");
    names.clear();
    mSocket.Arrive(10, PrinterAnswer("After the stop", "", "Zan Color"), {10, 0, 0, 5});
    // The same object can begin again once its round is over. The new answer is due 10 ticks from
    // now, so it is still ahead when the request goes out.
    ASSERT_EQ(round.Begin(), kPrinterOK);
    round.Stop();
    // The answer is due after this, and only 20 ticks have passed, so it is Stop and not the end
    // of the window that keeps it from being listed.
    mClock.Advance(20);
    EXPECT_EQ(round.Read(found), kPrinterOK);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(round.IsOver());
}

} // namespace
