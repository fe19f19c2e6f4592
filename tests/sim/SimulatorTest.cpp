// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator on its own, spoken to with raw bytes: what it answers must be
// exactly what a printer sends, since the client's tests lean on it.

#include "SimulatorProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Runs the printer simulator as a process of its own and compares the bytes it sends, and the
// files it stores, with what is expected. A test starts it with options, connects a raw link and
// sends printer commands wrapped in kUEL, the sequence that opens and closes a job. Answers repeat
// the command first and end with a form feed; catalogue answers put a four-byte length and UTF-16
// text in between. Profile data travels with the bytes of each pair exchanged, information text
// does not. Start() has to come before anything is asked, and a new simulator needs a new
// connection.
const QByteArray kUEL = RawLink::kUEL;
const QByteArray kAddon = "1:\\common\\smaps_env\\color\\addon";

// Exchanges the two bytes of each pair and leaves an odd last byte where it is: "acspODD" travels
// as "capsDOD". Doing it twice gives the original back.
QByteArray Swapped(QByteArray bytes)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// SIZE counts the bytes of data alone, without the command line or the closing kUEL. Callers pass
// data as it goes on the wire, already swapped or encoded, so a text of three characters in UTF-16
// is announced as 6.
QByteArray Download(const QByteArray& name, const QByteArray& data)
{
    return kUEL + "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=" + QByteArray::number(data.size()) + " NAME=\"" + name + "\"\r\n"
        + data + kUEL;
}

// Writes no byte order mark, so the first two bytes are already the first character.
QByteArray Utf16BE(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16BE);
    return encoder(text);
}

// A file that cannot be opened reads as empty, so compare the result with content that is not
// empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The body of a binary answer to command, decoded.
QString CatalogueBody(const QByteArray& answer, const QByteArray& command)
{
    // Five bytes are the least that can follow the echo: four of length and the form feed. The
    // length itself is skipped here, not checked; the test with the raw catalogue compares it byte
    // by byte.
    if (answer.size() < command.size() + 5 || !answer.startsWith(command) || !answer.endsWith('\f'))
        return QStringLiteral("<malformed answer>");
    QStringDecoder decoder(QStringConverter::Utf16BE);
    return decoder(answer.mid(command.size() + 4).chopped(1));
}

// Names no kind and spans the numbers 1 to 251, so one answer lists the entries of all kinds.
const QByteArray kCatalogue = "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End=251\"\r\n";

// The same question narrowed to one kind and, with Start equal to End, to one number. The word is
// the one used in catalogue heads, such as CMYK.
QByteArray NumberCheck(const char* word, int number)
{
    return "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Kind=" + QByteArray(word)
        + " Start=" + QByteArray::number(number) + " End=" + QByteArray::number(number) + "\"\r\n";
}

class SimulatorTest : public ::testing::Test {
protected:
    // What the link brings once size bytes came (or ten seconds passed),
    // and 300 ms more for bytes that should not come. A window sized to the
    // bytes alone cut slow answers short under load.
    QByteArray ReadAtLeast(qsizetype size)
    {
        // With a size of 0 the loop is skipped and the last 300 ms alone decide, which is how a
        // silent simulator is checked.
        QByteArray read;
        QElapsedTimer timer;
        timer.start();
        while (read.size() < size && !timer.hasExpired(10000))
            read += mLink.ReadFor(50);
        return read + mLink.ReadFor(300);
    }

    // On a free loopback address the simulator picks itself.
    void Start(const QStringList& options = {})
    {
        // Returns nothing because the fatal assertions below need a void function. Called again
        // within a test, it replaces the simulator, so close the link and stop the old one first.
        mSim = std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress, options);
        ASSERT_EQ(mSim->Start(), QString());
        ASSERT_TRUE(mLink.Connect(mSim->Address()));
    }
    QByteArray Ask(const QByteArray& command)
    {
        mLink.Send(kUEL + command);
        const QByteArray answer = mLink.ReadAnswer();
        mLink.Send(kUEL);
        return answer;
    }
    // A binary answer cannot be read up to the first form feed, because that byte may be part of
    // it: a body of six UTF-16 characters has length 12, which is 0x0C, the form feed itself. The
    // size of the command tells where the echo ends and the length begins.
    QByteArray AskBinary(const QByteArray& command)
    {
        mLink.Send(kUEL + command);
        const QByteArray answer = mLink.ReadBinaryAnswer(command.size());
        mLink.Send(kUEL);
        return answer;
    }

    std::unique_ptr<SimulatorProcess> mSim;
    RawLink mLink;
};

