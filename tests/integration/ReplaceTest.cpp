// SPDX-License-Identifier: GPL-3.0-or-later
// A replace that fails loses nothing: the stored profile is kept in a
// folder before it is deleted, and put back when the new one does not take.

#include "IntegrationSupport.h"

#include "printer/workflow/PrinterBackup.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");

// An RGB profile of about size bytes.
// The one result of an add run with --json.
QJsonObject AddResult(const QByteArray& out)
{
    return QJsonDocument::fromJson(out).object().value(QStringLiteral("results")).toArray().at(0).toObject();
}

QString RgbOfSize(ProfileFiles& files, const QString& name, const QByteArray& description, int size)
{
    return files.Write(name,
                       IccBuilder()
                           .DeviceClass("mntr")
                           .ColorSpace("RGB ")
                           .Tag("desc", DescElement(description))
                           .Tag("cprt", TextElement(QByteArray(size, 'x')))
                           .Build());
}

// A store holding old.icc as rgb 5 with the comment "Proofs", filled
// through a well-behaved simulator.
struct OldProfile {
    explicit OldProfile(int size)
    {
        path = RgbOfSize(files, QStringLiteral("old.icc"), "Old", size);
        SimulatorProcess filler(SimulatorProcess::kAutoAddress, {}, store.path());
        EXPECT_EQ(filler.Start(), QString());
        EXPECT_EQ(RunCtl({"add", "-p", filler.Address(), path, "--id", "5", "--comment", "Proofs"}).exitCode, 0);
        EXPECT_EQ(filler.Stop(), 0);
        stored = Snapshot(store.path());
    }

    ProfileFiles files;
    QTemporaryDir store;
    QString path;
    StoreSnapshot stored;
};

TEST(ReplaceTest, ANewProfileThePrinterDoesNotKeepWholeBringsTheOldOneBack)
{
    // The printer keeps 4000 bytes of each profile: the old one fits, the new one does not.
    OldProfile old(1000);
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--short-profiles", "4000"}, old.store.path());
    ASSERT_EQ(sim.Start(), QString());
    const QString newer = RgbOfSize(old.files, QStringLiteral("new.icc"), "New", 8000);
    QTemporaryDir keep;

    const CtlResult replaced =
        RunCtl({"add", "-p", sim.Address(), newer, "--id", "5", "--replace", "--keep", keep.path(), "--json"});
    EXPECT_EQ(replaced.exitCode, 5) << replaced.err.constData();
    EXPECT_TRUE(replaced.err.contains(AlertText("ReplaceUndoneError", "ReplaceUndoneDesc")))
        << replaced.err.constData();
    EXPECT_TRUE(QString::fromUtf8(replaced.err)
                    .contains(QStringLiteral("the printer did not take the new profile; the old one is back"),
                              Qt::CaseInsensitive));
    // Both files as they were, byte for byte: name, comment and date too.
    const StoreSnapshot now = Snapshot(sim.StoreDir());
    EXPECT_EQ(now.value(kRgbDir + "5_Pro_icc"), ReadAll(old.path));
    EXPECT_EQ(now, old.stored);
    // Its copy stays in the keep folder, which the message names.
    EXPECT_TRUE(replaced.err.contains(keep.path().toUtf8())) << replaced.err.constData();
    const QJsonObject result = AddResult(replaced.out);
    EXPECT_FALSE(result.value(QStringLiteral("added")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("keptIn")).toString(), keep.path());
    EXPECT_FALSE(result.contains(QStringLiteral("oldProfileLost")));
}

TEST(ReplaceTest, WhenPuttingBackFailsTooTheMessageSaysWhereTheBytesAre)
{
    OldProfile old(6000);
    const QString newer = RgbOfSize(old.files, QStringLiteral("new.icc"), "New", 8000);
    QTemporaryDir keep;

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--short-profiles", "4000"}, old.store.path());
        ASSERT_EQ(sim.Start(), QString());
        const QString folder = keep.filePath(json ? QStringLiteral("json") : QStringLiteral("text"));
        QStringList arguments {"add", "-p", sim.Address(), newer, "--id", "5", "--replace", "--keep", folder};
        if (json)
            arguments.append(QStringLiteral("--json"));
        const CtlResult replaced = RunCtl(arguments);
        EXPECT_EQ(replaced.exitCode, 5) << replaced.err.constData();
        EXPECT_TRUE(replaced.err.contains(AlertText("ReplaceLostError", "ReplaceLostDesc")))
            << replaced.err.constData();
        const QString err = QString::fromUtf8(replaced.err);
        EXPECT_TRUE(err.contains(QStringLiteral("rgb 5 (old.icc) was removed"))) << err.toStdString();
        EXPECT_TRUE(err.contains(folder)) << err.toStdString();
        if (json) {
            const QJsonObject result = AddResult(replaced.out);
            EXPECT_TRUE(result.value(QStringLiteral("oldProfileLost")).toBool()) << replaced.out.constData();
            EXPECT_EQ(result.value(QStringLiteral("keptIn")).toString(), folder);
        }
        ASSERT_EQ(sim.Stop(), 0);

        // The keep folder is a backup of the old profile, byte for byte,
        // and restore puts it back where the card has room.
        std::vector<BackupEntry> entries;
        ASSERT_FALSE(ReadBackup(folder, entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(ReadAll(entries[0].path), ReadAll(old.path));
        EXPECT_EQ(entries[0].comment, QStringLiteral("Proofs"));
        EXPECT_EQ(entries[0].fileName, QStringLiteral("old.icc"));
        SimulatorProcess healthy(SimulatorProcess::kAutoAddress, {}, old.store.path());
        ASSERT_EQ(healthy.Start(), QString());
        const CtlResult restored = RunCtl({"restore", "-p", healthy.Address(), folder, "--replace"});
        EXPECT_EQ(restored.exitCode, 0) << restored.err.constData();
        EXPECT_EQ(Snapshot(old.store.path()).value(kRgbDir + "5_Pro_icc"), ReadAll(old.path));
        EXPECT_EQ(healthy.Stop(), 0);
    }
}

TEST(ReplaceTest, APrinterThatCannotHandTheProfileBackIsNotReplacedUnlessToldNoKeep)
{
    OldProfile old(1000);
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--refuse-fsupload"}, old.store.path());
    ASSERT_EQ(sim.Start(), QString());
    const QString newer = RgbOfSize(old.files, QStringLiteral("new.icc"), "New", 2000);

    const CtlResult refused = RunCtl({"add", "-p", sim.Address(), newer, "--id", "5", "--replace"});
    EXPECT_EQ(refused.exitCode, 5) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains(AlertText("KeepRefusedError", "KeepRefusedDesc"))) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("--no-keep")) << refused.err.constData();
    EXPECT_EQ(Snapshot(sim.StoreDir()), old.stored);

    const CtlResult unkept = RunCtl({"add", "-p", sim.Address(), newer, "--id", "5", "--replace", "--no-keep"});
    EXPECT_EQ(unkept.exitCode, 0) << unkept.err.constData();
    EXPECT_EQ(Snapshot(sim.StoreDir()).value(kRgbDir + "5_Pro_icc"), ReadAll(newer));
}

