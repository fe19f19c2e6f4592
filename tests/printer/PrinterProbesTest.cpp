// SPDX-License-Identifier: GPL-3.0-or-later
// The capability probes and their answer cache, byte for byte on a scripted wire.

#include "ScriptedTransport.h"

#include "base/Bundle.h"
#include "support/ResultPrinting.h"

#include <gtest/gtest.h>

namespace {

using S = ScriptedTransport;
const ProbeAnswer kYes = ProbeAnswer::Yes();
const ProbeAnswer kNo = ProbeAnswer::No();
// An unanswered probe carries the status that ended the exchange, here the time-out. Rows that end
// in another way build their own value with that status.
const ProbeAnswer kSilent = ProbeAnswer::Unanswered(kPrinterTimedOut);

// Each command serves twice: as the bytes the probe must write and, through Answer(), as the echo
// that opens the reply. Both uses need the closing CR LF.
const QByteArray kFileSystem("@PJL INFO ZANFILESYS\r\n");
const QByteArray kRevision("@PJL INFO ZANREVISION\r\n");
const QByteArray kID("@PJL INFO ID\r\n");
const QByteArray kICC("@PJL DINQUIRE ZANSUPPORTICCPROFILE\r\n");

// The printer echoes the command line, answers, and ends with a form feed.
QByteArray Answer(const QByteArray& command, const QByteArray& text) { return command + text + "\f"; }

// The script for a printer that takes the question and then says nothing. The steps describe the
// bytes in order, with the UEL ahead of the command, and the closing silence is what the probe
// must turn into a time-out.
std::vector<S::Step> TimedOut(const QByteArray& command)
{
    return {S::ExpectWrite(Uel()), S::ExpectWrite(command), S::Silence()};
}

// The answer has three values, and the rows keep them apart: a finished answer without either
// volume name is a "no", while a time-out or a dropped link stays unanswered with its own status.
TEST(PrinterProbesTest, FileSystemIsHDD0OrSD0InThisLetterCase)
{
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        ProbeAnswer exists;
    } cases[] = {
        {"hard disk", S::Exchange(kFileSystem, Answer(kFileSystem, "\t1:\tHDD0\t1000\r\n")), kYes},
        {"SD card only", S::Exchange(kFileSystem, Answer(kFileSystem, "VOLUME SD0\r\n")), kYes},
        {"lower case", S::Exchange(kFileSystem, Answer(kFileSystem, "volume sd0 hdd0\r\n")), kNo},
        // Silence is no "no": the printer said nothing about its storage.
        {"no answer", TimedOut(kFileSystem), kSilent},
        {"link dropped",
         {S::ExpectWrite(Uel()), S::ExpectWrite(kFileSystem), S::FailRead(kPrinterClosedByPeer)},
         ProbeAnswer::Unanswered(kPrinterClosedByPeer)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        // A new printer for each row, because an answer kept from the row before would satisfy the
        // probe without any exchange.
        ScriptedPrinter wire(clock, c.steps);
        EXPECT_EQ(wire.FileSystemExists(), c.exists);
        EXPECT_EQ(wire.Mismatch(), "");
        // The two checks complement each other: Mismatch() shows bytes that differ from the
        // script, and this one shows a probe that stopped before the script was through.
        EXPECT_TRUE(wire.AllStepsConsumed());
    }
}

// The first script holds one exchange per probe, so the second pair of calls can only succeed from
// what was kept. Refresh() must then drop both answers, not just the one asked for first.
TEST(PrinterProbesTest, EachProbeAsksOnceUntilRefresh)
{
    FakeTickClock clock;
    ScriptedPrinter wire(clock,
                         Steps({S::Exchange(kFileSystem, Answer(kFileSystem, "HDD0\r\n")),
                                S::Exchange(kRevision, Answer(kRevision, "FW 1.0 CMSMDL 2\r\n"))}));
    EXPECT_EQ(wire.FileSystemExists(), kYes);
    EXPECT_EQ(wire.PrinterHandlesProfiles(), kYes);
    // From the cache: nothing more on the wire.
    EXPECT_EQ(wire.FileSystemExists(), kYes);
    EXPECT_EQ(wire.PrinterHandlesProfiles(), kYes);
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.Mismatch(), "");

    wire.Refresh();
    // The new answers are the opposite of the old ones. Had an old "yes" survived Refresh(), it
    // would show as a wrong result and also leave steps unused.
    wire.Append(Steps({S::Exchange(kFileSystem, Answer(kFileSystem, "none\r\n")),
                       S::Exchange(kRevision, Answer(kRevision, "FW 1.0\r\n"))}));
    EXPECT_EQ(wire.FileSystemExists(), kNo);
    EXPECT_EQ(wire.PrinterHandlesProfiles(), kNo);
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.Mismatch(), "");
}

