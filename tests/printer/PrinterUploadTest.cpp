// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads, deletion and the file-system requests, byte for byte on the wire.

#include "ScriptedTransport.h"

#include "base/TesselInfo.h"
#include "printer/pjl/PJLCommands.h"
#include "profile/ColorProfile.h"
#include "profile/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using S = ScriptedTransport;

// The profile and its info file share the directory and the prefix "5_". That prefix ties the pair
// together: one wildcard delete for "5_*" covers both.
const QByteArray kName = "1:\\common\\smaps_env\\color\\addon\\rgb\\5_Pro_icc";
const QByteArray kInfoName = "1:\\common\\smaps_env\\color\\addon\\rgb\\5_Information";
// The cleanup after a failed info upload must derive this from the profile's name, by replacing
// what follows the underscore with "*".
const QByteArray kRemoveCommand = "@PJL ZANWILDFSDELETE NAME=\"1:\\common\\smaps_env\\color\\addon\\rgb\\5_*\"\r\n";

// SIZE counts the data bytes as they go over the wire. Exchanging pairs leaves the count
// unchanged, but info text doubles for most letters: "abc" is announced as 6.
QByteArray Download(const QByteArray& name, qsizetype size)
{
    return "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=" + QByteArray::number(size) + " NAME=\"" + name + "\"\r\n";
}

// UEL, the command line, the data, UEL; no answer is read.
std::vector<S::Step> DownloadJob(const QByteArray& name, const QByteArray& data)
{
    // Four steps describe the bytes, not the calls. The upload may join them, and a short job does
    // go out in a single write.
    return {S::ExpectWrite(Uel()), S::ExpectWrite(Download(name, data.size())), S::ExpectWrite(data),
            S::ExpectWrite(Uel())};
}

// Bytes of every value, and the same with each pair exchanged byte by byte.
QByteArray Varied(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The factor 131 is odd, so 256 neighbouring positions take each byte value once. Adding i >>
    // 8 shifts the next run: position 0 gives 0 and position 256 gives 1. A run that is lost or
    // moved by 256 bytes therefore shows.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 131 + (i >> 8));
    return bytes;
}
QByteArray Exchanged(QByteArray bytes)
{
    // The test on i + 1 leaves an odd last byte alone: "abc" exchanges positions 0 and 1, then
    // stops at i = 2 because 3 < 3 fails. It also holds for empty input.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// The printer expects profile data as swapped 16-bit words, so the caller hands over the local
// order and SendProfile() exchanges it. The rows cover the ends of that work: whole pairs, an odd
// byte left over, and no pair at all.
TEST(PrinterUploadTest, ProfileBytesGoOutWithEachPairExchanged)
{
    const struct {
        const char* name;
        QByteArray local;
        QByteArray wire;
    } cases[] = {
        {"header signature", "\x61\x63\x73\x70", "\x63\x61\x70\x73"},
        {"odd last byte goes unchanged", "abc", "bac"},
        {"one byte", "z", "z"},
        // Whole runs of words, then single pairs, then the odd byte.
        {"long, odd length", Varied(1001), Exchanged(Varied(1001))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, DownloadJob(kName, c.wire));
        EXPECT_EQ(wire.SendProfile(kName, c.local), kPrinterOK);
        EXPECT_EQ(wire.Mismatch(), "");
        EXPECT_TRUE(wire.AllStepsConsumed());
        // No Connect() surrounds the call, so the upload opens a link itself and must give it up
        // again when done.
        EXPECT_EQ(wire.RealCloses(), 1);
        // Framing and data are joined for a profile that fits into one block, although the script
        // lists them as four steps.
        EXPECT_EQ(wire.Writes(), 1) << "the whole job in one write";
    }
}

TEST(PrinterUploadTest, ALargeProfileGoesOutInBlocks)
{
    // Past one block the data goes in several writes; the framing rides on
    // the first and the last.
    constexpr qsizetype kBlock = PrinterConnection::kDownloadBlockSize;
    // Two full blocks and a rest of 3 bytes, which makes the three writes counted below and an odd
    // byte at the very end.
    const QByteArray local = Varied(2 * kBlock + 3);
    FakeTickClock clock;
    // The expected bytes are exchanged over the profile as a whole. A block boundary must not cut
    // through a pair or start the pairing anew.
    ScriptedPrinter wire(clock, DownloadJob(kName, Exchanged(local)));
    EXPECT_EQ(wire.SendProfile(kName, local), kPrinterOK);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.Writes(), 3);
}

