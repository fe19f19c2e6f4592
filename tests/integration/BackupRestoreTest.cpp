// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl backup, restore and clone against simulators on loopback: the
// backup holds the uploaded files byte for byte, a restore reproduces the
// printer, and nothing half-done is ever left under a final name.

#include "IntegrationSupport.h"

#include "base/Bundle.h"
#include "base/Sha256.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/workflow/PrinterBackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the backup, restore and clone commands of tesselctl against simulated printers and
// compares the files, listings, messages and exit codes that result. A test usually starts a
// simulator, stores profiles with tesselctl add, backs them up to a temporary folder and then
// restores, damages or repeats that backup. Several tests end one simulator and start another on
// the same store folder, which changes how the printer behaves while its profiles stay. Two tests
// call ReadBackup directly, and one of them also RestoreProfiles, to look at the problem and
// status values themselves.
const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");

// One profile of each kind, stored through tesselctl add.
struct Uploaded {
    const char* kind;
    QString file;
};

// Stores the profiles in the order rgb, printer, cmyk, link and returns them in that order, which
// the backup's output and manifest are expected to follow as well. A failed add is recorded, but
// the function goes on, because it returns a value and cannot use ASSERT.
std::vector<Uploaded> UploadAllKinds(const QString& address, ProfileFiles& files)
{
    // press.icc and coated.icc are built the same way; the --kind option is what stores the first
    // as a printer profile. The options also cover three ways to a comment: given, given as empty,
    // and left out, where the profile's own description is expected to take its place.
    const std::vector<std::pair<Uploaded, QStringList>> uploads = {
        {{"rgb", files.Rgb(QStringLiteral("B\u00fcro sRGB.icc"), "Office proofs")}, {"--comment", "Office proofs"}},
        {{"printer", files.CmykOutput(QStringLiteral("press.icc"), "Press")}, {"--kind", "printer"}},
        {{"cmyk", files.CmykOutput(QStringLiteral("coated.icc"), "Coated")}, {"--comment", ""}},
        {{"link",
          files.Write(
              QStringLiteral("link.icc"),
              IccBuilder().DeviceClass("link").ColorSpace("CMYK").Tag("desc", DescElement("Press link")).Build())},
         {}},
    };
    std::vector<Uploaded> done;
    for (const auto& [upload, options] : uploads) {
        const CtlResult add = RunCtl(QStringList {"add", "-p", address, upload.file} + options);
        EXPECT_EQ(add.exitCode, 0) << add.err.constData();
        done.push_back(upload);
    }
    return done;
}

// A manifest that is absent or not JSON gives an empty object, so the callers' comparisons fail
// instead of crashing.
QJsonObject Manifest(const QString& dir)
{
    return QJsonDocument::fromJson(ReadAll(dir + QStringLiteral("/manifest.json"))).object();
}

QJsonArray ListJson(const QString& address)
{
    const CtlResult list = RunCtl({"list", "-p", address, "--json"});
    // A listing that failed could also look like an empty array, and some tests take an empty
    // array as proof that nothing was uploaded. Hence the check of the exit code.
    EXPECT_EQ(list.exitCode, 0) << list.err.constData();
    return JsonOf(list).value("profiles").toArray();
}

TEST(BackupRestoreTest, BackupHoldsEveryKindByteForByte)
{
    const QString address = QStringLiteral("127.0.16.10");
    SimulatorProcess sim(address);
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    const std::vector<Uploaded> uploaded = UploadAllKinds(address, files);
    QTemporaryDir backupParent;
    const QString dir = backupParent.filePath(QStringLiteral("backup")); // made by the backup

    const CtlResult backup = RunCtl({"backup", "-p", address, dir});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.constData();
    // Numbers are given per kind, so each of the four is number 1, and the file name joins kind
    // and number.
    EXPECT_EQ(backup.out, "rgb\t1\trgb-1.icc\nprinter\t1\tprinter-1.icc\ncmyk\t1\tcmyk-1.icc\nlink\t1\tlink-1.icc\n");

    const QJsonObject manifest = Manifest(dir);
    EXPECT_EQ(manifest.value("printer").toString(), QStringLiteral("Zan Color Simulator via TCP/IP (127.0.16.10)"));
    const QJsonArray profiles = manifest.value("profiles").toArray();
    ASSERT_EQ(profiles.size(), 4);
    // "Press" and "Press link" were not passed to add; they are the descriptions inside the two
    // profiles. The empty comment was asked for and must stay empty.
    const QStringList comments = {"Office proofs", "Press", "", "Press link"};
    const QStringList fileNames = {QStringLiteral("B\u00fcro sRGB.icc"), "press.icc", "coated.icc", "link.icc"};
    QStringList expectedFiles = {QStringLiteral("manifest.json")};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(uploaded[i].kind);
        const QJsonObject entry = profiles[i].toObject();
        const QByteArray local = ReadAll(uploaded[i].file);
        const QString file = QStringLiteral("%1-1.icc").arg(QLatin1String(uploaded[i].kind));
        // keys() is sorted, so this compares the full set of fields: one too many fails as well as
        // one missing.
        EXPECT_EQ(entry.keys(), (QStringList {"comment", "file", "fileName", "id", "kind", "sha256", "size"}));
        EXPECT_EQ(entry.value("kind").toString(), QLatin1String(uploaded[i].kind));
        EXPECT_EQ(entry.value("id").toInt(), 1);
        EXPECT_EQ(entry.value("fileName").toString(), fileNames[i]);
        EXPECT_EQ(entry.value("comment").toString(), comments[i]);
        EXPECT_EQ(entry.value("size").toInteger(), local.size());
        // Size and checksum are worked out from the file that was uploaded, not from the one in
        // the backup, so an error made while reading back cannot confirm itself.
        EXPECT_EQ(entry.value("sha256").toString().toLatin1(), Sha256::HexOf(local));
        EXPECT_EQ(entry.value("file").toString(), file);
        EXPECT_EQ(ReadAll(dir + QLatin1Char('/') + file), local) << "what was uploaded, byte for byte";
        expectedFiles.append(file);
    }
    // Both lists are sorted, because the order of the files does not matter here, just that the
    // manifest and the four profiles are all there is.
    QStringList present = Snapshot(dir).keys();
    present.sort();
    expectedFiles.sort();
    EXPECT_EQ(present, expectedFiles) << "nothing else, no temporary file left behind";
}