TEST_F(SimulatorTest, ProbesAnswerInThePrinterFraming)
{
    struct Case {
        const char* name;
        QStringList options;
        QByteArray command;
        QByteArray answerAfterEcho;
    };
    const Case cases[] = {
        {"echo", {}, "@PJL ECHO Morvane ICC Profile Downloader 4711\r\n", ""},
        {"model", {"--model", "Zan C9"}, "@PJL INFO ID\r\n", "Zan C9\r\n"},
        {"file system", {"--free-bytes", "5000"}, "@PJL INFO ZANFILESYS\r\n", "[1 VOLUME]\r\n\t1:\tHDD0\t5000\r\n"},
        {"no file system", {"--no-filesystem"}, "@PJL INFO ZANFILESYS\r\n", "[0 VOLUME]\r\n"},
        {"revision", {}, "@PJL INFO ZANREVISION\r\n", "CMSMDL=1.10\r\nENGINE=2.05\r\n"},
        {"no profile support", {"--no-profiles"}, "@PJL INFO ZANREVISION\r\n", "ENGINE=2.05\r\n"},
        {"icc versions", {"--icc-versions", "0210-0300"}, "@PJL DINQUIRE ZANSUPPORTICCPROFILE\r\n", "0210-0300\r\n"},
        {"no range stated", {"--icc-versions", "0"}, "@PJL DINQUIRE ZANSUPPORTICCPROFILE\r\n", "0\r\n"},
        {"unknown question", {}, "@PJL INFO STATUS\r\n", "?\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.options);
        // The echo repeats the command with its line end. The first case has nothing after it, so
        // there the form feed follows at once.
        EXPECT_EQ(Ask(c.command), c.command + c.answerAfterEcho + '\f');
        mLink.Close();
        EXPECT_EQ(mSim->Stop(), 0);
    }
}

TEST_F(SimulatorTest, StoresUploadsAndCataloguesThem)
{
    Start();
    const QByteArray profile = "acspODD"; // odd length: the last byte has no partner
    const QString info = QStringLiteral("[CMYK12]\r\nSymbolSet=8\r\nPath=x\\\r\nDate=20240105\r\n"
                                        "FileName=Pr\u00e9ss.icc\r\nComment=Coated\r\n");
    // Sent a byte at a time, so pairs and command lines arrive split.
    const QByteArray wire = Download(kAddon + "\\cmyk\\12_Pro_icc", Swapped(profile))
        + Download(kAddon + "\\cmyk\\12_Information", Utf16BE(info));
    for (char byte : wire)
        ASSERT_TRUE(mLink.Send(QByteArray(1, byte)));

    // Of the six lines sent, the catalogue gives back the head, the file name and the comment;
    // symbol set, path and date are left out.
    EXPECT_EQ(CatalogueBody(AskBinary(kCatalogue), kCatalogue),
              QStringLiteral("[CMYK12]\r\nFileName=Pr\u00e9ss.icc\r\nComment=Coated\r\n"));
    EXPECT_EQ(ReadFile(mSim->KindDir("cmyk") + "/12_Pro_icc"), profile);
    // The information text arrived as UTF-16 and is kept as UTF-8, whereas the profile above is
    // stored with its byte pairs put back in order.
    EXPECT_EQ(QString::fromUtf8(ReadFile(mSim->KindDir("cmyk") + "/12_Information")), info);

    EXPECT_EQ(CatalogueBody(AskBinary(NumberCheck("CMYK", 12)), NumberCheck("CMYK", 12)),
              QStringLiteral("[CMYK12]\r\nFileName=Pr\u00e9ss.icc\r\nComment=Coated\r\n"));
    // One wrong number under the right kind and the right number under another kind: both parts of
    // the question have to match.
    for (const auto& [word, number] : {std::pair {"CMYK", 11}, std::pair {"RGB", 12}}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(CatalogueBody(AskBinary(NumberCheck(word, number)), NumberCheck(word, number)),
                  QStringLiteral("[Error]\r\nStatus=NotFound\r\n"));
    }
}

// Large profiles go through whole blocks; pairs split at odd points between
// reads must still be put back in order. With --discard-profiles the same
// upload is taken in full and nothing of its data is kept.
TEST_F(SimulatorTest, LargeUploadsInUnevenPiecesAndDiscarding)
{
    // An odd size, 307201 bytes, so the last byte has no partner here either.
    QByteArray profile(300 * 1024 + 1, Qt::Uninitialized);
    // The product alone repeats every 256 bytes. The shifted part changes every 512, so blocks
    // stored twice or in the wrong order show up in the comparison.
    for (qsizetype i = 0; i < profile.size(); ++i)
        profile[i] = char(i * 131 + (i >> 9));
    const QString info = QStringLiteral("[RGB3]\r\nFileName=Big.icc\r\nComment=Large\r\n");
    const QByteArray wire = Download(kAddon + "\\rgb\\3_Pro_icc", Swapped(profile))
        + Download(kAddon + "\\rgb\\3_Information", Utf16BE(info));
    const QByteArray echo = "@PJL ECHO after the upload\r\n";
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discarding" : "storing");
        Start(discard ? QStringList {"--discard-profiles"} : QStringList {});
        // Pieces of 1, 4, 13, 40 and so on start at 0, 1, 5, 18, at even and odd places alike. The
        // position moves on by the old piece before the next size is worked out, and mid()
        // shortens the last piece to what is left.
        for (qsizetype at = 0, piece = 1; at < wire.size(); at += piece, piece = piece * 3 + 1)
            ASSERT_TRUE(mLink.Send(wire.mid(at, piece)));
        // Commands on a link are taken in order, so this answer shows that the whole upload was
        // read and its end found at the right byte.
        EXPECT_EQ(Ask(echo), echo + '\f');
        EXPECT_EQ(CatalogueBody(AskBinary(kCatalogue), kCatalogue),
                  QStringLiteral("[RGB3]\r\nFileName=Big.icc\r\nComment=Large\r\n"));
        const QString stored = mSim->KindDir("rgb") + "/3_Pro_icc";
        if (discard) {
            // Stored empty at its size (sparse), so a listing still shows it.
            EXPECT_EQ(QFileInfo(stored).size(), profile.size());
            // The size alone would not show whether data was kept; all bytes must read as zero.
            EXPECT_EQ(ReadFile(stored), QByteArray(profile.size(), '\0'));
        } else {
            EXPECT_EQ(ReadFile(stored), profile);
        }
        mLink.Close();
        EXPECT_EQ(mSim->Stop(), 0);
    }
}

