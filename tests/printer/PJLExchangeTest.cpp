// SPDX-License-Identifier: GPL-3.0-or-later
// The PJL exchange: framing, the answer reader and the death timer, against
// a scripted transport and a fake clock.

#include "ScriptedTransport.h"

#include "base/TickClock.h"
#include "printer/pjl/PJLAnswerReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

using S = ScriptedTransport;

// Checks how a printer's answer is cut out of a byte stream and when waiting for it ends. The
// first tests feed PJLAnswerReader directly; the later ones drive a PrinterConnection through
// ScriptedPrinter, whose steps play the printer in order while FakeTickClock supplies the time,
// 1200 ticks being twenty seconds. DoPJLCommand opens the link, frames and writes the command and
// reads the answer, whereas GetPJLResponse needs a link that is already open. Bin32 builds the
// length before a binary body, most significant byte first: 0x0102 becomes 00 00 01 02.
QByteArray Bin32(uint32_t n)
{
    QByteArray out(4, 0);
    out[0] = char(n >> 24);
    out[1] = char(n >> 16);
    out[2] = char(n >> 8);
    out[3] = char(n);
    return out;
}

// Serves as the command sent, as the line the printer echoes and as the request the reader
// compares that echo with, so its CRLF belongs to it.
const QByteArray kInfoID("@PJL INFO ID\r\n");
// The trailing number tells one echo from another: a case below sends 78 instead of 77 and must
// not match.
const QByteArray kEcho("@PJL ECHO Morvane ICC Profile Downloader 77\r\n");

// Ends in a form feed of its own, so a reader that stopped at the first form feed would take it
// for the whole answer.
const QByteArray kStatusBlock("@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\n\f");

// One wire image and what the reader must make of it, however the bytes are split up.
struct ReaderCase {
    const char* name;
    PJLAnswer answer;
    QByteArray echo; // empty: skip-line
    QByteArray wire;
    QByteArray reply;
    // The state once the wire is used up or the reader is done. A wire that breaks off leaves the
    // reader in the middle of a state, such as kText.
    PJLAnswerReader::State endState;
    QByteArray request {}; // skip-line: the line the answer must echo
    // A cut-off answer still counts as kPrinterOK here: the reader sees bytes and no time, and the
    // connection's timer reports the silence.
    int32_t failure = kPrinterOK;
};

