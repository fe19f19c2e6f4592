// SPDX-License-Identifier: GPL-3.0-or-later
// The keep folder against the simulator: what it keeps is a backup that
// restore reads, byte for byte, and a profile it cannot keep leaves the
// folder as it was.

#include "IntegrationSupport.h"

#include "printer/PrinterConnectionTCP.h"
#include "printer/workflow/KeepFolder.h"
#include "profile/ProfileList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A simulator storing an RGB profile as rgb 5 and a CMYK one as cmyk 1.
struct StoredPrinter {
    // The store is filled through a simulator without options, which is then stopped, and a second
    // one with the requested faults takes over the same folder. That way a fault such as a refused
    // upload cannot get in the way of the filling.
    explicit StoredPrinter(QStringList options = {})
    {
        SimulatorProcess filler(SimulatorProcess::kAutoAddress, {}, store.path());
        EXPECT_EQ(filler.Start(), QString());
        const QString rgbPath = files.Rgb("office.icc", "Office");
        const QString cmykPath = files.CmykOutput("press.icc", "Press");
        // The original bytes are kept so that tests can compare what comes back from the printer
        // with what was sent.
        rgb = ReadAll(rgbPath);
        cmyk = ReadAll(cmykPath);
        EXPECT_EQ(RunCtl({"add", "-p", filler.Address(), rgbPath, "--id", "5", "--comment", "Proofs"}).exitCode, 0);
        EXPECT_EQ(RunCtl({"add", "-p", filler.Address(), cmykPath, "--id", "1"}).exitCode, 0);
        EXPECT_EQ(filler.Stop(), 0);
        sim = std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress, options, store.path());
        EXPECT_EQ(sim->Start(), QString());
        connection = std::make_unique<PrinterConnectionTCP>(PrinterConnectInfo {sim->Address().toUtf8()});
        EXPECT_EQ(connection->Connect(), kPrinterOK);
    }
    // The body runs before any member is destroyed, so the link is closed while the simulator at
    // its other end is still running.
    ~StoredPrinter()
    {
        if (connection)
            connection->Disconnect();
    }

    // The order of the members matters: the connection is declared last and so goes first, then
    // the simulator, and the store folder only after both.
    QTemporaryDir store;
    ProfileFiles files;
    QByteArray rgb;
    QByteArray cmyk;
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<PrinterConnectionTCP> connection;
};

