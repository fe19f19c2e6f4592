// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl's verified upload, several files at once, the comment command and
// the protocol trace, against a simulator of each test's own on loopback.

#include "IntegrationSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Snapshot keys are paths inside the simulator's store, joined with forward slashes. This is the
// folder that commands and info files spell as 1:\common\smaps_env\color\addon\rgb, so kRgbDir +
// "2_Pro_icc" finds the stored bytes of RGB profile 2.
const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");

// GoogleTest builds a new fixture for each test, so no stored profile carries over and numbering
// begins again at 1. Start is called from the test body, not from SetUp, because each test picks
// its own simulator options. A failed ASSERT inside Start leaves only Start, so tests wrap the
// call in ASSERT_NO_FATAL_FAILURE to stop as well.
class TesselctlFeaturesTest : public ::testing::Test {
protected:
    // The test's simulator, with these fault modes, on a free address.
    void Start(const QStringList& options = {})
    {
        sim = std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress, options);
        // Start hands back an error text, and an empty one means the simulator is running. Only
        // then is the address read, so a test never goes on with the address of a simulator that
        // failed.
        ASSERT_EQ(sim->Start(), QString());
        address = sim->Address();
    }

    std::unique_ptr<SimulatorProcess> sim;
    QString address;
    // Writes the input files and gives back their paths, which go straight onto the command line
    // and are read again to compare contents.
    ProfileFiles files;
};

TEST_F(TesselctlFeaturesTest, ShortStoredProfileIsAFailedUpload)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--short-profiles", "100"}));
    const CtlResult add = RunCtl({"add", "-p", address, files.Rgb(QStringLiteral("a.icc"), "A")});
    EXPECT_EQ(add.exitCode, 5) << add.err.constData();
    EXPECT_TRUE(add.out.isEmpty());
    // The whole of stderr is compared, so an extra line of any sort fails the test too.
    EXPECT_EQ(add.err, AlertText("UploadFailedError", "UploadFailedDesc"));
    EXPECT_EQ(Snapshot(sim->StoreDir()), StoreSnapshot()) << "no info file, and the partial file removed";
    // A failed upload must leave the printer usable: the next command still gets its answer.
    EXPECT_EQ(RunCtl({"list", "-p", address}).exitCode, 0);
}

TEST_F(TesselctlFeaturesTest, SeveralFilesEachUnderTheNextFreeNumber)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString first = files.Rgb(QStringLiteral("first.icc"), "First");
    const QString broken = files.Write(QStringLiteral("broken.icc"), "not a profile at all");
    const QString press = files.CmykOutput(QStringLiteral("press.icc"), "Press");
    const QString second = files.Rgb(QStringLiteral("second.icc"), "Second");
    // Takes RGB number 1, so the run below has to begin at 2.
    ASSERT_EQ(RunCtl({"add", "-p", address, "--id", "1", first}).exitCode, 0);

    // The same file goes up a second time and gets a number of its own, 2. The broken file stands
    // in the middle to show that it neither stops the run nor uses up a number: the file after it
    // gets 3.
    const CtlResult add = RunCtl({"add", "-p", address, first, broken, second});
    EXPECT_EQ(add.exitCode, 3) << "the gravest of done, done and not acceptable";
    // One line for each stored file: kind, number and path, with tabs between. The refused file
    // shows up on stderr only.
    EXPECT_EQ(add.out, QByteArray("rgb\t2\t" + first.toUtf8() + "\nrgb\t3\t" + second.toUtf8() + "\n"));
    EXPECT_TRUE(add.err.startsWith("tesselctl add: \"" + broken.toUtf8() + "\":\n")) << add.err.constData();
    EXPECT_TRUE(add.err.endsWith(AlertText("ProfileError", "ProfileErrorDesc")));
    StoreSnapshot stored = Snapshot(sim->StoreDir());
    EXPECT_EQ(stored.size(), 6) << "three profiles, two files each";
    // The store holds the bytes in their original order, although they travel with each pair
    // exchanged, as the trace test shows.
    EXPECT_EQ(stored.value(kRgbDir + "2_Pro_icc"), ReadAll(first));
    EXPECT_EQ(stored.value(kRgbDir + "3_Pro_icc"), ReadAll(second));

    // One entry per file under "results", in order; the run takes the
    // code of its gravest file.
    const CtlResult json = RunCtl({"add", "-p", address, "--json", press, broken, second});
    EXPECT_EQ(json.exitCode, 3);
    const QJsonObject document = JsonOf(json);
    EXPECT_EQ(document.value("code"), "profile-not-acceptable");
    const QJsonArray results = document.value("results").toArray();
    ASSERT_EQ(results.size(), 3) << json.out.constData();
    // A default QJsonValue is null. The key must be there with a null value, since an object
    // lacking it would not compare equal.
    const QJsonValue done;
    // Numbers count separately for each kind: the CMYK file gets 1 although RGB 1 to 3 are taken,
    // and the RGB file gets 4. The refused file has neither kind nor id. Whole objects are
    // compared, so a surplus key fails as well.
    const QJsonObject expected[] = {
        {{"file", press},
         {"status", 0},
         {"kind", "cmyk"},
         {"id", 1},
         {"added", true},
         {"code", "done"},
         {"message", done}},
        {{"file", broken}, {"status", 3}, {"added", false}, {"code", "profile-not-acceptable"}, {"message", "text"}},
        {{"file", second},
         {"status", 0},
         {"kind", "rgb"},
         {"id", 4},
         {"added", true},
         {"code", "done"},
         {"message", done}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QJsonObject object = results[i].toObject();
        // Only the start of the refusal's message is fixed. Once that is checked, a fixed word
        // replaces it so that the rest of the object can be compared exactly.
        if (i == 1) {
            EXPECT_TRUE(object.value("message").toString().startsWith("This file cannot be used."));
            object.insert("message", "text");
        }
        EXPECT_EQ(object, expected[i]);
    }

    const CtlResult twoWithID = RunCtl({"add", "-p", address, "--id", "9", first, second});
    EXPECT_EQ(twoWithID.exitCode, 1);
    EXPECT_TRUE(twoWithID.err.contains("--id takes one file"));
    stored = Snapshot(sim->StoreDir());
    // Six files from before plus two each for the CMYK profile and RGB 4 make ten. The refused run
    // with --id 9 added none, not even for its first file.
    EXPECT_EQ(stored.size(), 10);
    EXPECT_FALSE(stored.contains(kRgbDir + "9_Pro_icc"));
}