// In the case with form feeds in the body, the length 6 makes them plain data; the text up to the
// next form feed follows, giving a reply of 8 bytes. That body is built with an explicit size
// because it holds a zero byte. In the partial match case the '@' that breaks "@PJL EC" has to
// count as the first byte of the real echo. The length limit is inclusive: a body of exactly
// kAnswerBodyLimit is awaited, while 0xFFFFFFFF is refused from the length alone.
const ReaderCase kReaderCases[] = {
    {"text answer after the echoed line",
     PJLAnswer::kText,
     {},
     kInfoID + "MODEL 9\r\n\f",
     "MODEL 9\r\n",
     PJLAnswerReader::State::kDone},
    {"stale bytes before the exact echo", PJLAnswer::kText, kEcho, "@PJL INFO ID\r\nold\r\n\f" + kEcho + "\r\n\f",
     "\r\n", PJLAnswerReader::State::kDone},
    {"echo begins with the byte that broke a partial match", PJLAnswer::kText, kEcho, "@PJL EC" + kEcho + "ok\f", "ok",
     PJLAnswerReader::State::kDone},
    {"bytes after the form feed are dropped",
     PJLAnswer::kText,
     {},
     kInfoID + "abc\fdef",
     "abc",
     PJLAnswerReader::State::kDone},
    {"binary answer with an empty body",
     PJLAnswer::kBinary,
     {},
     kInfoID + Bin32(0) + "tail\f",
     "tail",
     PJLAnswerReader::State::kDone},
    {"binary body holding form feeds and line feeds",
     PJLAnswer::kBinary,
     {},
     kInfoID + Bin32(6) + QByteArray("\f\n\0\r\f\x01", 6) + "\r\n\f",
     QByteArray("\f\n\0\r\f\x01", 6) + "\r\n",
     PJLAnswerReader::State::kDone},
    {"length assembled big-endian",
     PJLAnswer::kBinary,
     {},
     kInfoID + Bin32(0x0102) + QByteArray(0x0102, 'x') + "\f",
     QByteArray(0x0102, 'x'),
     PJLAnswerReader::State::kDone},
    {"answer cut off before its form feed",
     PJLAnswer::kText,
     {},
     kInfoID + "partial",
     "partial",
     PJLAnswerReader::State::kText},
    {"no echo yet", PJLAnswer::kText, kEcho, "@PJL ECHO Morvane ICC Profile Downloader 78\r\n", "",
     PJLAnswerReader::State::kMatchEcho},
    // Unsolicited status and the echo recognised by its request.
    {"status blocks before the echo are dropped",
     PJLAnswer::kText,
     {},
     kStatusBlock + "\r\n" + kStatusBlock + kInfoID + "MODEL 9\r\n\f",
     "MODEL 9\r\n",
     PJLAnswerReader::State::kDone,
     kInfoID},
    {"status block before a binary answer",
     PJLAnswer::kBinary,
     {},
     kStatusBlock + kInfoID + Bin32(2) + "ab\f",
     "ab",
     PJLAnswerReader::State::kDone,
     kInfoID},
    {"echo in another letter case and spacing",
     PJLAnswer::kText,
     {},
     "@pjl  info\tid \r\nM\r\n\f",
     "M\r\n",
     PJLAnswerReader::State::kDone,
     kInfoID},
    {"a status block is never the answer",
     PJLAnswer::kText,
     {},
     "@PJL USTATUS DEVICE\r\nCODE=10001\r\n",
     "",
     PJLAnswerReader::State::kSkipStatus,
     kInfoID},
    {"another request's answer is no answer",
     PJLAnswer::kText,
     {},
     "@PJL INFO ZANFILESYS\r\nHDD0\r\n\f",
     "",
     PJLAnswerReader::State::kFailed,
     kInfoID,
     kPrinterUnexpectedAnswer},
    {"the echo after the cut-off rest of an older answer",
     PJLAnswer::kText,
     {},
     "@PJL ECHO Morvane ICC Pro@PJL INFO ID\r\nM\f",
     "M",
     PJLAnswerReader::State::kDone,
     kInfoID},
    {"a stray line is no answer",
     PJLAnswer::kText,
     {},
     "CODE=10001\r\n\f",
     "",
     PJLAnswerReader::State::kFailed,
     kInfoID,
     kPrinterUnexpectedAnswer},
    {"an echo line without end",
     PJLAnswer::kText,
     {},
     QByteArray(5000, '@'),
     "",
     PJLAnswerReader::State::kFailed,
     kInfoID,
     kPrinterUnexpectedAnswer},
    // Bounds.
    {"a body longer than any real one",
     PJLAnswer::kBinary,
     {},
     kInfoID + Bin32(0xFFFFFFFF) + "abc",
     "",
     PJLAnswerReader::State::kFailed,
     kInfoID,
     kPrinterAnswerTooLong},
    {"a body at the limit is read",
     PJLAnswer::kBinary,
     {},
     kInfoID + Bin32(PrinterConnection::kAnswerBodyLimit),
     "",
     PJLAnswerReader::State::kBody,
     kInfoID},
};

// Feeds wire into a reader the way GetPJLResponse does, in pieces of at most
// the size asked for; piece chooses each piece's length from 1 to that size.
template <typename Piece>
void FeedAll(PJLAnswerReader& reader, const QByteArray& wire, Piece piece, qsizetype* consumed)
{
    // Counts the bytes handed over, so a caller can tell how much of the wire was left unread.
    qsizetype at = 0;
    while (at < wire.size() && !reader.Done()) {
        // Asked anew for each piece, since size and delimiter depend on the state the last Feed
        // left behind.
        const auto request = reader.NextRead();
        qsizetype n = std::min<qsizetype>(request.size, wire.size() - at);
        // The piece must be at least 1, or the loop would never advance.
        n = piece(n);
        if (request.delimited) {
            // Imitates a read that stops just behind the delimiter. If "abc\fdef" is on offer and
            // the form feed is the delimiter, it is found at 3 and 4 bytes are fed, leaving "def"
            // on the wire.
            const qsizetype found = wire.mid(at, n).indexOf(request.delimiter);
            if (found >= 0)
                n = found + 1;
        }
        reader.Feed(wire.constData() + at, uint32_t(n));
        at += n;
    }
    *consumed = at;
}