TEST(PrinterUploadTest, ALargeFileIsReadAheadAndChecked)
{
    // A file's blocks are read (and checked against the digest a restore
    // expects) on a worker while the one before goes out: every byte in
    // order, and a file whose digest differs never reaches the printer whole.
    constexpr qsizetype kBlock = PrinterConnection::kDownloadBlockSize;
    // Three full blocks and 3 bytes over, so reading ahead has several blocks to keep in order.
    const QByteArray local = Varied(3 * kBlock + 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.icc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(local), local.size());
    // Closing flushes what QFile still buffers; the upload reads the file through its own handle
    // and would otherwise find it short.
    file.close();
    const struct {
        const char* name;
        // The bytes whose SHA-256 the upload is told to expect. The file is the same in both rows,
        // and only this expectation changes.
        QByteArray expectedDigestOf;
        PrinterStatus status;
        // The digest is known only once the last byte has been read, and by then earlier blocks
        // are already out. On a difference the three full blocks have been sent and the last 3
        // bytes are held back.
        QByteArray wire;
    } cases[] = {
        {"digest matches", local, kPrinterOK, Exchanged(local)},
        {"digest differs", "other bytes", kPrinterProfileUnreadable, Exchanged(local.first(3 * kBlock))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileData data(std::make_shared<const RegularFile>(path), local.size());
        data.ExpectSha256(Sha256::Sha256Of(c.expectedDigestOf));
        // The announced size is the full one in both rows, since the command leaves before the
        // digest can be checked.
        std::vector<S::Step> steps = {S::ExpectWrite(Uel()), S::ExpectWrite(Download(kName, local.size())),
                                      S::ExpectWrite(c.wire)};
        // The closing UEL belongs to a completed job only. After a refused digest the printer is
        // still owed 3 bytes, and a UEL would be sent into the middle of the data.
        if (c.status == kPrinterOK)
            steps.push_back(S::ExpectWrite(Uel()));
        FakeTickClock clock;
        ScriptedPrinter wire(clock, steps);
        ASSERT_EQ(wire.Connect(), kPrinterOK);
        EXPECT_EQ(wire.SendProfile(kName, data), c.status);
        EXPECT_EQ(wire.Mismatch(), "");
        EXPECT_TRUE(wire.AllStepsConsumed());
        wire.Disconnect();
    }
}

// The counterpart to a wrong digest: here the bytes run out. The status is the same, and the open
// link has to go in this case too.
TEST(PrinterUploadTest, AFileCutShortMidUploadEndsTheLink)
{
    // The file is read as it goes out. Cut short after its first block, the
    // printer has had the command and that block and waits for the rest:
    // only a new link keeps it from taking the next command as profile data.
    constexpr qsizetype kBlock = PrinterConnection::kDownloadBlockSize;
    const QByteArray local = Varied(2 * kBlock + 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.icc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(local), local.size());
    file.close();
    // The order matters: the size is taken while the file is whole, and only then is the file cut.
    // The other way round, the upload would announce a size that the file can meet.
    const ProfileData data(std::make_shared<const RegularFile>(path), local.size());
    // One block and 100 bytes remain, so the first read is full and the second comes up short. The
    // 100 bytes are not sent, as the script ends with the first block.
    ASSERT_TRUE(file.resize(kBlock + 100));

    FakeTickClock clock;
    ScriptedPrinter wire(clock,
                         {S::ExpectWrite(Uel()), S::ExpectWrite(Download(kName, local.size())),
                          S::ExpectWrite(Exchanged(local.first(kBlock)))});
    ASSERT_EQ(wire.Connect(), kPrinterOK);
    EXPECT_EQ(wire.SendProfile(kName, data), kPrinterProfileUnreadable);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.RealCloses(), 1) << "dropped inside the caller's Connect";
    // Dropping the link does not undo the caller's Connect(). The count stays at 1, and the
    // Disconnect() below still has its counterpart.
    EXPECT_EQ(wire.GetOpenCount(), 1);
    wire.Disconnect();
}