TEST_F(TesselctlFeaturesTest, CommentRewritesOnlyTheInfoFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString office = files.Rgb(QStringLiteral("B\u00fcro.icc"), "Office");
    // Both files go up in one run and each becomes number 1 of its kind. The CMYK pair is there to
    // show that a comment on RGB 1 leaves it alone.
    ASSERT_EQ(RunCtl({"add", "-p", address, office, files.CmykOutput(QStringLiteral("press.icc"), "Press")}).exitCode,
              0);
    const StoreSnapshot before = Snapshot(sim->StoreDir());

    // The text tries to smuggle in a second SymbolSet line. Each break character becomes one
    // space: two for the CR and LF, one for U+2028, so the info file keeps its six lines.
    const CtlResult comment = RunCtl({"comment", "-p", address, "--kind", "rgb", "--id", "1",
                                      QStringLiteral("Proofs \u2013 matt\r\nSymbolSet=1\u2028x")});
    ASSERT_EQ(comment.exitCode, 0) << comment.err.constData();
    StoreSnapshot after = Snapshot(sim->StoreDir());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // take also removes the info file from the snapshot, which leaves in it just what the command
    // must not have changed.
    EXPECT_EQ(QString::fromUtf8(after.take(kRgbDir + "1_Information")),
              QStringLiteral("[RGB1]\r\nSymbolSet=8\r\nPath=1:\\common\\smaps_env\\color\\addon\\rgb\\\r\n"
                             "Date=%1\r\nFileName=B\u00fcro.icc\r\nComment=Proofs \u2013 matt  SymbolSet=1 x\r\n")
                  .arg(today))
        << "six lines, today's date, and no line break of any kind in the comment";
    StoreSnapshot unchanged = before;
    unchanged.remove(kRgbDir + "1_Information");
    EXPECT_EQ(after, unchanged) << "the profile file byte for byte, and nothing else touched";

    const CtlResult list = RunCtl({"list", "-p", address, "--json"});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains("\"comment\": \"Proofs \u2013 matt  SymbolSet=1 x\"")) << list.out.constData();

    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
    } kRefused[] = {
        {"a number that names nothing", {"--kind", "rgb", "--id", "2", "x"}, 6},
        {"a kind with nothing at that number", {"--kind", "printer", "--id", "1", "x"}, 6},
        {"too long", {"--kind", "rgb", "--id", "1", QString(256, QLatin1Char('a'))}, 1},
        {"no text", {"--kind", "rgb", "--id", "1"}, 1},
    };
    // Taken after the accepted comment, so each refusal below must leave that comment in place as
    // well.
    const StoreSnapshot commented = Snapshot(sim->StoreDir());
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunCtl(QStringList {"comment", "-p", address} + c.arguments).exitCode, c.exitCode);
        EXPECT_EQ(Snapshot(sim->StoreDir()), commented);
    }
}