TEST(PJLExchangeTestAnswerReader, DelimitsAnswersWhateverTheReadSplits)
{
    // The fixed seed makes a failing split come back on the next run.
    std::mt19937 random(7);
    for (const auto& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        for (int split = 0; split < 20; ++split) {
            SCOPED_TRACE(split);
            // The old contents must be gone even when no answer arrives, as in the cases that
            // expect an empty reply.
            QByteArray reply = "leftover";
            PJLAnswerReader reader(reply, c.answer, c.echo, c.request);
            qsizetype consumed = 0;
            FeedAll(
                reader, c.wire,
                [&](qsizetype n) { return split == 0 ? 1 : std::uniform_int_distribution<qsizetype>(1, n)(random); },
                &consumed);
            EXPECT_EQ(reply, c.reply) << Hex(reply);
            EXPECT_EQ(reader.GetState(), c.endState);
            EXPECT_EQ(reader.GetFailure(), c.failure);
            // Never a byte past the form feed.
            if (c.endState == PJLAnswerReader::State::kDone && c.wire.contains("def")) {
                // Applies to the one case with bytes behind its form feed: 14 bytes of echoed line
                // plus "abc\f" make 18 consumed.
                EXPECT_EQ(consumed, c.wire.indexOf("def"));
            }
        }
    }
}

TEST(PJLExchangeTestAnswerReader, TextThatNeverEndsIsCutOffAtTheLimit)
{
    // A printer that sends text and never a form feed.
    const QByteArray endless(64 * 1024, 'x');
    // The text behind a binary body has the same limit, so the binary round sends a length of zero
    // to get to that text at once.
    for (const PJLAnswer answer : {PJLAnswer::kText, PJLAnswer::kBinary}) {
        QByteArray reply;
        PJLAnswerReader reader(reply, answer, {}, kInfoID);
        reader.Feed(kInfoID.constData(), uint32_t(kInfoID.size()));
        if (answer == PJLAnswer::kBinary)
            reader.Feed(Bin32(0).constData(), 4);
        uint64_t fed = 0;
        // Twice the limit ends the loop even if the reader never gives up, so a broken limit shows
        // as a failure and not as a hang.
        while (!reader.Done() && fed < 2 * uint64_t(PrinterConnection::kAnswerTextLimit)) {
            reader.Feed(endless.constData(), uint32_t(endless.size()));
            fed += uint64_t(endless.size());
        }
        EXPECT_EQ(reader.GetFailure(), kPrinterAnswerTooLong);
        // The limit holds for what is stored, not just for when the failure is raised: the last 64
        // KiB piece must not push the reply past it.
        EXPECT_LE(uint64_t(reply.size()), uint64_t(PrinterConnection::kAnswerTextLimit));
    }
}

TEST(PJLExchangeTestAnswerReader, TellsTheBodyFromTheTextAfterIt)
{
    QByteArray reply;
    PJLAnswerReader reader(reply, PJLAnswer::kBinary, {}, kInfoID);
    const QByteArray wire = kInfoID + Bin32(4) + "body\r\n\f";
    reader.Feed(wire.constData(), uint32_t(wire.size()));
    EXPECT_TRUE(reader.Done());
    EXPECT_EQ(reply, "body\r\n");
    // The reply runs on past the body, here 6 bytes with the CRLF, so the body size is what tells
    // a caller where the binary part ends.
    EXPECT_EQ(reader.GetBodySize(), 4);
}

TEST(PJLExchangeTestAnswerReader, ExtraBytesInOneReadAfterTheFormFeedAreDropped)
{
    QByteArray reply;
    PJLAnswerReader reader(reply, PJLAnswer::kText, {});
    const QByteArray wire = kInfoID;
    reader.Feed(wire.constData(), uint32_t(wire.size()));
    // Goes around NextRead, whose delimited reads stop at the form feed, to show that the reader
    // itself drops what follows.
    reader.Feed("abc\fdef", 7);
    EXPECT_TRUE(reader.Done());
    EXPECT_EQ(reply, "abc");
}