// Two ways lead from the same source: one printer is filled from a backup folder, the other
// straight from the source by clone. Both must end up equal to it.
TEST(BackupRestoreTest, RestoreAndCloneReproduceThePrinter)
{
    const QString source = QStringLiteral("127.0.16.20");
    const QString restored = QStringLiteral("127.0.16.21");
    const QString cloned = QStringLiteral("127.0.16.22");
    SimulatorProcess sourceSim(source);
    SimulatorProcess restoredSim(restored);
    SimulatorProcess clonedSim(cloned);
    ASSERT_EQ(sourceSim.Start(), QString());
    ASSERT_EQ(restoredSim.Start(), QString());
    ASSERT_EQ(clonedSim.Start(), QString());
    ProfileFiles files;
    UploadAllKinds(source, files);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", source, dir.path()}).exitCode, 0);

    const CtlResult restore = RunCtl({"restore", "-p", restored, dir.path()});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.constData();
    EXPECT_EQ(restore.out, "rgb\t1\trestored\nprinter\t1\trestored\ncmyk\t1\trestored\nlink\t1\trestored\n");
    const CtlResult clone = RunCtl({"clone", "-p", source, "--to", cloned});
    ASSERT_EQ(clone.exitCode, 0) << clone.err.constData();

    // The source's list is the yardstick. Its size is checked first, because three empty lists
    // would be equal too.
    const QJsonArray catalogue = ListJson(source);
    EXPECT_EQ(catalogue.size(), 4);
    EXPECT_EQ(ListJson(restored), catalogue);
    EXPECT_EQ(ListJson(cloned), catalogue);
    // Profiles and info files alike: kind, number, date, file name, comment.
    EXPECT_EQ(Snapshot(restoredSim.StoreDir()), Snapshot(sourceSim.StoreDir()));
    EXPECT_EQ(Snapshot(clonedSim.StoreDir()), Snapshot(sourceSim.StoreDir()));
}

// Source and target both have an rgb profile number 1, with different content, while cmyk number 1
// exists on the source alone. One restore therefore shows both outcomes.
TEST(BackupRestoreTest, UsedNumberIsSkippedUnlessReplaced)
{
    const QString source = QStringLiteral("127.0.16.30");
    const QString target = QStringLiteral("127.0.16.31");
    SimulatorProcess sourceSim(source);
    SimulatorProcess targetSim(target);
    ASSERT_EQ(sourceSim.Start(), QString());
    ASSERT_EQ(targetSim.Start(), QString());
    ProfileFiles files;
    const QString office = files.Rgb("office.icc", "Office");
    const QString press = files.CmykOutput("press.icc", "Press");
    const QString other = files.Rgb("other.icc", "Other", 0x02200000);
    ASSERT_EQ(RunCtl({"add", "-p", source, office}).exitCode, 0);
    ASSERT_EQ(RunCtl({"add", "-p", source, press}).exitCode, 0);
    ASSERT_EQ(RunCtl({"add", "-p", target, other}).exitCode, 0);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", source, dir.path()}).exitCode, 0);

    const CtlResult skip = RunCtl({"restore", "-p", target, dir.path()});
    // One skipped profile decides the exit code, although the other one was restored.
    EXPECT_EQ(skip.exitCode, 4) << "a skipped profile is a number already used";
    EXPECT_EQ(skip.out, "rgb\t1\tskipped\ncmyk\t1\trestored\n");
    EXPECT_TRUE(skip.err.contains("rgb 1 skipped")) << skip.err.constData();
    EXPECT_EQ(ReadAll(targetSim.KindDir("rgb") + "/1_Pro_icc"), ReadAll(other)) << "the stored profile is kept";
    EXPECT_EQ(ReadAll(targetSim.KindDir("cmyk") + "/1_Pro_icc"), ReadAll(press));

    // The cmyk profile now counts as replaced too: the restore before this one put it there.
    const CtlResult replace = RunCtl({"restore", "-p", target, dir.path(), "--replace"});
    EXPECT_EQ(replace.exitCode, 0) << replace.err.constData();
    EXPECT_EQ(replace.out, "rgb\t1\treplaced\ncmyk\t1\treplaced\n");
    EXPECT_EQ(ReadAll(targetSim.KindDir("rgb") + "/1_Pro_icc"), ReadAll(office));
    EXPECT_EQ(ListJson(target), ListJson(source));
}