// The text goes out high byte first and without a byte order mark. Unlike profile data, its bytes
// are not exchanged afterwards.
TEST(PrinterUploadTest, InfoTextGoesOutAsUTF16BigEndian)
{
    const struct {
        const char* name;
        QString text;
        // The arrays are built with an explicit length, because the text form would end at the
        // first zero byte. U+1F600 lies 0xF600 above 0x10000: the upper ten bits, 0x3D, give D83D,
        // and the lower ten, 0x200, give DE00.
        QByteArray wire;
    } cases[] = {
        {"ascii", "abc", QByteArray("\0a\0b\0c", 6)},
        {"latin", QStringLiteral("é"), QByteArray("\0\xE9", 2)},
        {"outside the basic plane", QStringLiteral("\U0001F600"), QByteArray("\xD8\x3D\xDE\x00", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, DownloadJob(kInfoName, c.wire));
        EXPECT_EQ(wire.SendInfo(kInfoName, c.text), kPrinterOK);
        EXPECT_EQ(wire.Mismatch(), "");
        EXPECT_TRUE(wire.AllStepsConsumed());
    }
    // Null and empty text both count as sent without a link being opened, so a profile without
    // info text leaves no empty file on the printer.
    FakeTickClock clock;
    ScriptedPrinter wire(clock, {});
    EXPECT_EQ(wire.SendInfo(kInfoName, QString()), kPrinterOK);
    EXPECT_EQ(wire.SendInfo(kInfoName, QStringLiteral("")), kPrinterOK);
    EXPECT_EQ(wire.RealOpens(), 0);
    EXPECT_TRUE(wire.Written().isEmpty());
}

// UploadProfile() sends the profile, then the info file, and undoes the first if the second fails.
// The rows stop it at each of these steps, the removal included.
TEST(PrinterUploadTest, AFailedProfileIsNeverFollowedByItsInfoFile)
{
    const QByteArray profile("\x61\x63\x73\x70");
    const QByteArray swapped("\x63\x61\x70\x73");
    const QByteArray info("\0x", 2);
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        UploadResult::Step failed;
        // This is the status of the failure that started the trouble. When the removal fails as
        // well, it still holds the info file's error, and the removal's own error goes into
        // removalStatus.
        int32_t status;
    } cases[] = {
        {"both go out", Steps({DownloadJob(kName, swapped), DownloadJob(kInfoName, info)}), UploadResult::kNone,
         kPrinterOK},
        {"profile data refused",
         {S::ExpectWrite(Uel()), S::ExpectWrite(Download(kName, 4)), S::FailWrite(kPrinterClosedByPeer)},
         UploadResult::kProfile,
         kPrinterClosedByPeer},
        // The profile file would stay behind in no catalogue: it goes again.
        {"info refused",
         Steps({DownloadJob(kName, swapped),
                {S::ExpectWrite(Uel()), S::FailWrite(kPrinterConnectionReset)},
                S::Job(kRemoveCommand)}),
         UploadResult::kInfo, kPrinterConnectionReset},
        {"info refused, and so is the removal",
         Steps({DownloadJob(kName, swapped),
                {S::ExpectWrite(Uel()), S::FailWrite(kPrinterConnectionReset)},
                {S::ExpectWrite(Uel()), S::FailWrite(kPrinterClosedByPeer)}}),
         UploadResult::kRemoval, kPrinterConnectionReset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        RecordingProgressSink progress;
        ScriptedPrinter wire(clock, c.steps);
        const UploadResult result = wire.UploadProfile(kName, profile, kInfoName, QStringLiteral("x"));
        EXPECT_EQ(result.failedStep, c.failed);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.ok(), c.failed == UploadResult::kNone);
        EXPECT_EQ(result.removalStatus, c.failed == UploadResult::kRemoval ? kPrinterClosedByPeer : kPrinterOK);
        // The info name may appear on the wire in the other rows, so the check bites only when the
        // profile itself failed.
        EXPECT_FALSE(wire.Written().contains(kInfoName) && c.failed == UploadResult::kProfile);
        EXPECT_EQ(wire.Mismatch(), "");
        EXPECT_TRUE(wire.AllStepsConsumed());
        // The retries and the removal must leave the count balanced on each path, as no caller
        // holds the link here.
        EXPECT_EQ(wire.GetOpenCount(), 0);
        if (c.failed == UploadResult::kProfile) {
            // A single status shows that neither the info upload nor a removal was started after
            // the profile failed.
            EXPECT_EQ(progress.statuses, QStringList {"ProgressUploadingProfile"});
        }
    }
}