TEST(PJLExchangeTestAnswerReader, ReadsOutsideBodiesNeverRunPastTheAnswer)
{
    QByteArray reply;
    PJLAnswerReader reader(reply, PJLAnswer::kBinary, kEcho);
    // While matching, never more than the rest of the echo.
    EXPECT_EQ(reader.NextRead().size, uint32_t(kEcho.size()));
    reader.Feed(kEcho.constData(), 10);
    // Ten bytes have matched, so just the remainder is still wanted.
    EXPECT_EQ(reader.NextRead().size, uint32_t(kEcho.size() - 10));
    reader.Feed(kEcho.constData() + 10, uint32_t(kEcho.size() - 10));
    // The four length bytes are read by count, not up to a delimiter, because any of them may
    // happen to equal a line feed or form feed.
    EXPECT_EQ(reader.NextRead().size, 4u);
    EXPECT_FALSE(reader.NextRead().delimited);
    const QByteArray length = Bin32(5000);
    reader.Feed(length.constData(), 4);
    // Body reads are capped at the reader's buffer.
    EXPECT_EQ(reader.NextRead().size, PrinterConnection::kReadBufferSize);
}

// --- GetPJLResponse and the death timer -----------------------------------------

TEST(PJLExchangeTestResponse, ReadsOneByteAtATimeFromAnUnbufferedTransport)
{
    FakeTickClock clock;
    ScriptedPrinter wire(clock, {S::Answer(kInfoID + "MODEL 9\r\n\f")});
    // GetPJLResponse only reads, so the test opens the link itself; DoPJLCommand does that on its
    // own.
    wire.Open();
    QByteArray reply;
    EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText), kPrinterOK);
    EXPECT_EQ(reply, "MODEL 9\r\n");
    EXPECT_TRUE(wire.AllStepsConsumed());
    // A finished answer must not leave its timer running into the next wait.
    EXPECT_FALSE(wire.IsDeathTimerArmed());
}

TEST(PJLExchangeTestResponse, BinaryLengthInSeparateReads)
{
    FakeTickClock clock;
    // The length 00 00 00 03 comes in three parts with a pause of 60 ticks in between. The reader
    // has to keep the part it has until all four bytes are there, and then take "abc" as the body.
    ScriptedPrinter wire(clock,
                         {S::Answer(kInfoID), S::Answer(QByteArray(1, 0)), S::Pause(60), S::Answer(QByteArray(2, 0)),
                          S::Answer(QByteArray(1, 3)), S::Answer("abc\f")});
    wire.Open();
    QByteArray reply;
    EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kBinary), kPrinterOK);
    EXPECT_EQ(reply, "abc");
}

TEST(PJLExchangeTestResponse, SilenceEndsTheWaitTwentySecondsAfterTheLastByte)
{
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        QByteArray reply;
    } cases[] = {
        {"printer stops before the form feed", {S::Answer(kInfoID + "PART"), S::Silence()}, "PART"},
        {"nothing ever arrives", {S::Silence()}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 256 ticks before the wrap, so a wait of 1200 ends with a counter far below its start.
        // Comparing tick values instead of their difference would go wrong here.
        FakeTickClock clock(0xFFFFFF00); // the tick counter wraps during the wait
        ScriptedPrinter wire(clock, c.steps);
        RecordingProgressSink progress;
        wire.Open();
        QByteArray reply;
        const uint32_t start = clock.Ticks();
        EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText), kPrinterTimedOut);
        // What arrived before the silence stays in the reply, even though the status is a timeout.
        EXPECT_EQ(reply, c.reply);
        const int32_t waited = TicksSince(start, clock.Ticks());
        EXPECT_GE(waited, 1200);
        // Time passes in polling steps, so the end may be noticed up to one step of six ticks
        // late.
        EXPECT_LE(waited, 1206);
        EXPECT_GT(progress.busy, 100); // the progress window stayed alive
    }
}