TEST_F(SimulatorTest, WildcardDeleteRemovesOneNumberOnly)
{
    Start();
    // The number 17 ends in 7, so a pattern matched anywhere in the name, and not from its start,
    // would remove both.
    for (const char* number : {"7", "17"}) {
        mLink.Send(Download(kAddon + "\\linked\\" + number + "_Pro_icc", "ab"));
        mLink.Send(Download(kAddon + "\\linked\\" + number + "_Information", Utf16BE("Comment=x\r\n")));
    }
    mLink.Send(kUEL + "@PJL ZANWILDFSDELETE NAME=\"" + kAddon + "\\linked\\7_*\"\r\n" + kUEL);

    // The information text sent above has no head line, so LINKED17 must come from the directory
    // and file name it was stored under.
    EXPECT_EQ(CatalogueBody(AskBinary(kCatalogue), kCatalogue), QStringLiteral("[LINKED17]\r\nComment=x\r\n"));
    EXPECT_EQ(QDir(mSim->KindDir("linked")).entryList(QDir::Files), (QStringList {"17_Information", "17_Pro_icc"}));

    mLink.Send(kUEL + "@PJL ZANWILDFSDELETE NAME=\"" + kAddon + "\\linked\\17_*\"\r\n" + kUEL);
    // Four zero bytes of length, then the form feed directly. Even with nothing to list, the
    // answer keeps its framing.
    EXPECT_EQ(AskBinary(kCatalogue), kCatalogue + QByteArray(4, '\0') + '\f') << "an empty catalogue has an empty body";
}