TEST(PrinterUploadTest, AProfileLeftWithoutItsInfoFileIsRemovedOnAFreshLink)
{
    FakeTickClock clock;
    // The info job breaks after its command, so the printer is waiting for 2 bytes of data. Sent
    // on that link, the delete command would be taken for those bytes.
    ScriptedPrinter wire(
        clock,
        Steps({DownloadJob(kName, "ba"),
               {S::ExpectWrite(Uel()), S::ExpectWrite(Download(kInfoName, 2)), S::FailWrite(kPrinterIOError)},
               S::Job(kRemoveCommand)}));
    // The outer Connect() is the point of this test: a count held by the caller must not keep the
    // broken link in use.
    ASSERT_EQ(wire.Connect(), kPrinterOK);
    const UploadResult result = wire.UploadProfile(kName, QByteArray("ab"), kInfoName, QStringLiteral("x"));
    EXPECT_EQ(result.failedStep, UploadResult::kInfo);
    EXPECT_EQ(result.status, kPrinterIOError);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    // The link that failed was let go and another one made, inside the
    // caller's Connect.
    EXPECT_EQ(wire.RealOpens(), 2);
    EXPECT_EQ(wire.RealCloses(), 1);
    EXPECT_EQ(wire.GetOpenCount(), 1);
    wire.Disconnect();
    // The first close was the broken link. The second is the replacement, which the caller's
    // single Disconnect() ends although the caller did not open it.
    EXPECT_EQ(wire.RealCloses(), 2);
}

// The very first write fails, before the command line. The error path and the normal end of the
// job both let go of the link, and it must still be closed just once.
TEST(PrinterUploadTest, ALeadingUELThatFailsClosesTheLinkOnce)
{
    FakeTickClock clock;
    ScriptedPrinter wire(clock, {S::FailWrite(kPrinterConnectionReset)});
    EXPECT_EQ(wire.PJLDownload(kName, QByteArray("ab")), kPrinterConnectionReset);
    EXPECT_EQ(wire.RealCloses(), 1);
    EXPECT_TRUE(wire.Written().isEmpty());
}

// A name is put between quotes in a command line, so a quote or a line end in it could finish the
// command and begin another. Such names, other control characters and the empty name are refused
// before a link is opened.
TEST(PrinterUploadTest, NamesThatWouldBreakOutOfTheirCommandAreRefused)
{
    const QByteArray names[] = {
        "", "a\"b", "x\r\n@PJL FSDELETE NAME=\"1:\\y\"", QByteArray("a\0b", 3), "tab\there",
    };
    for (const QByteArray& name : names) {
        // The names are traced in hexadecimal, since control characters and a zero byte would
        // garble the message.
        SCOPED_TRACE(Hex(name));
        FakeTickClock clock;
        // With an empty script, a request that got through would fail on its first write as well
        // as on the count of opens.
        ScriptedPrinter wire(clock, {});
        QByteArray reply;
        EXPECT_EQ(wire.PJLDownload(name, QByteArray("ab")), kPrinterBadArgument);
        EXPECT_EQ(wire.PJLDeleteFile(name), kPrinterBadArgument);
        EXPECT_EQ(wire.PJLDeleteFiles(name), kPrinterBadArgument);
        EXPECT_EQ(wire.PJLCreateDirectory(name), kPrinterBadArgument);
        EXPECT_EQ(wire.PJLGetDirectoryListing(name, reply), kPrinterBadArgument);
        EXPECT_EQ(wire.RealOpens(), 0);
    }
}

// The kind selects the directory and the number becomes the prefix: kZanTypeCMYKLink with 7 gives
// "linked\7_*", which takes the profile and its info file together.
TEST(PrinterUploadTestDelete, WildcardPatternOfTheKindsDirectory)
{
    FakeTickClock clock;
    RecordingProgressSink progress;
    ScriptedPrinter wire(clock,
                         S::Job("@PJL ZANWILDFSDELETE NAME=\"1:\\common\\smaps_env\\color\\addon\\linked\\7_*\"\r\n"));
    EXPECT_EQ(wire.DeleteProfile(kZanTypeCMYKLink, 7), kPrinterOK);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.DeleteProfile(ZanType(4), 7), kPrinterBadKind);
    // The one open belongs to the valid delete. The unknown kind is turned down before a link is
    // made, though its progress text has already been reported.
    EXPECT_EQ(wire.RealOpens(), 1);
    EXPECT_EQ(progress.statuses, QStringList({"ProgressDeletingProfile", "ProgressDeletingProfile"}));
}