TEST(PJLExchangeTestResponse, EveryArrivingByteRestartsTheTimer)
{
    // Gaps just short of the limit, many times over: well past 20 s in all.
    FakeTickClock clock;
    std::vector<S::Step> steps {S::Answer(kInfoID)};
    // Five gaps of 1194 add up to 5970 ticks, nearly five times the silence limit. A few more
    // rounds would run into the deadline for the whole answer, which the next test covers.
    for (int i = 0; i < 5; ++i) {
        steps.push_back(S::Pause(1194));
        steps.push_back(S::Answer("x"));
    }
    steps.push_back(S::Answer("\f"));
    ScriptedPrinter wire(clock, steps);
    wire.Open();
    QByteArray reply;
    EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText), kPrinterOK);
    EXPECT_EQ(reply, "xxxxx");

    // One gap of the full limit is too long.
    ScriptedPrinter late(clock, {S::Answer(kInfoID), S::Pause(1200), S::Answer("x\f")});
    late.Open();
    EXPECT_EQ(late.GetPJLResponse(reply, PJLAnswer::kText), kPrinterTimedOut);
}

TEST(PJLExchangeTestResponse, AnAnswerThatTrickles)
{
    // A byte every 19 seconds never trips the silence timer; the answer's
    // own deadline ends it, and the link goes.
    FakeTickClock clock;
    std::vector<S::Step> steps {S::Answer(kInfoID)};
    for (int i = 0; i < 20; ++i) {
        steps.push_back(S::Pause(1140));
        steps.push_back(S::Answer("x"));
    }
    ScriptedPrinter wire(clock, steps);
    ASSERT_EQ(wire.Connect(), kPrinterOK);
    QByteArray reply;
    const uint32_t start = clock.Ticks();
    EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText, {}, kInfoID), kPrinterAnswerTooSlow);
    const int32_t waited = TicksSince(start, clock.Ticks());
    EXPECT_GE(waited, int32_t(PrinterConnection::kAnswerDeadlineTicks));
    EXPECT_LE(waited, int32_t(PrinterConnection::kAnswerDeadlineTicks) + 6);
    // Six gaps of 1140 are 6840 ticks and still within the deadline; it passes during the seventh
    // gap, before 7980, so a seventh byte is never read.
    EXPECT_EQ(reply.size(), 6);
    // The rest of the slow answer could still arrive and would then be in the way of the next
    // exchange.
    EXPECT_EQ(wire.RealCloses(), 1) << "the link is let go";
    // Dropping the link does not give up the caller's hold on the connection; the open count falls
    // only when the caller disconnects.
    EXPECT_EQ(wire.GetOpenCount(), 1);
}

TEST(PJLExchangeTestResponse, AnAnswerThatNeverEnds)
{
    FakeTickClock clock;
    // Longer than the limit by 100000 bytes, so the form feed at the end lies beyond what the
    // reader may accept.
    const QByteArray flood(int(PrinterConnection::kAnswerTextLimit) + 100000, 'x');
    ScriptedPrinter wire(clock, {S::Answer(kInfoID + flood + "\f")});
    wire.SetRandomChunks(5);
    wire.Open();
    QByteArray reply;
    EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText, {}, kInfoID), kPrinterAnswerTooLong);
    EXPECT_LE(reply.size(), qsizetype(PrinterConnection::kAnswerTextLimit));
    EXPECT_EQ(wire.RealCloses(), 1);
}

TEST(PJLExchangeTestResponse, ATransportFailureEndsTheWaitAtOnce)
{
    FakeTickClock clock;
    // The step after the failure would complete the answer, so reading on would show up as
    // success.
    ScriptedPrinter wire(clock, {S::Answer(kInfoID + "AB"), S::FailRead(kPrinterClosedByPeer), S::Answer("never\f")});
    wire.Open();
    QByteArray reply;
    EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText), kPrinterClosedByPeer);
    EXPECT_EQ(reply, "AB");
    // No polling round follows the failure: the cause is returned as it is, without waiting for
    // the timer.
    EXPECT_EQ(wire.EmptyReads(), 0);
}