TEST_F(SimulatorTest, DirectoryRequests)
{
    Start();
    mLink.Send(kUEL + "@PJL FSMKDIR NAME=\"" + kAddon + "\\rgb\"\r\n" + kUEL);
    mLink.Send(Download(kAddon + "\\rgb\\a", "xyz"));
    const QByteArray list = "@PJL FSDIRLIST NAME=\"" + kAddon + "\\rgb\" ENTRY=1 COUNT=1000\r\n";
    // The size is that of the three bytes sent. The two dot entries come first and stay when the
    // directory is empty, as the second listing shows.
    EXPECT_EQ(Ask(list), list + ". TYPE=DIR\r\n.. TYPE=DIR\r\na TYPE=FILE SIZE=3\r\n\f");
    mLink.Send(kUEL + "@PJL FSDELETE NAME=\"" + kAddon + "\\rgb\\a\"\r\n" + kUEL);
    EXPECT_EQ(Ask(list), list + ". TYPE=DIR\r\n.. TYPE=DIR\r\n\f");
    const QByteArray missing = "@PJL FSDIRLIST NAME=\"1:\\nowhere\" ENTRY=1 COUNT=1000\r\n";
    // A directory that does not exist answers with an error line after the echo, unlike an empty
    // one.
    EXPECT_EQ(Ask(missing), missing + "FILEERROR=3\r\n\f");
}

TEST_F(SimulatorTest, RefusesNamesOutsideTheStoreAndKeepsServing)
{
    Start();
    // Climbing out at once, climbing out after a real directory, slashes in place of backslashes,
    // an absolute path, and a name with no volume.
    const QByteArray names[] = {
        "1:\\..\\..\\escaped", "1:\\common\\..\\..\\..\\escaped", "1:\\a/../../escaped", "/tmp/escaped", "escaped",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.constData());
        // A refused download ends its link, so each name needs a new connection.
        ASSERT_TRUE(mLink.Connect(mSim->Address()));
        mLink.Send(Download(name, "data"));
        EXPECT_TRUE(mLink.WaitClosed()) << "a download it cannot store ends the job";
    }
    mLink.Connect(mSim->Address());
    mLink.Send(kUEL + "@PJL ZANWILDFSDELETE NAME=\"1:\\..\\*\"\r\n" + kUEL);
    // Asked on the same link as the delete before it: a delete outside the store is passed over
    // and does not end the job as a download does.
    EXPECT_EQ(Ask("@PJL ECHO still here\r\n"), "@PJL ECHO still here\r\n\f");
    // The places where such a name could end up: beside the store, inside it with its leading
    // parts stripped, or at the absolute path.
    EXPECT_FALSE(QFile::exists(mSim->StoreDir() + "/../escaped"));
    EXPECT_FALSE(QFile::exists(mSim->StoreDir() + "/escaped"));
    EXPECT_FALSE(QFile::exists("/tmp/escaped"));
}

TEST_F(SimulatorTest, SurvivesGarbageAndDroppedUploads)
{
    Start();
    const QByteArray name = kAddon + "\\rgb\\3_Pro_icc";
    mLink.Send(Download(name, Swapped("original")));
    // Control bytes, an overlong line, a bare @PJL and a download without a size. None of them may
    // answer or end the link, as the next question must get its own echo and nothing else.
    mLink.Send("\x01\x02 not pjl at all\r\n" + QByteArray(100000, 'x') + "\n@PJL\r\n@PJL FSDOWNLOAD NAME=\"x\"\r\n");
    EXPECT_EQ(Ask("@PJL ECHO after garbage\r\n"), "@PJL ECHO after garbage\r\n\f");

    // A replacement that stops half-way leaves the stored file as it was.
    mLink.Send(kUEL + "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=100 NAME=\"" + name + "\"\r\nhalf");
    // 100 bytes were announced and four came.
    mLink.Close();
    ASSERT_TRUE(mLink.Connect(mSim->Address()));
    EXPECT_EQ(Ask("@PJL ECHO next client\r\n"), "@PJL ECHO next client\r\n\f");
    EXPECT_EQ(ReadFile(mSim->KindDir("rgb") + "/3_Pro_icc"), "original");
    // Hidden files are listed too, so a leftover from the broken upload would show even under a
    // dotted name.
    EXPECT_EQ(QDir(mSim->KindDir("rgb")).entryList(QDir::Files | QDir::Hidden), QStringList {"3_Pro_icc"});
}