// A printer that stops answering part-way: the worst that happened is the
// printer (2), not a number in use, and every entry of the manifest is
// listed, tried or not.
TEST(BackupRestoreTest, ARestoreOntoAPrinterThatStopsListsEveryEntry)
{
    SimulatorProcess sourceSim(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(sourceSim.Start(), QString());
    const QString source = sourceSim.Address();
    ProfileFiles files;
    UploadAllKinds(source, files);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", source, dir.path()}).exitCode, 0);

    // Slow enough answers that the second profile's arrival can be seen
    // before its turn ends; a used number too, so that a lesser status is there.
    SimulatorProcess targetSim(SimulatorProcess::kAutoAddress, {"--slow-bytes", "1"});
    ASSERT_EQ(targetSim.Start(), QString());
    ASSERT_EQ(RunCtl({"add", "-p", targetSim.Address(), files.Rgb("other.icc", "Other")}).exitCode, 0);
    // Runs alongside the test, which has to stop the printer in the middle of the restore; Finish
    // below waits for it and collects the output.
    CtlRun restore({"restore", "-p", targetSim.Address(), dir.path(), "--json"});
    // The printer goes once the second profile's info file is in: the
    // catalogue read that would confirm it finds no printer.
    const QString second = targetSim.KindDir("printer") + "/1_Information";
    QElapsedTimer waited;
    waited.start();
    // Looks every millisecond, for 20 seconds at most. The time limit can end the loop as well, so
    // the file is checked again before the printer is stopped.
    while (!QFileInfo::exists(second) && waited.elapsed() < 20000)
        QThread::msleep(1);
    ASSERT_TRUE(QFileInfo::exists(second));
    targetSim.Stop();
    const CtlResult result = restore.Finish(30000);

    // The skipped rgb profile alone would give 4, as in UsedNumberIsSkippedUnlessReplaced; the
    // lost printer outranks it.
    EXPECT_EQ(result.exitCode, 2) << result.err.constData();
    const QJsonObject document = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(document.value("code").toString(), "list-unavailable");
    const QJsonArray entries = document.value("results").toArray();
    ASSERT_EQ(entries.size(), 4) << result.out.constData();
    // rgb 1 was taken by other.icc. The printer profile had arrived, but the list that would prove
    // it could not be read. The last two were not begun, which makes the "2 of 4" in the message
    // below.
    const char* expected[][2] = {
        {"rgb", "skipped"}, {"printer", "not-confirmed"}, {"cmyk", "not-tried"}, {"link", "not-tried"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].toObject().value("kind").toString(), expected[i][0]);
        EXPECT_EQ(entries[i].toObject().value("result").toString(), expected[i][1]);
    }
    EXPECT_TRUE(result.err.contains("printer 1 was stored whole, but the printer's list could not be read"))
        << result.err.constData();
    EXPECT_TRUE(result.err.contains("2 of 4 profiles not tried")) << result.err.constData();
}

// Calls RestoreProfiles with a list reader that fails every time, while the printer itself keeps
// working. This separates a profile that was stored but could not be confirmed from one that was
// not stored.
TEST(BackupRestoreTest, AStoredProfileWhoseListCannotBeReadIsNotConfirmed)
{
    SimulatorProcess sim(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    UploadAllKinds(sim.Address(), files);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", sim.Address(), dir.path()}).exitCode, 0);
    QTemporaryDir emptyStore;
    SimulatorProcess target(SimulatorProcess::kAutoAddress, {}, emptyStore.path());
    ASSERT_EQ(target.Start(), QString());

    std::vector<BackupEntry> entries;
    // A result that converts to false means that ReadBackup found no problem; entries is then
    // filled.
    ASSERT_FALSE(ReadBackup(dir.path(), entries));
    PrinterConnectionTCP connection({target.Address().toUtf8()});
    ASSERT_EQ(connection.Connect(), kPrinterOK);
    ASSERT_TRUE(connection.PrinterSupportICCProfiles().yes());
    connection.Disconnect();
    // A null list stands for a catalogue that could not be read.
    const auto unreadable = [](PrinterConnection&) { return std::shared_ptr<ProfileList>(); };
    const std::vector<RestoreResult> results = RestoreProfiles(connection, entries, false, {}, unreadable);

    ASSERT_EQ(results.size(), 4u);
    // The bytes did arrive, as the next line shows, yet the status must not claim a success nobody
    // could check. The restore then stops, and the other three entries stay untried.
    EXPECT_EQ(results[0].status, RestoreResult::kNotConfirmed);
    EXPECT_EQ(ReadAll(target.KindDir("rgb") + "/1_Pro_icc"), ReadAll(sim.KindDir("rgb") + "/1_Pro_icc"));
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i].status, RestoreResult::kNotTried) << i;
}