TEST(PJLExchangeTestDeathTimer, ExpiresOnTheSignedDifferenceAcrossTheWrap)
{
    // The counter wraps after 101 ticks, so at 1199 ticks it reads 1098. The signed difference
    // still gives 1199, one short of the limit.
    FakeTickClock clock(0xFFFFFFFF - 100);
    ScriptedPrinter wire(clock, {});
    RecordingProgressSink progress;
    // A timer that was never armed counts as expired, so a wait loop that forgets resetDeathTimer
    // ends at once instead of running forever.
    EXPECT_TRUE(wire.checkForDeath()) << "never armed";
    wire.resetDeathTimer();
    clock.Advance(1199);
    EXPECT_FALSE(wire.checkForDeath());
    EXPECT_TRUE(wire.IsDeathTimerArmed());
    clock.Advance(1);
    // Expiry comes at exactly 1200 ticks, not one later, and disarms the timer.
    EXPECT_TRUE(wire.checkForDeath());
    EXPECT_FALSE(wire.IsDeathTimerArmed());
    // Each of the three checks reports to the progress sink, the one on the unarmed timer
    // included; this is what keeps the window alive during a wait.
    EXPECT_EQ(progress.busy, 3);
}

// --- DoPJLCommand ---------------------------------------------------------------

TEST(PJLExchangeTestDoPJLCommand, FramesTheCommandAndSendsTheClosingUELAfterTheAnswer)
{
    FakeTickClock clock;
    // The closing UEL comes after the answer in the script, so sending it early would show as a
    // mismatch.
    ScriptedPrinter wire(
        clock, {S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID), S::Answer(kInfoID + "M\r\n\f"), S::ExpectWrite(Uel())});
    QByteArray reply;
    EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(reply, "M\r\n");
    // The commands travel without the terminating zero of a C string.
    EXPECT_FALSE(wire.Written().contains('\0'));
    EXPECT_EQ(wire.RealOpens(), 1);
    EXPECT_EQ(wire.RealCloses(), 1);
    // Without a Connect around it, the command takes and returns its own hold on the link.
    EXPECT_EQ(wire.GetOpenCount(), 0);
    // The UEL and the command in one write, the closing UEL in another.
    EXPECT_EQ(wire.Writes(), 2);
}

TEST(PJLExchangeTestDoPJLCommand, WithoutAReplyNothingIsRead)
{
    FakeTickClock clock;
    ScriptedPrinter wire(clock,
                         {S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID), S::ExpectWrite(Uel()), S::Answer("unread")});
    // With a null reply there is nothing to wait for, so the opening UEL, the command and the
    // closing UEL all go out in a single write.
    EXPECT_EQ(wire.DoPJLCommand(kInfoID, nullptr, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_EQ(wire.EmptyReads(), 0);
    EXPECT_EQ(wire.Writes(), 1);
}

TEST(PJLExchangeTestDoPJLCommand, FailuresEndTheExchangeAndCloseTheLinkOnce)
{
    // Written holds exactly what got out before the failure. Once something has failed no closing
    // UEL follows, since the link is dropped anyway, and closes is 0 only where no link came
    // about.
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        // kPrinterOK here means that the open succeeds and the failure comes from the steps.
        PrinterStatus openFailure;
        PrinterStatus status;
        QByteArray written;
        int closes;
    } cases[] = {
        {"open fails: nothing written, no close", {}, kPrinterConnectionRefused, kPrinterConnectionRefused, "", 0},
        {"the write fails at once",
         {S::FailWrite(kPrinterConnectionReset)},
         kPrinterOK,
         kPrinterConnectionReset,
         "",
         1},
        {"the write breaks off after the UEL: no answer, no closing UEL",
         {S::ExpectWrite(Uel()), S::FailWrite(kPrinterIOError), S::Answer(kInfoID + "x\f")},
         kPrinterOK,
         kPrinterIOError,
         Uel(),
         1},
        {"answer fails: no closing UEL",
         {S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID), S::FailRead(kPrinterConnectionReset)},
         kPrinterOK,
         kPrinterConnectionReset,
         Uel() + kInfoID,
         1},
        {"answer times out: no closing UEL",
         {S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID), S::Silence()},
         kPrinterOK,
         kPrinterTimedOut,
         Uel() + kInfoID,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, c.steps);
        wire.FailNextOpen(c.openFailure);
        QByteArray reply;
        EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), c.status);
        EXPECT_EQ(wire.Written(), c.written) << Hex(wire.Written());
        EXPECT_EQ(wire.RealCloses(), c.closes);
        EXPECT_EQ(wire.GetOpenCount(), 0);
    }
}