TEST_F(SimulatorTest, FullDiskRefusesWhatDoesNotFit)
{
    Start({"--free-bytes", "100"});
    mLink.Send(Download(kAddon + "\\rgb\\1_Pro_icc", QByteArray(60, 'a')));
    // 100 free bytes less the 60 stored leave 40. The answer also shows that the first upload is
    // finished before the next one starts.
    EXPECT_EQ(Ask("@PJL INFO ZANFILESYS\r\n"), "@PJL INFO ZANFILESYS\r\n[1 VOLUME]\r\n\t1:\tHDD0\t40\r\n\f");
    // One byte more than the 40 left, the smallest upload that must be refused.
    mLink.Send(Download(kAddon + "\\rgb\\2_Pro_icc", QByteArray(41, 'b')));
    EXPECT_TRUE(mLink.WaitClosed());
    EXPECT_EQ(QDir(mSim->KindDir("rgb")).entryList(QDir::Files), QStringList {"1_Pro_icc"});
}

TEST_F(SimulatorTest, FaultModesShapeTheAnswerBytes)
{
    // Ends with a form feed of its own, so a client that stops at the first one takes this for the
    // answer to its question.
    const QByteArray kStatus = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";
    const QByteArray echo = "@PJL ECHO Morvane ICC Profile Downloader 99\r\n";
    struct Case {
        const char* name;
        QStringList options;
        QByteArray expected;
        bool closes;
    };
    // Ten bytes are exactly "@PJL ECHO ", which cuts the echo off before its text. Two cases send
    // the same ten and differ in whether the link stays open. The stale bytes run straight into
    // the new echo with nothing between them.
    const Case cases[] = {
        {"silent", {"--silent"}, "", false},
        {"stop after 10", {"--stop-after", "10"}, echo.left(10), false},
        {"close after 10", {"--close-after", "10"}, echo.left(10), true},
        {"stale bytes", {"--stale", "@PJL ECHO Morvane ICC Pro"}, "@PJL ECHO Morvane ICC Pro" + echo + '\f', false},
        {"slow bytes", {"--slow-bytes", "2"}, echo + '\f', false},
        {"unsolicited status", {"--unsolicited-status"}, kStatus + kStatus + echo + '\f', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.options);
        mLink.Send(kUEL + echo);
        // Long enough for every byte the mode sends; silence is the point of some cases.
        EXPECT_EQ(ReadAtLeast(c.expected.size()), c.expected);
        if (c.closes) {
            EXPECT_TRUE(mLink.WaitClosed());
        }
        // Counts are per link: the next client gets the same treatment.
        mLink.Close();
        ASSERT_TRUE(mLink.Connect(mSim->Address()));
        mLink.Send(kUEL + echo);
        EXPECT_EQ(ReadAtLeast(c.expected.size()), c.expected);
        mLink.Close();
        EXPECT_EQ(mSim->Stop(), 0) << "SIGTERM ends it cleanly, also while a link is held";
    }
}

TEST_F(SimulatorTest, ServesSeveralLinksAtOnceAndClosesIdleOnes)
{
    Start({"--idle-timeout", "0.3"});
    const QByteArray echo = "@PJL ECHO next\r\n";
    // A client that went away without closing holds no one else up.
    RawLink departed;
    ASSERT_TRUE(departed.Connect(mSim->Address()));
    // Half a command without a line end, so the simulator is left waiting for the rest on this
    // link while it has to serve the others.
    ASSERT_TRUE(departed.Send(kUEL + "@PJL ECHO half"));
    EXPECT_EQ(Ask(echo), echo + '\f');
    RawLink second;
    ASSERT_TRUE(second.Connect(mSim->Address()));
    second.Send(kUEL + echo);
    EXPECT_EQ(second.ReadAnswer(), echo + '\f');

    // A link that goes quiet is ended as a printer ends it; one that keeps
    // talking stays.
    for (int i = 0; i < 4; ++i) {
        // Four waits of 150 ms add up to twice the idle limit of 0.3 seconds, yet none reaches it
        // alone. The link survives because each exchange starts the idle time anew.
        EXPECT_FALSE(second.WaitClosed(150));
        second.Send(kUEL + echo);
        EXPECT_EQ(second.ReadAnswer(), echo + '\f');
    }
    EXPECT_TRUE(departed.WaitClosed(5000));
    EXPECT_EQ(mSim->Stop(), 0) << "SIGTERM ends it cleanly with links open";
}