TEST(KeepFolderTest, KeptProfilesAreABackupRestoreReads)
{
    StoredPrinter printer;
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("kept"));
    KeepFolder keep(folder);

    // This form names the profile by kind and number, and the comment and file name checked below
    // must therefore have come from the printer's catalogue.
    const KeptProfile first = keep.Keep(*printer.connection, kZanTypeRGB, 5);
    ASSERT_TRUE(first.ok()) << first.Explanation().toStdString();
    EXPECT_EQ(first.comment, QStringLiteral("Proofs"));
    EXPECT_EQ(first.fileName, QStringLiteral("office.icc"));
    EXPECT_EQ(ReadAll(first.file), printer.rgb);
    // A record the caller holds, as a sync has its catalogue already.
    const std::shared_ptr<ProfileList> list = printer.connection->GetProfileList();
    ASSERT_TRUE(list);
    // The record is a plain pointer got from the list, so the list has to stay in scope until Keep
    // has returned.
    const ColorProfile* record = FindStoredProfile(*list, kZanTypeCMYKSim, 1);
    ASSERT_TRUE(record);
    const KeptProfile second = keep.Keep(*printer.connection, *record);
    ASSERT_TRUE(second.ok()) << second.Explanation().toStdString();
    EXPECT_EQ(keep.Path(), QDir(folder).absolutePath());

    std::vector<BackupEntry> entries;
    // ReadBackup gives something that tests as false on success, hence the assertion that looks
    // reversed.
    ASSERT_FALSE(ReadBackup(keep.Path(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, kZanTypeRGB);
    EXPECT_EQ(entries[0].id, 5u);
    EXPECT_EQ(entries[0].comment, QStringLiteral("Proofs"));
    EXPECT_EQ(ReadAll(entries[0].path), printer.rgb);
    EXPECT_EQ(entries[1].kind, kZanTypeCMYKSim);
    EXPECT_EQ(ReadAll(entries[1].path), printer.cmyk);

    // A later run keeps adding to the same folder, and never over a kept one.
    KeepFolder again(folder);
    // A new KeepFolder on the same path has no memory of the earlier one, so it can refuse rgb 5
    // only by what it finds in the folder.
    const KeptProfile twice = again.Keep(*printer.connection, kZanTypeRGB, 5);
    EXPECT_EQ(twice.outcome, KeptProfile::kNotWritten);
    EXPECT_NE(twice.Explanation().indexOf(QStringLiteral("rgb 5")), -1) << twice.Explanation().toStdString();
    EXPECT_EQ(ReadAll(first.file), printer.rgb);
    // The vector is emptied so that the count of 2 comes from this reading alone. It shows that
    // the refused keep added no entry to the backup.
    entries.clear();
    ASSERT_FALSE(ReadBackup(keep.Path(), entries));
    EXPECT_EQ(entries.size(), 2u);
}

TEST(KeepFolderTest, TheDefaultIsANewDatedFolderUnderTheStateFolder)
{
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    EXPECT_EQ(KeepFolder::DefaultParent(), state.path() + QStringLiteral("/tessel/replaced"));
    // A relative path in XDG_STATE_HOME is to be ignored under the XDG rules, so the default below
    // the home folder must be used instead.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(KeepFolder::DefaultParent(), QDir::homePath() + QStringLiteral("/.local/state/tessel/replaced"));
    // The variable goes back to the temporary folder before anything is kept; otherwise the keeps
    // below would write into the user's real home.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());

    StoredPrinter printer;
    KeepFolder one;
    KeepFolder two;
    EXPECT_TRUE(one.Path().isEmpty()) << "made on the first keep only";
    ASSERT_TRUE(one.Keep(*printer.connection, kZanTypeRGB, 5).ok());
    ASSERT_TRUE(two.Keep(*printer.connection, kZanTypeRGB, 5).ok());
    // Both folders are made within moments of each other, so the date in the name cannot be relied
    // on alone to tell them apart.
    EXPECT_NE(one.Path(), two.Path());
    for (const QString& path : {one.Path(), two.Path()})
        EXPECT_TRUE(path.startsWith(KeepFolder::DefaultParent() + QLatin1Char('/'))) << path.toStdString();
    qunsetenv("XDG_STATE_HOME");
}

TEST(KeepFolderTest, WhatCannotBeKeptLeavesTheFolderAlone)
{
    {
        StoredPrinter refusing({"--refuse-fsupload"});
        QTemporaryDir parent;
        KeepFolder keep(parent.filePath(QStringLiteral("kept")));
        const KeptProfile kept = keep.Keep(*refusing.connection, kZanTypeRGB, 5);
        // The profile is listed but the printer will not hand it over. The failure is one of
        // reading, and the folder must not have been created beforehand.
        EXPECT_EQ(kept.outcome, KeptProfile::kNotRead);
        EXPECT_EQ(kept.stored.outcome, StoredProfile::kRefused);
        EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("kept")))) << "no empty folder left";
        // Number 6 was never stored, so the search ends at the catalogue and gives a different
        // reason from the refusal for number 5.
        const KeptProfile missing = keep.Keep(*refusing.connection, kZanTypeRGB, 6);
        EXPECT_EQ(missing.stored.outcome, StoredProfile::kNotListed);
    }

    StoredPrinter printer;
    QTemporaryDir folder;
    // The manifest is valid JSON, but its one entry has a kind and nothing else, so it does not
    // describe a profile that could be restored.
    const QByteArray spoiled = "{\"profiles\": [{\"kind\": \"rgb\"}]}";
    QFile manifest(folder.filePath(QLatin1String(kManifestFileName)));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(spoiled);
    // Closing flushes the text to disk, so that Keep finds the whole manifest and not an empty
    // file.
    manifest.close();
    KeepFolder keep(folder.path());
    const KeptProfile kept = keep.Keep(*printer.connection, kZanTypeRGB, 5);
    EXPECT_EQ(kept.outcome, KeptProfile::kNotWritten);
    EXPECT_EQ(ReadAll(manifest.fileName()), spoiled);
    // The manifest is still the only file: the profile that could not be entered in it was not
    // left beside it, hidden or under a temporary name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