TEST(PJLExchangeTestDoPJLCommand, WhatWaitedBeforeTheCommandAndStatusBlocksAreNoAnswer)
{
    FakeTickClock clock;
    // Its echo equals that of the real answer, so comparing echoes cannot reject it. It has to be
    // discarded before the command is written.
    const QByteArray stale = "@PJL INFO ID\r\nOLD\r\n\f";
    ScriptedPrinter wire(clock,
                         {S::Answer(stale), S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID),
                          S::Answer(kStatusBlock + kInfoID + "M\r\n\f"), S::ExpectWrite(Uel())});
    QByteArray reply;
    // Connecting first puts the old bytes on an open link before the exchange starts.
    ASSERT_EQ(wire.Connect(), kPrinterOK);
    EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(reply, "M\r\n");
    EXPECT_EQ(wire.Discarded(), stale);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
}

TEST(PJLExchangeTestDoPJLCommand, AnAnswerToAnotherRequestFailsAndDropsTheLink)
{
    FakeTickClock clock;
    const QByteArray other = "@PJL INFO ZANFILESYS\r\n";
    ScriptedPrinter wire(clock,
                         Steps({{S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID), S::Answer(other + "HDD0\r\n\f")},
                                S::Exchange(kInfoID, kInfoID + "M\r\n\f")}));
    // Holds the connection across both commands, so that the second one has to reopen the link by
    // itself.
    ASSERT_EQ(wire.Connect(), kPrinterOK);
    QByteArray reply;
    EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterUnexpectedAnswer);
    // The foreign answer's remaining bytes go with the link and cannot be read as part of the next
    // answer.
    EXPECT_EQ(wire.RealCloses(), 1);
    // The next exchange of the same Connect goes out on a fresh link.
    EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(reply, "M\r\n");
    EXPECT_EQ(wire.RealOpens(), 2);
    EXPECT_EQ(wire.Mismatch(), "");
    // One Disconnect balances the one Connect although the link was opened twice: the count
    // follows the callers, not the links.
    wire.Disconnect();
    EXPECT_EQ(wire.GetOpenCount(), 0);
}

TEST(PJLExchangeTestDoPJLCommand, EchoModeWaitsForTheExactCommand)
{
    FakeTickClock clock;
    // The stray form feed and the older echo with its own form feed must both be passed over. The
    // real echo is followed directly by a form feed, so the reply is empty.
    ScriptedPrinter wire(clock,
                         {S::ExpectWrite(Uel()), S::ExpectWrite(kEcho),
                          S::Answer("\f@PJL ECHO stale\r\n\f" + kEcho + "\f"), S::ExpectWrite(Uel())});
    wire.SetRandomChunks(3);
    QByteArray reply;
    EXPECT_EQ(wire.DoPJLCommand(kEcho, &reply, PJLAnswer::kText, PJLEcho::kMatch), kPrinterOK);
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(reply, "");
}

} // namespace

namespace {

// Cancels the connection from the event handling a wait runs, as the
// progress window's Cancel button does, after a number of busy calls.
class CancellingSink final : public ProgressSink {
public:
    CancellingSink(PrinterConnection& connection, int afterBusyCalls) : mConnection(connection), mLeft(afterBusyCalls)
    {
        // Registers with the process-wide sink, so from here on the waits of a connection call
        // Busy on this object.
        SetProgressSink(this);
    }
    // Sets no sink rather than the previous one, so these objects must not be nested with another
    // sink that is still needed.
    ~CancellingSink() override { SetProgressSink(nullptr); }
    void Status(const QString&) override {}
    void Busy() override
    {
        // The count is tested before it is lowered: starting at 3, the first three calls pass and
        // the fourth cancels. After that it is negative, so Cancel is not called again.
        if (mLeft-- == 0)
            mConnection.Cancel();
    }
    void Reset() override {}

private:
    // Held by reference, so the connection has to outlive the sink.
    PrinterConnection& mConnection;
    int mLeft;
};

} // namespace

