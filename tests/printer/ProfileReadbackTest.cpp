// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stored profile back: the directory listing, the FSUPLOAD exchange
// on the wire, and what may come of it.

#include "ScriptedTransport.h"

#include "IccBuilder.h"
#include "printer/ops/ProfileReadback.h"

#include <gtest/gtest.h>

namespace {

using S = ScriptedTransport;

// Runs ProfileReadback against a scripted printer and checks the StoredProfile it returns. The
// helpers build the directory listing and upload texts; each command also serves as the echo that
// opens its answer, so one helper supplies both. A test strings these into steps that the wire
// plays strictly in order, which exposes a missing, extra or altered command. The last test calls
// the listing parser directly, without a wire.
const QByteArray kDirectory = "1:\\common\\smaps_env\\color\\addon\\rgb";
const QByteArray kName = kDirectory + "\\5_Pro_icc";

QByteArray ListCommand() { return "@PJL FSDIRLIST NAME=\"" + kDirectory + "\" ENTRY=1 COUNT=1000\r\n"; }

// The answer repeats the command, lists the two dot directories and ends with a form feed. An
// error line can stand in place of the file entries.
QByteArray ListAnswer(const QByteArray& entries)
{
    return ListCommand() + ". TYPE=DIR\r\n.. TYPE=DIR\r\n" + entries + "\f";
}

QByteArray Entry(qsizetype size) { return "5_Pro_icc TYPE=FILE SIZE=" + QByteArray::number(size) + "\r\n"; }

// The size asked for is the one the listing gave, from offset 0, so a single exchange fetches the
// whole file.
QByteArray UploadCommand(qsizetype size)
{
    return "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + kName + "\" OFFSET=0 SIZE=" + QByteArray::number(size) + "\r\n";
}

QByteArray Profile()
{
    return IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement("Office")).Build();
}