TEST(BackupRestoreTest, ABackupThatDoesNotMatchItsManifestIsNotRestored)
{
    const QString source = QStringLiteral("127.0.16.40");
    SimulatorProcess sim(source);
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    ASSERT_EQ(RunCtl({"add", "-p", source, files.Rgb("office.icc", "Office")}).exitCode, 0);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", source, dir.path()}).exitCode, 0);
    // The sound bytes are kept in memory; every case starts from them and spoils one thing.
    const QByteArray manifest = ReadAll(dir.filePath("manifest.json"));
    const QByteArray profile = ReadAll(dir.filePath("rgb-1.icc"));
    // Empties the printer, so that any profile listed after a case must have come from the refused
    // restore.
    ASSERT_EQ(RunCtl({"delete", "-p", source, "--kind", "rgb", "--id", "1"}).exitCode, 0);
    QTemporaryDir outside;
    const QString outsideFile = files.Rgb("outside.icc", "Outside");

    // The replacements work on copies. If the text to replace were not in the manifest, the copy
    // would stay sound, the restore would succeed and the case would fail, so a change in the
    // manifest's format does not go unnoticed. The changed byte leaves the size as it was, which
    // leaves the checksum to find it; the size of 4000000000 must end in the same message.
    const struct {
        const char* name;
        QByteArray manifest;
        QByteArray profile;
        const char* message;
    } cases[] = {
        {"a changed byte", manifest, QByteArray(profile).replace(100, 1, "\x7f"), "checksum"},
        {"a file outside the folder",
         QByteArray(manifest).replace("\"rgb-1.icc\"",
                                      QStringLiteral("\"../%1\"").arg(QFileInfo(outsideFile).fileName()).toUtf8()),
         profile, "not a file inside the backup folder"},
        {"an absolute path", QByteArray(manifest).replace("\"rgb-1.icc\"", "\"" + outsideFile.toUtf8() + "\""), profile,
         "not a file inside the backup folder"},
        {"a size far beyond the file",
         QByteArray(manifest).replace(QStringLiteral("\"size\": %1").arg(profile.size()).toUtf8(),
                                      "\"size\": 4000000000"),
         profile, "checksum"},
        {"not a manifest", "[]", profile, "not a backup manifest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outside file sits beside the folder, as ../outside.icc would find it.
        QTemporaryDir parent;
        const QString folder = parent.filePath("backup");
        QDir().mkpath(folder);
        QFile::copy(outsideFile, parent.filePath(QFileInfo(outsideFile).fileName()));
        for (const auto& [name, bytes] :
             {std::pair {"manifest.json", c.manifest}, std::pair {"rgb-1.icc", c.profile}}) {
            // The file is closed at the end of each pass, so both are fully written before
            // tesselctl reads them.
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const CtlResult restore = RunCtl({"restore", "-p", source, folder});
        EXPECT_EQ(restore.exitCode, 1);
        EXPECT_TRUE(restore.err.contains(c.message)) << restore.err.constData();
        // Checked in every case, since a profile that slipped through in one would spoil the ones
        // after it.
        EXPECT_EQ(ListJson(source), QJsonArray()) << "nothing was uploaded";
    }
}

// The files are checked a few at once, but the fault reported is still
// the first in the manifest's order, whether in a file or in an entry.
TEST(BackupRestoreTest, TheFirstFaultInTheManifestsOrderIsReported)
{
    SimulatorProcess sim(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    for (const char* description : {"One", "Two"})
        ASSERT_EQ(RunCtl({"add", "-p", sim.Address(), files.Rgb(QString(description) + ".icc", description)}).exitCode,
                  0);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", sim.Address(), dir.path()}).exitCode, 0);
    const QJsonObject manifest = Manifest(dir.path());
    // All cases rewrite the same folder, so the sound bytes are read before the first one damages
    // it.
    const QByteArray first = ReadAll(dir.filePath("rgb-1.icc"));
    const QByteArray second = ReadAll(dir.filePath("rgb-2.icc"));

    // Three cases hold two faults and one holds a single fault. In the first, the file of entry 1
    // is changed and entry 2 has a bad id: entry 1 must be reported, even though a bad id could be
    // found without opening a file. In the second it is the other way round, and the bad entry 1
    // comes before the missing file of entry 2.
    const struct {
        const char* name;
        int malformed; // the entry whose id is spoilt, 0 for none
        bool firstChanged;
        bool secondMissing;
        BackupProblem::Kind what;
        // Counts from 1, as malformed does: 2 is the second profile in the manifest.
        int entry;
    } cases[] = {
        {"a changed file before a malformed entry", 2, true, false, BackupProblem::kFileChanged, 1},
        {"a malformed entry before a missing file", 1, false, true, BackupProblem::kMalformedEntry, 1},
        // A file that is not there is not one inside the folder.
        {"a missing file after a sound one", 0, false, true, BackupProblem::kFileOutside, 2},
        {"a changed file before a missing one", 0, true, true, BackupProblem::kFileChanged, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray profiles = manifest.value("profiles").toArray();
        if (c.malformed) {
            QJsonObject entry = profiles[c.malformed - 1].toObject();
            // Text where a number belongs.
            entry.insert("id", "x");
            // The entry was taken out as a copy, so it has to be put back for the change to count.
            profiles[c.malformed - 1] = entry;
        }
        QJsonObject edited = manifest;
        edited.insert("profiles", profiles);
        QFile out(dir.filePath("manifest.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(edited).toJson());
        // Closing writes out what is still buffered; ReadBackup opens the file by its name further
        // down.
        out.close();
        QByteArray one = first;
        // Flipping the lowest bit of the last byte changes the content and keeps the size.
        if (c.firstChanged)
            one.back() = char(one.back() ^ 1);
        // True when the file could be opened and took all the bytes; it is closed on return.
        const auto put = [&](const char* name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        ASSERT_TRUE(put("rgb-1.icc", one));
        // A case before this one may have left the file, so it is removed first and written again
        // where the case wants it.
        QFile::remove(dir.filePath("rgb-2.icc"));
        if (!c.secondMissing) {
            ASSERT_TRUE(put("rgb-2.icc", second));
        }
        std::vector<BackupEntry> entries;
        const BackupProblem problem = ReadBackup(dir.path(), entries);
        EXPECT_EQ(problem.what, c.what);
        EXPECT_EQ(problem.entry, c.entry);
        // On a fault no entry is handed out, not even the sound first one in the case of the
        // missing second file.
        EXPECT_TRUE(entries.empty());
    }
}

// Opening a pipe for reading waits for a writer for ever: a pipe where a
// listed file or the manifest belongs is refused before it is opened.
TEST(BackupRestoreTest, APipeInTheBackupIsRefusedAtOnce)
{
    const QString address = QStringLiteral("127.0.16.45");
    SimulatorProcess sim(address);
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    ASSERT_EQ(RunCtl({"add", "-p", address, files.Rgb("office.icc", "Office")}).exitCode, 0);
    QTemporaryDir backup;
    ASSERT_EQ(RunCtl({"backup", "-p", address, backup.path()}).exitCode, 0);
    // With the printer empty, the listing at the end of each pass shows whether the refused
    // restore sent anything.
    ASSERT_EQ(RunCtl({"delete", "-p", address, "--kind", "rgb", "--id", "1"}).exitCode, 0);

    for (const char* name : {"rgb-1.icc", "manifest.json"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        for (const char* copied : {"rgb-1.icc", "manifest.json"})
            ASSERT_TRUE(QFile::copy(backup.filePath(copied), dir.filePath(copied)));
        // mkfifo takes the encoded bytes of the path. The regular file has to go first, because
        // mkfifo does not replace an existing one.
        const QByteArray pipe = QFile::encodeName(dir.filePath(name));
        ASSERT_TRUE(QFile::remove(QFile::decodeName(pipe)));
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

        QElapsedTimer timer;
        timer.start();
        // Nobody writes to the pipe, so a restore that opened it would hang. The limit of 10
        // seconds ends such a run, and the 5 seconds below turn it into a failure.
        const CtlResult restore = RunCtl({"restore", "-p", address, dir.path()}, 10000);
        EXPECT_LT(timer.elapsed(), 5000) << "refused at once";
        EXPECT_EQ(restore.exitCode, 1);
        EXPECT_TRUE(restore.err.contains(QStringLiteral("%1\": not a regular file").arg(name).toUtf8()))
            << restore.err.constData();
        EXPECT_EQ(ListJson(address), QJsonArray()) << "nothing was uploaded";
    }
}

// The first simulator stores the profile, the second, on the same folder and address, refuses to
// hand it back. The store folder is declared outside the block so that it outlives the first one.
TEST(BackupRestoreTest, RefusedReadGivesAClearErrorAndNoFile)
{
    const QString address = QStringLiteral("127.0.16.50");
    QTemporaryDir store;
    {
        SimulatorProcess sim(address, {}, store.path());
        ASSERT_EQ(sim.Start(), QString());
        ProfileFiles files;
        ASSERT_EQ(RunCtl({"add", "-p", address, files.Rgb("office.icc", "Office")}).exitCode, 0);
    }
    SimulatorProcess refusing(address, {"--refuse-fsupload"}, store.path());
    ASSERT_EQ(refusing.Start(), QString());
    QTemporaryDir dir;

    const CtlResult backup = RunCtl({"backup", "-p", address, dir.path()});
    // Code 5 stands for a profile that could not be read back, as in the clone test at the end.
    // Standard output stays empty because no profile was saved.
    EXPECT_EQ(backup.exitCode, 5);
    EXPECT_EQ(backup.out, "");
    // The whole text is compared. The first line names the profile, the path on the printer and
    // the printer's own answer; the second sums up, with the failed profiles out of all.
    EXPECT_EQ(backup.err,
              "tesselctl backup: rgb 1 (office.icc): the printer refused to read "
              "1:\\common\\smaps_env\\color\\addon\\rgb\\1_Pro_icc back (it said: FILEERROR=3)\n"
              "tesselctl backup: no backup written; 1 of 1 profiles could not be read back\n");
    EXPECT_TRUE(Snapshot(dir.path()).isEmpty()) << "no file at all, not even a temporary one";
}

// The folder's files that do not start with a dot (a temporary file the
// system could not make nameless would).
StoreSnapshot VisibleFiles(const QString& dir)
{
    StoreSnapshot files = Snapshot(dir);
    // erase returns the entry after the one it removed, so the loop must step on by itself only
    // when it keeps an entry.
    for (auto it = files.begin(); it != files.end();)
        it = it.key().startsWith(QLatin1Char('.')) ? files.erase(it) : std::next(it);
    return files;
}

// Interrupts a backup in two ways, by a printer that drops the link and by killing tesselctl, each
// time over an earlier backup in the same folder. Both need one profile that is through quickly
// and one that is still on its way.
TEST(BackupRestoreTest, InterruptedBackupLeavesNoHalfFile)
{
    const QString address = QStringLiteral("127.0.16.60");
    QTemporaryDir store;
    ProfileFiles files;
    {
        SimulatorProcess sim(address, {}, store.path());
        ASSERT_EQ(sim.Start(), QString());
        // A small profile, then one that takes a while at a slow printer's pace.
        for (const auto& [name, length] : {std::pair {"small.icc", 400}, std::pair {"large.icc", 4000}}) {
            // The length of the description sets the size of the profile: a little over 400 bytes
            // for the first, a little over 4000 for the second.
            const QString file = files.Write(name,
                                             IccBuilder()
                                                 .DeviceClass("mntr")
                                                 .ColorSpace("RGB ")
                                                 .Tag("desc", DescElement(QByteArray(length, 'd')))
                                                 .Build());
            ASSERT_EQ(RunCtl({"add", "-p", address, file}).exitCode, 0);
        }
    }
    // A backup from earlier, which an interrupted one must leave as it was;
    // marked, so that a file renamed into place would show.
    QTemporaryDir dir;
    {
        // An ordinary printer on the same store makes the earlier backup. It ends with the block,
        // which frees the address for the next simulator.
        SimulatorProcess sim(address, {}, store.path());
        ASSERT_EQ(sim.Start(), QString());
        ASSERT_EQ(RunCtl({"backup", "-p", address, dir.path()}).exitCode, 0);
    }
    {
        QFile marked(dir.filePath("rgb-1.icc"));
        ASSERT_TRUE(marked.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marked.write("earlier");
    }
    // With rgb-2.icc gone, a large profile moved to its final name would show up as a new file, as
    // a small one would show by replacing the word "earlier".
    QFile::remove(dir.filePath("rgb-2.icc"));
    const StoreSnapshot earlier = Snapshot(dir.path());

    {
        SCOPED_TRACE("the printer drops the link in the middle of the large profile");
        // The answers before the large profile's data come to well under
        // 3000 bytes on the link that carries the reads, the data to 4000.
        SimulatorProcess dropping(address, {"--close-after", "3000"}, store.path());
        ASSERT_EQ(dropping.Start(), QString());
        const CtlResult backup = RunCtl({"backup", "-p", address, dir.path()});
        // Code 2 stands for a printer that could not be reached or was lost.
        EXPECT_EQ(backup.exitCode, 2);
        EXPECT_TRUE(backup.err.contains("rgb 2 (large.icc): reading 1:\\common\\smaps_env\\color\\addon\\rgb\\"
                                        "2_Pro_icc back failed: kPrinterClosedByPeer"))
            << backup.err.constData();
        EXPECT_TRUE(backup.err.contains("no backup written")) << backup.err.constData();
        EXPECT_EQ(Snapshot(dir.path()), earlier) << "the folder as it was, no temporary file left";
    }
    {
        SCOPED_TRACE("the user kills the backup while the large profile is read");
        SimulatorProcess slow(address, {"--slow-bytes", "1"}, store.path());
        ASSERT_EQ(slow.Start(), QString());

        // Started directly and not with RunCtl, because the process has to be killed while it
        // runs.
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        run.setProcessEnvironment(environment);
        run.start(ExecutableDir() + QStringLiteral("/tesselctl"), {"backup", "-p", address, dir.path()});
        ASSERT_TRUE(run.waitForStarted(10000));
        // Killed once the small profile stands in the new backup's hidden
        // folder: the large one, a byte a millisecond, is then on its way.
        const QFileInfo folder(dir.path());
        // For a folder named abc this looks for ".abc.new-*" beside it. The leading dot makes such
        // a folder hidden, so the listing has to ask for hidden entries.
        const QString stagePattern = QStringLiteral(".") + folder.fileName() + QStringLiteral(".new-*");
        auto smallOneWritten = [&] {
            const QStringList stages = QDir(folder.absolutePath()).entryList({stagePattern}, QDir::Dirs | QDir::Hidden);
            for (const QString& stage : stages) {
                if (QFileInfo::exists(folder.absolutePath() + QLatin1Char('/') + stage + QStringLiteral("/rgb-1.icc")))
                    return true;
            }
            return false;
        };
        QElapsedTimer waited;
        waited.start();
        // Ends when the small profile is there, when the backup has ended by itself or after 30
        // seconds. The short wait inside is also what lets QProcess notice an exit; without it the
        // state would not change in this loop.
        while (!smallOneWritten() && run.state() != QProcess::NotRunning && waited.elapsed() < 30000)
            run.waitForFinished(5);
        // Without this check a backup that was already over would pass for an interrupted one.
        EXPECT_EQ(run.state(), QProcess::Running) << "the backup ended before it could be interrupted";
        // A killed process cannot tidy up after itself. That is why the comparison below leaves
        // out names with a leading dot, where the test of the dropped link compares everything.
        run.kill();
        ASSERT_TRUE(run.waitForFinished(5000));
        EXPECT_EQ(VisibleFiles(dir.path()), earlier) << "nothing new under a final name";
    }
}

// The earlier backup is whole and restores onto an empty printer as it was.
void ExpectRestorable(const QString& folder, const QString& expectedOut)
{
    // The printer is new and empty for each call, so no profile can be skipped because its number
    // is taken. A failed ASSERT leaves just this function; the test that called it goes on.
    SimulatorProcess empty(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(empty.Start(), QString());
    const CtlResult restore = RunCtl({"restore", "-p", empty.Address(), folder});
    EXPECT_EQ(restore.exitCode, 0) << restore.err.constData();
    EXPECT_EQ(restore.out, expectedOut);
}

// A new backup is built beside the folder and swapped in whole: what stops
// it part-way leaves the earlier backup as it was, and the error names the
// real cause. The user's own files in the folder stay with it.
TEST(BackupRestoreTest, AFailedBackupLeavesTheEarlierOneRestorable)
{
    SimulatorProcess sim(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    ASSERT_EQ(RunCtl({"add", "-p", address, files.Rgb("office.icc", "Office")}).exitCode, 0);
    QTemporaryDir dir;
    ASSERT_EQ(RunCtl({"backup", "-p", address, dir.path()}).exitCode, 0);
    {
        QFile notes(dir.filePath("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("mine");
    }
    // A folder where the new backup's second file belongs.
    ASSERT_TRUE(QDir(dir.path()).mkpath("printer-1.icc/inside"));
    // Taken after the user's note and the obstacle are in place, as both must survive the failed
    // backup.
    const StoreSnapshot earlier = Snapshot(dir.path());
    // Gives the printer a second profile, whose file in the backup would be printer-1.icc, the
    // name the folder occupies.
    ASSERT_EQ(RunCtl({"add", "-p", address, files.CmykOutput("press.icc", "Press"), "--kind", "printer"}).exitCode, 0);

    const CtlResult blocked = RunCtl({"backup", "-p", address, dir.path()});
    // A fault on this computer gives 1, unlike the 2 and 5 for faults on the printer's side.
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains(
        QStringLiteral("cannot write \"%1\": File exists").arg(dir.filePath("printer-1.icc")).toUtf8()))
        << blocked.err.constData();
    EXPECT_EQ(Snapshot(dir.path()), earlier);
    EXPECT_TRUE(QFileInfo(dir.filePath("printer-1.icc/inside")).isDir());
    // Just the rgb line is expected: the earlier backup was made before the printer profile was
    // added.
    ExpectRestorable(dir.path(), "rgb\t1\trestored\n");
    // The pattern matches the hidden folder in which a new backup is built beside the final one.
    EXPECT_EQ(QDir(QFileInfo(dir.path()).absolutePath())
                  .entryList({"." + QFileInfo(dir.path()).fileName() + "*"}, QDir::AllEntries | QDir::Hidden),
              QStringList())
        << "nothing left beside the folder";

    // The same command succeeds once the obstacle is gone, so the failure left nothing behind that
    // blocks a later backup.
    ASSERT_TRUE(QDir(dir.filePath("printer-1.icc")).removeRecursively());
    const CtlResult done = RunCtl({"backup", "-p", address, dir.path()});
    EXPECT_EQ(done.exitCode, 0) << done.err.constData();
    EXPECT_EQ(ReadAll(dir.filePath("notes.txt")), "mine") << "the user's file moved with the new backup";
    ExpectRestorable(dir.path(), "rgb\t1\trestored\nprinter\t1\trestored\n");
}

// A backup into a folder that holds an earlier one takes over the earlier
// files that hold the bytes just read back, and only those: one changed
// since and one also linked from elsewhere are written afresh, and what
// is outside the folder never reaches the backup.
TEST(BackupRestoreTest, ARepeatedBackupTakesOverOnlyFilesThatHoldWhatWasRead)
{
    SimulatorProcess sim(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    // Kept in the order of upload, so that the profile with number id is found at id - 1.
    QStringList uploaded;
    // The same size each: only their bytes tell them apart.
    for (const char* description : {"Office A", "Office B", "Office C", "Office D"}) {
        uploaded << files.Rgb(QStringLiteral("%1.icc").arg(QLatin1String(description)), description);
        ASSERT_EQ(RunCtl({"add", "-p", address, uploaded.last()}).exitCode, 0);
    }
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_EQ(RunCtl({"backup", "-p", address, dir.path()}).exitCode, 0);
    const auto path = [&](int id) { return dir.filePath(QStringLiteral("rgb-%1.icc").arg(id)); };

    // rgb-1 changed in place, same size.
    QByteArray changed = ReadAll(path(1));
    // XOR with a value other than 0 is certain to change the byte, whatever it was.
    changed[changed.size() - 1] = char(changed.back() ^ 0x5a);
    {
        QFile file(path(1));
        // ReadWrite does not truncate: the same file is overwritten from its start, and its size
        // stays the same.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(changed), changed.size());
    }
    // rgb-2 also linked from outside the folder.
    const QString twin = elsewhere.filePath("twin.icc");
    // A hard link gives one file two names. If the backup took that file over, a later write
    // through the twin would change the backup as well.
    ASSERT_EQ(::link(QFile::encodeName(path(2)).constData(), QFile::encodeName(twin).constData()), 0);

    const CtlResult again = RunCtl({"backup", "-p", address, dir.path()});
    ASSERT_EQ(again.exitCode, 0) << again.err.constData();
    // All four must match, whether taken over or written afresh: 1 had changed, 2 was linked, 3
    // and 4 were untouched.
    for (int id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ReadAll(path(id)), ReadAll(uploaded[id - 1])) << "what the printer holds";
    }
    {
        // Writes through the outside name after the backup is done. This shows whether rgb-2.icc
        // is still the same file as the twin, which comparing the bytes above could not.
        QFile out(twin);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.write("changed");
    }
    EXPECT_EQ(ReadAll(path(2)), ReadAll(uploaded[1])) << "the twin changed, the backup did not";
    ExpectRestorable(dir.path(), "rgb\t1\trestored\nrgb\t2\trestored\nrgb\t3\trestored\nrgb\t4\trestored\n");
}

// A full disk, in a small file system of a mount namespace of the test's own.
TEST(BackupRestoreTest, AFullDiskLeavesTheEarlierBackupRestorable)
{
    QTemporaryDir mountPoint;
    QProcess probe;
    // Tries the same kind of mount as the test needs. It is made in a namespace of its own and
    // goes away with the shell. With sh -c the first argument after the command is $0, here the
    // mount point.
    probe.start("unshare", {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", mountPoint.path()});
    // Creating a mount namespace usually needs privileges, so a refusal skips the test instead of
    // failing it.
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace with a tmpfs here: " << probe.readAllStandardError().constData();

    SimulatorProcess sim(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    ASSERT_EQ(RunCtl({"add", "-p", address, files.Rgb("office.icc", "Office")}).exitCode, 0);
    // Far more than the file system holds.
    const QString large = files.Write(
        "large.icc",
        IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement(QByteArray(200000, 'd'))).Build());

    // Another profile after the one that cannot fit: the backup must stop
    // on the failed write while the next is still being read.
    const QString after = files.Rgb("after.icc", "After");

    // Within the namespace: an earlier backup, a larger printer, a backup
    // that cannot fit, then the earlier one restored onto an empty printer.
    SimulatorProcess empty(SimulatorProcess::kAutoAddress);
    // Both simulators run outside the mount namespace. The commands inside still reach them,
    // because unshare -m separates the mounts and leaves the network shared.
    ASSERT_EQ(empty.Start(), QString());
    const QString ctl = ExecutableDir() + "/tesselctl";
    // $0 is tesselctl, $1 the mount point, $2 the printer, $3 the large profile, $4 the empty
    // printer and $5 the profile after the large one. Exit codes 90 to 92 tell which preparation
    // failed. The two commands under test print their codes instead, because the script must go on
    // after the backup that fails. The large profile carries a description of 200000 bytes,
    // against the 65536 of the file system.
    const QString script =
        QStringLiteral("set -u; mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 90; b=\"$1/backup\"; "
                       "\"$0\" -p \"$2\" backup \"$b\" >/dev/null || exit 91; "
                       "\"$0\" -p \"$2\" add \"$3\" \"$5\" >/dev/null || exit 92; "
                       "\"$0\" -p \"$2\" backup \"$b\"; echo \"second=$?\"; "
                       "ls -A \"$1\"; \"$0\" -p \"$4\" restore \"$b\"; echo \"restore=$?\"");
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The system's error text is compared below, so its language must be fixed.
    environment.insert("LC_ALL", "en_US.UTF-8");
    run.setProcessEnvironment(environment);
    // Everything that looks at the backup has to happen in this one shell: the file system is not
    // visible from outside and is gone when the shell ends.
    run.start("unshare", {"-m", "sh", "-c", script, ctl, mountPoint.path(), address, large, empty.Address(), after});
    ASSERT_TRUE(run.waitForFinished(30000));
    const QByteArray out = run.readAllStandardOutput();
    const QByteArray err = run.readAllStandardError();
    ASSERT_EQ(run.exitCode(), 0) << err.constData();
    EXPECT_TRUE(out.contains("second=1")) << out.constData();
    EXPECT_TRUE(err.contains("No space left on device")) << err.constData();
    EXPECT_TRUE(out.contains("\nbackup\n")) << "nothing left beside the folder: " << out.constData();
    // The line before "restore=0" is rgb 1, the one profile of the earlier backup.
    EXPECT_TRUE(out.contains("rgb\t1\trestored\nrestore=0")) << out.constData() << err.constData();
}

// A clone streams each profile: one the source does not hand back is
// reported by name and the rest still go.
TEST(BackupRestoreTest, ACloneReportsEachProfileTheSourceDoesNotHandBack)
{
    QTemporaryDir store;
    QString address;
    ProfileFiles files;
    {
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, {}, store.path());
        ASSERT_EQ(sim.Start(), QString());
        UploadAllKinds(sim.Address(), files);
    }
    // The printer profile's file cut short: the read back finds it no profile.
    QFile cut(store.path() + "/1/common/smaps_env/color/addon/printer/1_Pro_icc");
    // Half of the file is removed while no simulator uses the store; the one started next serves
    // the shortened profile.
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    const qint64 whole = cut.size();
    ASSERT_TRUE(cut.resize(whole / 2));
    cut.close();
    SimulatorProcess source(SimulatorProcess::kAutoAddress, {}, store.path());
    SimulatorProcess target(SimulatorProcess::kAutoAddress);
    ASSERT_EQ(source.Start(), QString());
    ASSERT_EQ(target.Start(), QString());

    const CtlResult clone = RunCtl({"clone", "-p", source.Address(), "--to", target.Address()});
    // One profile that was not read decides the exit code, although the three others arrived.
    EXPECT_EQ(clone.exitCode, 5) << clone.err.constData();
    EXPECT_EQ(clone.out, "rgb\t1\trestored\nprinter\t1\tnot-read\ncmyk\t1\trestored\nlink\t1\trestored\n");
    EXPECT_TRUE(clone.err.contains("printer 1 (press.icc)")) << clone.err.constData();
    // Four profiles less the one not read: nothing was stored for it on the target.
    EXPECT_EQ(ListJson(target.Address()).size(), 3);
}

} // namespace
