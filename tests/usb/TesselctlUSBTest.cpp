// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl over USB, end to end. The program only ever loads the plug-in of
// its own resource folder, so the test lays out a program tree of its own
// (bin/tesselctl beside share/tessel/) whose USBComm.so is the forwarding
// plug-in, and runs that copy against the simulator on a free loopback address.

#include "support/SimulatorProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a copy of tesselctl as a child process and checks its exit codes, its JSON output and the
// file the simulator ends up with. SetUp starts the simulator first, because the address and port
// it gets form mEndpoint, which goes both into the plug-in's device list and onto the command
// lines. Tesselctl() then runs one command per call and returns its exit code and both output
// streams. The fixture is made anew for each test, so tests share neither program tree nor
// simulator, while commands within one test talk to the same simulator.
constexpr char kSystemProfile[] = "/usr/share/color/icc/colord/sRGB.icc";

// Walks the files below from and rebuilds their relative paths below to: with from "/a" and to
// "/t", "/a/x/y" lands at "/t/x/y". Folders are made only for the files in them, so an empty
// folder is not copied. It stops at the first failure and leaves what was copied so far.
bool CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // mkpath also succeeds for a folder that exists, but QFile::copy refuses to overwrite a
        // file, so the target must be fresh.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

struct CommandRun {
    // Stays -1 when the program did not finish, which matches neither the 0 nor the 2 the tests
    // expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TesselctlUSBTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The simulator, on a free loopback address and port.
        ASSERT_EQ(mSimulator.Start(), QString());
        // Port 0 on the simulator's command line leaves the choice of port open, so the real one
        // is known only after Start().
        mEndpoint = mSimulator.Address() + QLatin1Char(':') + QString::number(mSimulator.Port());

        // The program tree.
        ASSERT_TRUE(QDir().mkpath(mTree.path() + QStringLiteral("/bin")));
        // cleanPath resolves the ".." steps before the tree's path goes in front:
        // "/bin/../share/x" would become "/share/x", which is then inside mTree.
        const QString share = mTree.path() + QDir::cleanPath(QStringLiteral("/bin/" TESSEL_RESOURCE_DIR_FROM_BIN));
        ASSERT_TRUE(CopyTree(QStringLiteral(TESSEL_RESOURCE_DIR), share));
        const QString plugins = mTree.path() + QDir::cleanPath(QStringLiteral("/bin/" TESSEL_PLUGIN_DIR_FROM_BIN));
        // QFile::copy makes no folders, so this one must exist before the plug-in is copied.
        ASSERT_TRUE(QDir().mkpath(plugins));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FORWARD_USBCOMM_PATH), plugins + QStringLiteral("/USBComm.so")));
        QFile config(plugins + QStringLiteral("/ForwardUSBComm.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // One device per line: the endpoint, a tab, then the name that discovery is expected to
        // report.
        config.write(mEndpoint.toUtf8() + "\tZan Color USB\n");
        // Closing writes out the buffered line before any child process reads the file.
        config.close();
        mProgram = mTree.path() + QStringLiteral("/bin/tesselctl");
        // QFile::copy carries the permissions over, so the copy can be executed.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSELCTL_PATH), mProgram));
    }

    CommandRun Tesselctl(const QStringList& arguments)
    {
        QProcess process;
        // Run from elsewhere: the working directory must play no part.
        process.setWorkingDirectory(QDir::tempPath());
        process.start(mProgram, arguments);
        CommandRun run;
        // False after 60 seconds, and also when the program could not be started. The second wait
        // lets the killed child end before the QProcess is destroyed; the caller gets exit code -1
        // and empty output.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    QTemporaryDir mTree;
    SimulatorProcess mSimulator {SimulatorProcess::kAutoAddress, {QStringLiteral("--port"), QStringLiteral("0")}};
    QString mEndpoint;
    QString mProgram;
};

TEST_F(TesselctlUSBTest, DiscoverListsThePluginsPrinters)
{
    const CommandRun run = Tesselctl({QStringLiteral("discover"), QStringLiteral("--usb"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Output that is not JSON gives an empty array here, so the size check below fails and prints
    // the raw text.
    const QJsonArray printers = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("printers")).toArray();
    ASSERT_EQ(printers.size(), 1) << run.out.toStdString();
    EXPECT_EQ(printers[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Zan Color USB"));
    EXPECT_EQ(printers[0].toObject().value(QStringLiteral("address")).toString(), mEndpoint);
}

// The add and the list are separate processes, so the profile can reach the second one only by way
// of the simulator.
TEST_F(TesselctlUSBTest, AddOverUSBStoresTheProfile)
{
    const CommandRun add =
        Tesselctl({QStringLiteral("add"), QStringLiteral("--usb"), mEndpoint, QString::fromLatin1(kSystemProfile),
                   QStringLiteral("--kind"), QStringLiteral("rgb"), QStringLiteral("--id"), QStringLiteral("7")});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();

    const CommandRun list =
        Tesselctl({QStringLiteral("list"), QStringLiteral("--usb"), mEndpoint, QStringLiteral("--json")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(list.out).object().value(QStringLiteral("profiles")).toArray();
    ASSERT_EQ(entries.size(), 1) << list.out.toStdString();
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("rgb"));
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("id")).toInt(), 7);

    QFile local(QString::fromLatin1(kSystemProfile));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    QFile stored(mSimulator.KindDir(QStringLiteral("rgb")) + QStringLiteral("/7_Pro_icc"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Compares every byte, so the upload must leave the profile's contents unchanged on the way.
    EXPECT_EQ(stored.readAll(), local.readAll());
}

// The device list holds only mEndpoint. Port 1 on the same address is therefore unknown to the
// plug-in, although the address itself belongs to a running simulator.
TEST_F(TesselctlUSBTest, UnknownDeviceIsUnavailable)
{
    // An address that no device of the plug-in has.
    const CommandRun run =
        Tesselctl({QStringLiteral("info"), QStringLiteral("--usb"), mSimulator.Address() + QStringLiteral(":1")});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
}

} // namespace