TEST(PrinterProbesTest, ACutOffAnswerIsNotCached)
{
    // A partial answer is not the printer's word: the next probe asks again.
    FakeTickClock clock;
    // The echo and "HD" arrive, but no form feed follows. Judged as it stands, the text lacks HDD0
    // and would pass for a "no"; the missing end makes it a time-out instead.
    ScriptedPrinter wire(
        clock,
        Steps({{S::ExpectWrite(Uel()), S::ExpectWrite(kFileSystem), S::Answer(kFileSystem + "HD"), S::Silence()}}));
    EXPECT_EQ(wire.FileSystemExists(), kSilent);
    // The same partial answer, this time ended by a reset. A second full exchange follows in the
    // script, which is used up only if the failed probe left nothing in the cache.
    ScriptedPrinter again(clock,
                          Steps({{S::ExpectWrite(Uel()), S::ExpectWrite(kFileSystem), S::Answer(kFileSystem + "HD"),
                                  S::FailRead(kPrinterConnectionReset)},
                                 S::Exchange(kFileSystem, Answer(kFileSystem, "HDD0\r\n"))}));
    EXPECT_EQ(again.FileSystemExists(), ProbeAnswer::Unanswered(kPrinterConnectionReset));
    // No Refresh() comes between the two calls: an unanswered probe is asked again by itself.
    EXPECT_EQ(again.FileSystemExists(), kYes);
    EXPECT_TRUE(again.AllStepsConsumed());
}