TEST(PJLExchangeTestCancel, EndsTheWaitDropsTheLinkAndStopsTheSequence)
{
    FakeTickClock clock;
    ScriptedPrinter wire(clock, Steps({{S::ExpectWrite(Uel()), S::ExpectWrite(kInfoID), S::Silence()}}));
    ASSERT_EQ(wire.Connect(), kPrinterOK);
    QByteArray reply;
    {
        // The sink lives in this inner block so that it is gone before the second command; that
        // one must fail because of the remembered cancel, not a new one.
        CancellingSink cancel(wire, 3);
        const uint32_t start = clock.Ticks();
        EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterCancelled);
        // The fourth Busy call cancels, and with six ticks per poll that is 24 ticks at most.
        EXPECT_LE(TicksSince(start, clock.Ticks()), 4 * 6) << "within a poll slice of the cancel";
    }
    EXPECT_EQ(wire.RealCloses(), 1) << "a cancelled link is dropped";
    EXPECT_TRUE(wire.IsCancelled());

    // The rest of the sequence fails at once, nothing sent, until it ends.
    const QByteArray written = wire.Written();
    EXPECT_EQ(wire.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterCancelled);
    // Together with the unchanged number of opens this shows that a cancelled sequence neither
    // writes nor reconnects.
    EXPECT_EQ(wire.Written(), written);
    EXPECT_EQ(wire.RealOpens(), 1);
    // Giving back the last hold ends the sequence and clears the cancelled mark; without it, later
    // commands would go on failing.
    wire.Disconnect();
    EXPECT_FALSE(wire.IsCancelled()) << "the next sequence may run";
    EXPECT_EQ(wire.Connect(), kPrinterOK);
    EXPECT_EQ(wire.RealOpens(), 2) << "on a fresh link";
}

TEST(PJLExchangeTestTimeout, TheSetTimeOutEndsTheSilence)
{
    const struct {
        const char* name;
        std::optional<uint32_t> set; // none: left at the default
        int32_t waited;
    } kCases[] = {
        {"default, twenty seconds", std::nullopt, 1200},
        {"two seconds", 120, 120},
        {"zero is taken as the shortest", 0, 1},
        {"past a day is a day", 0xFFFFFFFF, int32_t(PrinterConnection::kMaxTimeoutTicks)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, {S::Answer(kInfoID + "PART"), S::Silence()});
        // One tick per empty read makes the waits exact; with a coarser step a timeout of one tick
        // could not be told from a longer one.
        wire.SetTicksPerEmptyRead(1);
        // The first case leaves the setter uncalled, so it covers the value a connection is built
        // with.
        if (c.set)
            wire.SetTimeoutTicks(*c.set);
        wire.Open();
        QByteArray reply;
        const uint32_t start = clock.Ticks();
        EXPECT_EQ(wire.GetPJLResponse(reply, PJLAnswer::kText), kPrinterTimedOut);
        EXPECT_EQ(TicksSince(start, clock.Ticks()), c.waited);
    }
}

TEST(PJLExchangeTestTimeout, TheProcessDefaultReachesNewConnectionsOnly)
{
    FakeTickClock clock;
    ScriptedPrinter before(clock, {});
    // A connection takes over the default when it is constructed, so the one built before this
    // call keeps its old value.
    PrinterConnection::SetDefaultTimeoutTicks(300);
    ScriptedPrinter after(clock, {});
    // The default is shared by the whole process and has to be put back, or connections in later
    // tests would start with 300 ticks.
    PrinterConnection::SetDefaultTimeoutTicks(PrinterConnection::kDeathTicks);
    EXPECT_EQ(before.GetTimeoutTicks(), PrinterConnection::kDeathTicks);
    EXPECT_EQ(after.GetTimeoutTicks(), 300u);
}