TEST(ReplaceTest, AReplaceKeepsTheOldProfileInADatedFolderOfTheStateFolder)
{
    OldProfile old(1000);
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {}, old.store.path());
    ASSERT_EQ(sim.Start(), QString());
    const QString newer = RgbOfSize(old.files, QStringLiteral("new.icc"), "New", 2000);
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const CtlResult replaced = RunCtl({"add", "-p", sim.Address(), newer, "--id", "5", "--replace", "--json"});
    qunsetenv("XDG_STATE_HOME");
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.constData();
    EXPECT_EQ(Snapshot(sim.StoreDir()).value(kRgbDir + "5_Pro_icc"), ReadAll(newer));

    const QString folder = AddResult(replaced.out).value(QStringLiteral("keptIn")).toString();
    EXPECT_TRUE(folder.startsWith(state.path() + QStringLiteral("/tessel/replaced/"))) << folder.toStdString();
    std::vector<BackupEntry> entries;
    ASSERT_FALSE(ReadBackup(folder, entries)) << folder.toStdString();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ReadAll(entries[0].path), ReadAll(old.path));
}

TEST(ReplaceTest, RestoreKeepsWhatItReplacesWhereItIsTold)
{
    OldProfile old(1000);
    // A backup holding another profile as rgb 5.
    ProfileFiles files;
    const QString newer = RgbOfSize(files, QStringLiteral("new.icc"), "New", 2000);
    QTemporaryDir backup;
    {
        SimulatorProcess source;
        ASSERT_EQ(source.Start(), QString());
        ASSERT_EQ(RunCtl({"add", "-p", source.Address(), newer, "--id", "5"}).exitCode, 0);
        ASSERT_EQ(RunCtl({"backup", "-p", source.Address(), backup.path()}).exitCode, 0);
    }

    {
        SimulatorProcess refusing(SimulatorProcess::kAutoAddress, {"--refuse-fsupload"}, old.store.path());
        ASSERT_EQ(refusing.Start(), QString());
        const CtlResult refused = RunCtl({"restore", "-p", refusing.Address(), backup.path(), "--replace"});
        EXPECT_EQ(refused.exitCode, 5) << refused.err.constData();
        EXPECT_TRUE(refused.err.contains(AlertText("KeepRefusedError", "KeepRefusedDesc"))) << refused.err.constData();
        EXPECT_EQ(Snapshot(old.store.path()), old.stored);
    }

    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {}, old.store.path());
    ASSERT_EQ(sim.Start(), QString());
    QTemporaryDir keep;
    const CtlResult restored =
        RunCtl({"--json", "restore", "-p", sim.Address(), backup.path(), "--replace", "--keep", keep.path()});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(restored.out).object().value(QStringLiteral("keptIn")).toString(), keep.path());
    EXPECT_EQ(Snapshot(sim.StoreDir()).value(kRgbDir + "5_Pro_icc"), ReadAll(newer));
    std::vector<BackupEntry> entries;
    ASSERT_FALSE(ReadBackup(keep.path(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ReadAll(entries[0].path), ReadAll(old.path));
}

TEST(ReplaceTest, AKeepFolderThatCannotTakeTheCopyRefusesTheReplace)
{
    OldProfile old(1000);
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {}, old.store.path());
    ASSERT_EQ(sim.Start(), QString());
    const QString newer = RgbOfSize(old.files, QStringLiteral("new.icc"), "New", 2000);
    const QString notAFolder = old.files.Write(QStringLiteral("not-a-folder"), "x");

    const CtlResult refused =
        RunCtl({"add", "-p", sim.Address(), newer, "--id", "5", "--replace", "--keep", notAFolder});
    EXPECT_EQ(refused.exitCode, 1) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains(AlertText("KeepUnwritableError", "KeepUnwritableDesc")))
        << refused.err.constData();
    EXPECT_TRUE(refused.err.contains(notAFolder.toUtf8())) << refused.err.constData();
    EXPECT_EQ(Snapshot(sim.StoreDir()), old.stored);
}

} // namespace