TEST_F(SimulatorTest, HostileCataloguesAndEndlessText)
{
    const QByteArray read = "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End=9\"\r\n";
    // The doubled backslashes reach the simulator as written escapes, which it turns into
    // characters itself. A head with a negative number and a line separator in the comment are
    // sent as they stand.
    Start({"--raw-catalogue", "[RGB-1]\\r\\nComment=\\u2028x", "--after-body", "\\r\\n\\x01"});
    mLink.Send(kUEL + read);
    QByteArray body;
    for (const QChar c : QStringLiteral("[RGB-1]\r\nComment=\u2028x")) {
        body += char(c.unicode() >> 8);
        body += char(c.unicode() & 0xFF);
    }
    // The body has 19 UTF-16 units, 38 bytes, hence 0x26 as the last length byte. The bytes after
    // the body are not counted in it. The size 4 is given because the literal starts with zero
    // bytes.
    EXPECT_EQ(mLink.ReadFor(600), read + QByteArray("\0\0\0\x26", 4) + body + "\r\n\x01\f");
    mLink.Close();
    EXPECT_EQ(mSim->Stop(), 0);

    // The echo, then text that stops only when the client goes.
    Start({"--endless-text"});
    mLink.Send(kUEL + "@PJL INFO ID\r\n");
    // Read for a fixed time, since an answer without a form feed has no end to wait for.
    const QByteArray text = mLink.ReadFor(300);
    EXPECT_TRUE(text.startsWith("@PJL INFO ID\r\nMORE TEXT"));
    EXPECT_GT(text.size(), 100000);
    EXPECT_FALSE(text.contains('\f'));
    mLink.Close();
    EXPECT_EQ(mSim->Stop(), 0);
}

// --address auto: each simulator takes a loopback address of its own outside
// 127.0.0.x and names it on its ready line, so parallel runs never collide.
TEST(SimulatorTestOptions, AutoAddressIsAFreeLoopbackAddressOfItsOwn)
{
    SimulatorProcess first;
    SimulatorProcess second;
    ASSERT_EQ(first.Start(), QString());
    // Started while the first still runs, so the two addresses have to be free at the same time.
    ASSERT_EQ(second.Start(), QString());
    EXPECT_NE(first.Address(), second.Address());
    for (const SimulatorProcess* sim : {&first, &second}) {
        SCOPED_TRACE(sim->Address().toStdString());
        EXPECT_TRUE(sim->Address().startsWith(QLatin1String("127.")));
        EXPECT_FALSE(sim->Address().startsWith(QLatin1String("127.0.0.")));
        RawLink link;
        ASSERT_TRUE(link.Connect(sim->Address()));
        ASSERT_TRUE(link.Send(RawLink::kUEL + "@PJL ECHO auto\r\n"));
        EXPECT_TRUE(link.ReadAnswer().contains("@PJL ECHO auto")) << "answers on the address it named";
    }
}

TEST(SimulatorTestOptions, RefusesBadOptions)
{
    // No arguments at all, then one bad value each next to a usable store: versions not in the
    // four-digit form, a count that is no number, a port above 65535, an unknown escape, a
    // character above one byte where raw bytes are wanted, and an idle time of zero.
    const QStringList cases[] = {
        {},
        {"--store", "/tmp/x", "--icc-versions", "2.0-4.2"},
        {"--store", "/tmp/x", "--stop-after", "many"},
        {"--store", "/tmp/x", "--port", "70000"},
        {"--store", "/tmp/x", "--raw-catalogue", "bad \\q escape"},
        {"--store", "/tmp/x", "--after-body", "\\u2028"},
        {"--store", "/tmp/x", "--idle-timeout", "0"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess process;
        process.start(SimulatorProcess::ExecutablePath(), arguments);
        // A simulator that accepted its options would go on serving and fail here after ten
        // seconds.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 1);
    }
}

} // namespace