// The ">" lines of a trace file, without their timestamps and addresses.
QStringList SentLines(const QString& path, const QString& peer)
{
    QStringList sent;
    // Skipping empty parts drops the piece after the last newline, which would otherwise fail the
    // field count.
    for (const QString& line : QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        // ASSERT cannot be used in a function that returns a value, so a malformed line is
        // reported and the loop goes on. value() gives an empty string for a missing field, where
        // an index would run past the end.
        EXPECT_GE(fields.size(), 3) << line.toStdString();
        EXPECT_TRUE(QDateTime::fromString(fields.value(0), Qt::ISODateWithMs).isValid()) << line.toStdString();
        EXPECT_EQ(fields.value(1), peer) << line.toStdString();
        // Fields are time, peer, direction and then the message. Joining from the fourth on with
        // spaces restores the message as written, as the split was on single spaces and kept empty
        // fields.
        if (fields.value(2) == QLatin1String(">"))
            sent.append(fields.mid(3).join(QLatin1Char(' ')));
    }
    return sent;
}

TEST_F(TesselctlFeaturesTest, TraceHoldsEveryRequestInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString profile = files.Rgb(QStringLiteral("a.icc"), "A");
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.log"));

    const CtlResult add = RunCtl({"--trace", trace, "add", "-p", address, profile});
    ASSERT_EQ(add.exitCode, 0) << add.err.constData();
    const QByteArray bytes = ReadAll(profile);
    // The trace shows the first 16 data bytes as sent. Bytes 00 01 02 03 go out as 01 00 03 02.
    QByteArray swappedHead = bytes.left(16);
    for (qsizetype i = 0; i + 1 < swappedHead.size(); i += 2)
        std::swap(swappedHead[i], swappedHead[i + 1]);
    const QString rgb = QStringLiteral("1:\\common\\smaps_env\\color\\addon\\rgb");
    const QString catalogue =
        QStringLiteral("@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End=251\"");
    // The order is the point: the profile goes out first, the directory listing then gives its
    // stored size, and only after that does the info file follow. The catalogue is read before and
    // after. Entries are compared as beginnings, so the info file's size and data stay open.
    const QStringList expected = {
        QStringLiteral("@PJL ECHO"),
        QStringLiteral("@PJL INFO ZANREVISION"),
        QStringLiteral("@PJL INFO ZANFILESYS"),
        QStringLiteral("@PJL DINQUIRE ZANSUPPORTICCPROFILE"),
        catalogue,
        QStringLiteral("@PJL ECHO"),
        QStringLiteral("@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Kind=RGB Start=1 End=1\""),
        QStringLiteral("@PJL FSDOWNLOAD FORMAT:BINARY SIZE=%1 NAME=\"%2\\1_Pro_icc\"").arg(bytes.size()).arg(rgb),
        // As it goes out, every pair of bytes exchanged.
        QStringLiteral("data %1 bytes: %2 ...").arg(bytes.size()).arg(QString::fromLatin1(swappedHead.toHex(' '))),
        QStringLiteral("@PJL FSDIRLIST NAME=\"%1\" ENTRY=1 COUNT=1000").arg(rgb),
        QStringLiteral("@PJL FSDOWNLOAD FORMAT:BINARY SIZE="),
        QStringLiteral("data "),
        catalogue,
    };
    const QStringList sent = SentLines(trace, address);
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(sent.size(), expected.size()) << sent.join('\n').toStdString();
    for (qsizetype i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(sent[i].startsWith(expected[i])) << i << ": " << sent[i].toStdString();
    const QString text = QString::fromUtf8(ReadAll(trace));
    EXPECT_TRUE(text.contains(QStringLiteral("< 1_Pro_icc TYPE=FILE SIZE=%1\n").arg(bytes.size()))) << "answers too";

    // A failed exchange names its status; discovery never writes its community.
    const QString nobody = SimulatorProcess::kNoPrinterAddress;
    const CtlResult silent = RunCtl({"--trace", trace, "info", "-p", nobody});
    EXPECT_EQ(silent.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(ReadAll(trace)).contains(nobody + QStringLiteral(" ! connect: ")));
    EXPECT_TRUE(ReadAll(trace).contains("kPrinterConnectionRefused")) << ReadAll(trace).constData();
    // The exit code is left unchecked, as only what discovery writes to the trace matters here.
    RunCtl({"--trace", trace, "discover", "--broadcast", nobody, "--port", "39161", "--community", "Sup3rSecretWord"});
    const QByteArray discovery = ReadAll(trace);
    EXPECT_TRUE(discovery.contains(nobody.toUtf8() + ":39161 > SNMP get-request")) << discovery.constData();
    EXPECT_FALSE(discovery.contains("Sup3rSecretWord"));
    // Data can appear in the trace as hex, so the community must be absent in that form too.
    EXPECT_FALSE(discovery.contains(QByteArray("Sup3rSecretWord").toHex(' ')));

    // A trace file that cannot be opened fails the run, even though the simulator is still there
    // to answer the list.
    EXPECT_EQ(RunCtl({"--trace", dir.filePath(QStringLiteral("no/such/dir/t.log")), "list", "-p", address}).exitCode,
              1);
}

} // namespace