TEST(ProfileReadbackTest, OutcomeOfEachAnswer)
{
    const QByteArray profile = Profile();
    const qsizetype n = profile.size();
    // The wire carries the exchanged bytes while the kRead rows expect the plain profile, so the
    // readback has to undo the exchange.
    const QByteArray stored = ExchangeBytePairs(profile);
    // Listing, command and data all agree on n + 4 bytes in the row that uses this; only the size
    // in the profile's own header is 4 short.
    QByteArray padded = profile + QByteArray(4, '\0');

    // The leftover row puts an answer ahead of the first UEL: unless it is taken off the wire
    // first, writing that UEL is a mismatch. The silent row and the broken link row end without a
    // closing UEL, so nothing more may be written once the read has failed.
    const struct {
        const char* name;
        QByteArray listing; // the directory's entries
        std::vector<S::Step> upload; // after the listing; empty: no FSUPLOAD may go out
        StoredProfile::Outcome outcome;
        QString printerSaid;
        bool chunks = false;
    } cases[] = {
        {"the stored bytes exchanged back",
         Entry(n),
         S::Exchange(UploadCommand(n), UploadCommand(n) + stored),
         StoredProfile::kRead,
         {}},
        {"in pieces, as a buffering transport hands them over",
         Entry(n),
         S::Exchange(UploadCommand(n), UploadCommand(n) + stored),
         StoredProfile::kRead,
         {},
         true},
        {"a status block and a stray form feed before the echo",
         Entry(n),
         S::Exchange(UploadCommand(n),
                     "@PJL USTATUS DEVICE\r\nCODE=10001\r\nONLINE=TRUE\r\n\f\f" + UploadCommand(n) + stored),
         StoredProfile::kRead,
         {}},
        {"the rest of an earlier read still waiting",
         Entry(n),
         Steps({{S::Answer("@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + kName + "\" OFFSET=0 SIZE=5\r\nxxxxx")},
                S::Exchange(UploadCommand(n), UploadCommand(n) + stored)}),
         StoredProfile::kRead,
         {}},
        {"the printer refuses", Entry(n), S::Exchange(UploadCommand(n), UploadCommand(n) + "FILEERROR=3\r\n\f"),
         StoredProfile::kRefused, QStringLiteral("FILEERROR=3")},
        {"the echo states fewer bytes than listed",
         Entry(n),
         S::Exchange(UploadCommand(n),
                     "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + kName + "\" OFFSET=0 SIZE=100\r\n" + stored.left(100)),
         StoredProfile::kNotAProfile,
         {}},
        {"bytes that are no profile",
         Entry(n),
         S::Exchange(UploadCommand(n), UploadCommand(n) + QByteArray(n, 'x')),
         StoredProfile::kNotAProfile,
         {}},
        {"a header that states less than the printer lists",
         Entry(n + 4),
         S::Exchange(UploadCommand(n + 4), UploadCommand(n + 4) + ExchangeBytePairs(padded)),
         StoredProfile::kNotAProfile,
         {}},
        {"a silent printer",
         Entry(n),
         {S::ExpectWrite(Uel()), S::ExpectWrite(UploadCommand(n)), S::Silence()},
         StoredProfile::kNoAnswer,
         {}},
        {"the link fails in the middle of the data",
         Entry(n),
         {S::ExpectWrite(Uel()), S::ExpectWrite(UploadCommand(n)), S::Answer(UploadCommand(n) + stored.left(50)),
          S::FailRead(kPrinterConnectionReset)},
         StoredProfile::kNoAnswer,
         {}},
        {"not in the listing",
         "6_Pro_icc TYPE=FILE SIZE=400\r\n5_Pro_icc TYPE=DIR\r\n",
         {},
         StoredProfile::kNotListed,
         {}},
        {"no such directory", "FILEERROR=3\r\n", {}, StoredProfile::kNotListed, QStringLiteral("FILEERROR=3")},
        {"a listed size no profile can have", Entry(12), {}, StoredProfile::kNotAProfile, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        const uint32_t start = clock.Ticks();
        std::vector<S::Step> steps = S::Exchange(ListCommand(), ListAnswer(c.listing));
        // With an empty upload the script ends after the listing, and any further write is
        // reported as unexpected.
        steps.insert(steps.end(), c.upload.begin(), c.upload.end());
        ScriptedPrinter wire(clock, steps);
        // Without this the transport serves ReadThrough one byte at a time. The fixed seed makes
        // the pieces repeat from run to run.
        if (c.chunks)
            wire.SetRandomChunks(7);
        // Its constructor registers it as the progress sink, so it has to exist before Read is
        // called.
        RecordingProgressSink progress;
        ProfileReadback readback(wire);
        // Type RGB and number 5 must lead to the rgb directory and the file 5_Pro_icc, which is
        // the path in kName.
        const StoredProfile result = readback.Read(kZanTypeRGB, 5);

        EXPECT_EQ(result.outcome, c.outcome) << result.Explanation().toStdString();
        EXPECT_EQ(wire.Mismatch(), "");
        // Complements the mismatch check: that one finds a wrong or extra write, this one a step
        // that was never reached.
        EXPECT_TRUE(wire.AllStepsConsumed());
        // The count has to be back at zero on the failing rows too, or the connection would stay
        // open after an error.
        EXPECT_EQ(wire.GetOpenCount(), 0);
        // The name is expected even when the file is not listed or nothing was uploaded.
        EXPECT_EQ(result.name, kName);
        EXPECT_TRUE(progress.statuses.contains(QStringLiteral("ProgressReadingProfile")));
        // Rows that give {} hold a null string and leave the printer's words unchecked.
        if (!c.printerSaid.isNull()) {
            EXPECT_EQ(result.printerSaid, c.printerSaid);
        }
        if (c.outcome == StoredProfile::kRead) {
            EXPECT_EQ(result.bytes, profile) << "byte for byte what was uploaded";
        } else {
            // Several failing rows did receive data, such as the 50 bytes before the link broke;
            // none of it may reach the caller.
            EXPECT_TRUE(result.bytes.isEmpty()) << "no bytes from a failed read";
            EXPECT_FALSE(result.Explanation().isEmpty());
        }
        // The outcome is tested first because back() needs a non-empty upload, which both
        // kNoAnswer rows have. The broken link row ends in a read failure and is not timed.
        if (c.outcome == StoredProfile::kNoAnswer && c.upload.back().kind == S::Step::kSilence) {
            EXPECT_EQ(result.status, kPrinterTimedOut);
            // Only empty reads move the fake clock, 6 ticks each by default, so the timeout may
            // overshoot a little; the margin of 60 ticks equals ten such reads.
            EXPECT_GE(TicksSince(start, clock.Ticks()), int32_t(PrinterConnection::kDeathTicks));
            EXPECT_LT(TicksSince(start, clock.Ticks()), int32_t(PrinterConnection::kDeathTicks + 60));
        }
    }
}

// The script holds one listing for two reads. A second FSDIRLIST would arrive where the upload of
// number 6 is expected and show up as a mismatch.
TEST(ProfileReadbackTest, EachDirectoryIsListedOnce)
{
    const QByteArray profile = Profile();
    const qsizetype n = profile.size();
    const QByteArray sixName = kDirectory + "\\6_Pro_icc";
    const QByteArray sixCommand =
        "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + sixName + "\" OFFSET=0 SIZE=" + QByteArray::number(n) + "\r\n";
    FakeTickClock clock;
    ScriptedPrinter wire(
        clock,
        Steps({S::Exchange(ListCommand(),
                           ListAnswer(Entry(n) + "6_Pro_icc TYPE=FILE SIZE=" + QByteArray::number(n) + "\r\n")),
               S::Exchange(UploadCommand(n), UploadCommand(n) + ExchangeBytePairs(profile)),
               S::Exchange(sixCommand, sixCommand + ExchangeBytePairs(profile))}));
    // Both reads must go through this one object, since it is what can carry the listing from the
    // first to the second.
    ProfileReadback readback(wire);
    EXPECT_TRUE(readback.Read(kZanTypeRGB, 5).ok());
    EXPECT_TRUE(readback.Read(kZanTypeRGB, 6).ok());
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
}

TEST(ProfileReadbackTest, ListedSizeOfAFile)
{
    // The traps are names that contain the wanted one: 15_Pro_icc ends with 5_Pro_icc and stands
    // before it, 5_Pro_iccx begins with it. A tab and repeated blanks separate the fields of the
    // real entry.
    const QByteArray listing = ". TYPE=DIR\r\n15_Pro_icc TYPE=FILE SIZE=9\r\n5_Information type=file size=12\r\n"
                               "5_Pro_icc\tTYPE=FILE   SIZE=3144\r\n5_Pro_iccx TYPE=FILE SIZE=1\r\n";
    EXPECT_EQ(ListedFileSize(listing, "5_Pro_icc"), 3144u);
    EXPECT_EQ(ListedFileSize(listing, "5_Information"), 12u) << "keywords in any letter case";
    EXPECT_EQ(ListedFileSize(listing, "7_Pro_icc"), std::nullopt);
    EXPECT_EQ(ListedFileSize("5_Pro_icc TYPE=FILE\r\n", "5_Pro_icc"), std::nullopt) << "no size stated";
}

} // namespace