// The parent has to exist before the directories inside it. The set counts as done only when all
// five requests went out; after a failure the next call repeats those that had succeeded.
TEST(PrinterUploadTestDirectories, CreatedOncePerConnectionInOrder)
{
    const QByteArray parent = "1:\\common\\smaps_env\\color\\addon";
    auto mkdir = [](const QByteArray& d) { return S::Job("@PJL FSMKDIR NAME=\"" + d + "\"\r\n"); };
    FakeTickClock clock;
    // The third directory fails to go out; a later call starts again at the parent.
    ScriptedPrinter wire(
        clock, Steps({mkdir(parent), mkdir(parent + "\\rgb"), {S::ExpectWrite(Uel()), S::FailWrite(kPrinterIOError)}}));
    EXPECT_EQ(wire.CreateProfileDirectories(), kPrinterIOError);
    wire.Append(Steps({mkdir(parent), mkdir(parent + "\\rgb"), mkdir(parent + "\\cmyk"), mkdir(parent + "\\linked"),
                       mkdir(parent + "\\printer")}));
    EXPECT_EQ(wire.CreateProfileDirectories(), kPrinterOK);
    // The bytes so far are kept for comparison: the third call must return success without adding
    // to them.
    const QByteArray written = wire.Written();
    EXPECT_EQ(wire.CreateProfileDirectories(), kPrinterOK);
    EXPECT_EQ(wire.Written(), written);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
}

// The directory layout has one source, the configuration: the upload names,
// the delete pattern and the created directories all follow its entries.
TEST(PrinterUploadTestDirectories, LayoutFollowsTheConfiguration)
{
    TesselInfo info;
    // Entry 0 is the common parent, and the entry for a kind stands at kind + 1. The kinds'
    // entries are relative and are appended to the parent.
    const QByteArray parent = info.GetPrinterPath(0).toUtf8();
    // An empty parent would weaken the comparisons below, because both sides could agree on paths
    // that lead nowhere.
    ASSERT_FALSE(parent.isEmpty());
    EXPECT_EQ(ProfileParentDirectory(), parent);
    // The parent first, then the kinds' directories below it.
    auto mkdir = [&](const QByteArray& directory) { return S::Job("@PJL FSMKDIR NAME=\"" + directory + "\"\r\n"); };
    auto below = [&](ZanType kind) { return mkdir(parent + info.GetPrinterPath(kind + 1).toUtf8()); };
    FakeTickClock clock;
    // The order of creation is fixed here and differs from the order in which the loop below
    // visits the kinds.
    ScriptedPrinter wire(clock,
                         Steps({mkdir(parent), below(kZanTypeRGB), below(kZanTypeCMYKSim), below(kZanTypeCMYKLink),
                                below(kZanTypePrinter)}));
    EXPECT_EQ(wire.CreateProfileDirectories(), kPrinterOK);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    for (const ZanType kind : {kZanTypeRGB, kZanTypePrinter, kZanTypeCMYKSim, kZanTypeCMYKLink}) {
        SCOPED_TRACE(int(kind));
        const QByteArray directory = parent + info.GetPrinterPath(kind + 1).toUtf8();
        EXPECT_EQ(ProfileDirectory(kind), directory);
        // The configured entry brings its own leading backslash, while ProfileDirectoryWord()
        // returns the bare word, so the separator is added by hand.
        EXPECT_EQ(parent + '\\' + ProfileDirectoryWord(kind), directory);
        ColorProfile profile;
        profile.SetZanType(kind);
        profile.SetProfileID(17);
        EXPECT_EQ(profile.GetName(), directory + "\\17_Pro_icc");
        EXPECT_EQ(profile.GetInfoName(), directory + "\\17_Information");
        EXPECT_EQ(ProfileDeletePattern(kind, 17), directory + "\\17_*");
        // The pattern can be reached from the kind and number or from a finished name. Both ways
        // must agree, so that removal after a failed upload hits the same files as a normal
        // delete: "17_Pro_icc" leads back to "17_*".
        EXPECT_EQ(ProfileDeletePatternForName(profile.GetName()), ProfileDeletePattern(kind, 17));
    }
}

// The caller receives only the listing: the echoed command and the closing form feed are stripped,
// while the line's own CR LF stays.
TEST(PrinterUploadTestFileSystem, ListingAndSingleDelete)
{
    const QByteArray list = "@PJL FSDIRLIST NAME=\"1:\\common\" ENTRY=1 COUNT=1000\r\n";
    FakeTickClock clock;
    ScriptedPrinter wire(
        clock,
        Steps({S::Exchange(list, list + "color TYPE=DIR\r\n\f"), S::Job("@PJL FSDELETE NAME=\"1:\\common\\x\"\r\n")}));
    QByteArray reply;
    EXPECT_EQ(wire.PJLGetDirectoryListing("1:\\common", reply), kPrinterOK);
    EXPECT_EQ(reply, "color TYPE=DIR\r\n");
    // A single file is deleted with FSDELETE and its exact name, in contrast to the wildcard
    // command used for a profile and its info file.
    EXPECT_EQ(wire.PJLDeleteFile("1:\\common\\x"), kPrinterOK);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
}

} // namespace