// A finished answer counts as support even when it states no range. The getters then give the
// fallback 0x02000000 to 0x03900000, as they do after silence, so the range alone does not tell
// whether the printer answered.
TEST(PrinterProbesTest, ICCVersionRange)
{
    const struct {
        const char* name;
        // The script is chosen by isNull(), not isEmpty(): {} makes a null array and selects the
        // time-out, while "" would be sent as an answer without text.
        QByteArray answer; // empty: the exchange fails
        ProbeAnswer supported;
        uint32_t min;
        // The short answer "0400" is stated, so the fallback does not step in: min is 0x04000000
        // and max stays 0, below min. Code that uses the pair has to expect this.
        uint32_t max;
    } cases[] = {
        {"stated range", "0200-0420\r\n", kYes, 0x02000000, 0x04200000},
        {"question mark", "?\r\n", kYes, 0x02000000, 0x03900000},
        {"zero", "0\r\n", kYes, 0x02000000, 0x03900000},
        {"minus one", "-1\r\n", kYes, 0x02000000, 0x03900000},
        {"short answer reads what is there", "0400", kYes, 0x04000000, 0},
        {"no answer", {}, kSilent, 0x02000000, 0x03900000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        // The printer may still owe bytes of an earlier answer; the ICC
        // question waits for its own echo.
        ScriptedPrinter wire(
            clock, c.answer.isNull() ? TimedOut(kICC) : S::Exchange(kICC, "stale\r\n\f" + Answer(kICC, c.answer)));
        // One exchange is scripted for the three calls. The probe comes first, and the getters
        // must then agree with the answer it received.
        EXPECT_EQ(wire.PrinterSupportICCProfiles(), c.supported);
        EXPECT_EQ(wire.GetSupportProfileVersionMin(), c.min);
        EXPECT_EQ(wire.GetSupportProfileVersionMax(), c.max);
        EXPECT_TRUE(wire.AllStepsConsumed());
    }
}

// The name passes through two stages, decoding the first line of the answer and filling it into
// the localized format. The expected text is built from the same format, so the test does not
// depend on its wording.
TEST(PrinterProbesTest, DisplayNameFromTheFirstLineOfTheIDAnswer)
{
    // The model as the scripted transport "Wire" names it, with no address.
    const auto shown = [](const QString& model) {
        // The call of arg() with several strings fills all places in one pass, so a "%1" inside
        // the model is not looked at again. Chained calls would differ: with a format "%1 (%2)"
        // and the model "M%1", the second call would put "Wire" into the model's own "%1".
        return Bundle::Main()
            .CopyLocalizedString(QStringLiteral("PrinterNameFormat"))
            .arg(model, QStringLiteral("Wire"), QString());
    };
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        // The bytes E7 B2 BE form one UTF-8 character, U+7CBE. With the last byte gone, E7 B2 is
        // no valid UTF-8, and the whole name is read as Latin-1, giving U+00E7 and U+00B2. Silence
        // yields a fixed text that bypasses the format.
        QString display;
    } cases[] = {
        {"first line", S::Exchange(kID, Answer(kID, "\"MC-9 Pro\"\r\nsecond\r\n")), shown("\"MC-9 Pro\"")},
        {"no line end: the whole answer", S::Exchange(kID, Answer(kID, "MC-9")), shown("MC-9")},
        {"a %1 in the model stays text", S::Exchange(kID, Answer(kID, "M%1\r\n")), shown("M%1")},
        {"a model in UTF-8", S::Exchange(kID, Answer(kID, "Zan Caf\xC3\xA9 \xE7\xB2\xBE\r\n")),
         shown(QStringLiteral("Zan Caf\u00E9 \u7CBE"))},
        {"a model in Latin-1", S::Exchange(kID, Answer(kID, "Zan Caf\xE9\r\n")),
         shown(QStringLiteral("Zan Caf\u00E9"))},
        {"UTF-8 cut off at the line end is Latin-1", S::Exchange(kID, Answer(kID, "Zan \xE7\xB2\r\n")),
         shown(QStringLiteral("Zan \u00E7\u00B2"))},
        {"no answer", TimedOut(kID), QStringLiteral("<Unknown name>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, c.steps);
        EXPECT_EQ(wire.CopyPrinterName(), c.display);
    }
}

// GetAvailableSpace() returns a bare number, so what the parser would refuse with a reason arrives
// here as 0. A caller cannot tell that 0 from a full disk.
TEST(PrinterProbesTest, FreeSpaceIsTheNumberAfterTheVolumeLine)
{
    const struct {
        const char* name;
        // The refused rows with HDD0 in them pass the volume check and fail on the line itself.
        // The row with XX is the reverse: its line is well formed and holds 500, but without HDD0
        // or SD0 in the answer the result is still 0.
        QByteArray answer;
        uint64_t space;
    } cases[] = {
        {"volume line", "VOLUME\r\n\t1:\tHDD0\t80000000000\r\n", 80000000000ull},
        {"no marker", "HDD0 80000000000\r\n", 0},
        {"marker without a second tab", "HDD0\r\n\t1:\t80000000000\r\n", 0},
        {"no digits", "HDD0\r\n\t1:\tx\tfree\r\n", 0},
        {"no file system", "\r\n\t1:\tXX\t500\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, S::Exchange(kFileSystem, Answer(kFileSystem, c.answer)));
        EXPECT_EQ(wire.GetAvailableSpace(), c.space);
    }
}

// Availability is not cached, since an old "yes" says nothing about the link now. The tick count
// goes into the echo text, which makes each question recognizable by its own answer.
TEST(PrinterProbesTest, EveryAvailabilityProbeSendsAFreshEcho)
{
    // The start value appears in the first expected echo. Advancing by 8 below turns 4242 into the
    // 4250 of the second one, so these numbers have to change together.
    FakeTickClock clock(4242);
    const QByteArray first("@PJL ECHO Morvane ICC Profile Downloader 4242\r\n");
    const QByteArray second("@PJL ECHO Morvane ICC Profile Downloader 4250\r\n");
    ScriptedPrinter wire(clock, S::Exchange(first, first + "\f"));
    EXPECT_EQ(wire.PrinterAvailable(), kYes);
    clock.Advance(8);
    // An echo of the first probe arriving late is not the second's answer.
    wire.Append(S::Exchange(second, first + "\f" + second + "\f"));
    EXPECT_EQ(wire.PrinterAvailable(), kYes);
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.Mismatch(), "");

    // The clock is shared and still stands at 4250, so this printer is sent the second text too.
    // The foreign line is a complete answer with its form feed, yet it must be passed over, and
    // the silence after it leaves the probe unanswered.
    ScriptedPrinter silent(
        clock, {S::ExpectWrite(Uel()), S::ExpectWrite(second), S::Answer("@PJL ECHO elsewhere\r\n\f"), S::Silence()});
    EXPECT_FALSE(silent.PrinterAvailable().answered());
}

// Progress has to be reported before the link is used, so that a user sees what is being waited
// for even when nothing comes back. The script therefore offers only silence, and the results of
// the calls are ignored.
TEST(PrinterProbesTest, ReportProgressBeforeAsking)
{
    FakeTickClock clock;
    RecordingProgressSink progress;
    ScriptedPrinter wire(clock, {S::Silence()});
    wire.PrinterAvailable();
    wire.FileSystemExists();
    wire.PrinterHandlesProfiles();
    wire.PrinterSupportICCProfiles();
    wire.GetAvailableSpace();
    wire.Connect();
    wire.Disconnect();
    // The exact list fixes order and number: seven calls give six entries, because Disconnect()
    // reports nothing. Connect() and PrinterAvailable() share one text.
    EXPECT_EQ(progress.statuses,
              QStringList({"ProgressConnecting", "ProgressCheckingForFilesystem", "ProgressCheckingProfileSupport",
                           "ProgressCheckingICCSupport", "ProgressGettingFilesystemInfo", "ProgressConnecting"}));
}

// With these three flags four questions go out in a fixed order: echo, revision, file system, ICC
// versions. A row's script ends at the question that decides the outcome, so one question too many
// shows up as a mismatch.
TEST(PrinterProbesTest, ReadinessAsksInOrderAndStopsAtTheFirstThatFails)
{
    const QByteArray echo("@PJL ECHO Morvane ICC Profile Downloader 4242\r\n");
    const auto available = S::Exchange(echo, echo + "\f");
    const auto profiles = S::Exchange(kRevision, Answer(kRevision, "CMSMDL\r\n"));
    const auto storage = S::Exchange(kFileSystem, Answer(kFileSystem, "HDD0\r\n"));
    // A link that breaks after the question was written. CheckReadiness() must pass on this status
    // rather than treat the missing answer as a "no".
    const auto dropped = [](const QByteArray& command) {
        return std::vector<S::Step> {S::ExpectWrite(Uel()), S::ExpectWrite(command), S::FailRead(kPrinterClosedByPeer)};
    };
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        // A plain "no" from the printer becomes an outcome of its own without a printer status. A
        // question left unanswered becomes kPrinterUnavailable together with the status that ended
        // it, whichever question it was.
        WorkflowResult result;
    } cases[] = {
        {"ready", Steps({available, profiles, storage, S::Exchange(kICC, Answer(kICC, "0200-0420\r\n"))}),
         WorkflowOutcome::kDone},
        {"no profiles: the file system is not asked",
         Steps({available, S::Exchange(kRevision, Answer(kRevision, "FW 1.0\r\n"))}),
         WorkflowOutcome::kNoProfileSupport},
        {"no file system", Steps({available, profiles, S::Exchange(kFileSystem, Answer(kFileSystem, "none\r\n"))}),
         WorkflowOutcome::kNoFileSystem},
        {"silent at once", TimedOut(echo), {WorkflowOutcome::kPrinterUnavailable, kPrinterTimedOut}},
        {"drops the link at the profile question",
         Steps({available, dropped(kRevision)}),
         {WorkflowOutcome::kPrinterUnavailable, kPrinterClosedByPeer}},
        {"drops the link at the file-system question",
         Steps({available, profiles, dropped(kFileSystem)}),
         {WorkflowOutcome::kPrinterUnavailable, kPrinterClosedByPeer}},
        {"no answer on the versions",
         Steps({available, profiles, storage, TimedOut(kICC)}),
         {WorkflowOutcome::kPrinterUnavailable, kPrinterTimedOut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock must start at 4242, because the scripted echo above contains that number.
        FakeTickClock clock(4242);
        ScriptedPrinter wire(clock, c.steps);
        const Readiness ready = CheckReadiness(wire, kAskAvailable | kAskTakesProfiles | kAskVersions);
        EXPECT_EQ(ready.result, c.result);
        EXPECT_EQ(ready.ready(), c.result.done());
        EXPECT_EQ(wire.Mismatch(), "");
        EXPECT_TRUE(wire.AllStepsConsumed());
        // The versions are compared only for a ready printer; the other rows ask nothing of that
        // field.
        if (ready.ready()) {
            // The extra parentheses are needed: the preprocessor would otherwise split the macro's
            // arguments at the comma inside the braces.
            EXPECT_EQ(ready.versions, (ICCVersionRange {0x02000000, 0x04200000}));
        }
    }
}

// The value 7 is cast into the enum to reach the path for types without a transport. Both
// factories answer it with a null pointer, so callers have to test the result before using it.
TEST(PrinterProbesTestConnection, FactoriesRefuseUnknownTypes)
{
    // The address is well formed, which leaves the type as the only ground for refusal.
    EXPECT_EQ(PrinterConnection::CreatePrinterConnection(ConnectionType(7), {"127.0.0.1"}), nullptr);
    EXPECT_EQ(PrinterConnection::CreatePrinterConnectionForDiscovery(ConnectionType(7)), nullptr);
    const auto discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
    // This must stop the test on null, since the next lines dereference the pointer.
    ASSERT_NE(discovery, nullptr);
    EXPECT_EQ(discovery->GetConnectionType(), kConnectionTCP);
    // A connection made for discovery has its type but no target yet, so the address is empty
    // while the info object itself exists.
    EXPECT_TRUE(discovery->GetConnectionInfo()->address.isEmpty());
}

} // namespace
