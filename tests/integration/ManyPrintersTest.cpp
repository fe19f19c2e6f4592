// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl on many printers at once, against simulators on loopback: one
// result per printer in the order named, the worst status as the exit status,
// and a printer that does not answer holds up no other.

#include "IntegrationSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString kProfile = QStringLiteral("rgb/1_Pro_icc");

TEST(ManyPrintersTest, ASilentPrinterHoldsUpNoOther)
{
    const int kSilent = 1;
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QStringList arguments;
    for (int i = 0; i < 5; ++i) {
        sims.push_back(std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress,
                                                          i == kSilent ? QStringList {"--silent"} : QStringList {}));
        ASSERT_EQ(sims.back()->Start(), QString());
        arguments << "-p" << sims.back()->Address();
    }
    const QString silent = sims[kSilent]->Address();
    ProfileFiles files;
    const QString office = files.Rgb("office.icc", "Office");

    // A silent printer holds its job for the time-out, 5 s here.
    CtlRun run(QStringList {"--timeout", "5"} + arguments + QStringList {"add", office});
    QElapsedTimer clock;
    clock.start();
    // Every answering printer has the profile before the silent one's time
    // is up. A simulator serves one link at a time, so each
    // wait on it ends once the link it serves has; until tesselctl's link
    // has come, the profile is not there yet.
    for (int i = 0; i < 5; ++i) {
        if (i == kSilent)
            continue;
        const QString stored = sims[i]->KindDir("rgb") + "/1_Pro_icc";
        while (!QFile::exists(stored) && clock.elapsed() < 4500)
            ASSERT_TRUE(sims[i]->Settle());
        EXPECT_TRUE(QFile::exists(stored)) << "after " << clock.elapsed() << " ms";
    }
    const CtlResult result = run.Finish(60000);
    EXPECT_EQ(result.exitCode, 2) << "the worst status: a printer unavailable";
    EXPECT_GE(result.milliseconds, 4900) << "the silent printer had its time-out";
    EXPECT_LT(result.milliseconds, 10000) << "all of it within the time of one silent printer";
    for (const auto& sim : sims) {
        SCOPED_TRACE(sim->Address().toStdString());
        EXPECT_EQ(ReadAll(sim->KindDir("rgb") + "/1_Pro_icc"),
                  sim->Address() == silent ? QByteArray() : ReadAll(office));
    }

    const QList<QByteArray> rows = result.out.split('\n');
    ASSERT_GE(rows.size(), 6) << result.out.constData();
    EXPECT_TRUE(rows[0].startsWith("PRINTER")) << rows[0].constData();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Rows in the order named; the silent printer's alert takes two lines.
        const QByteArray row = rows[i <= kSilent ? i + 1 : i + 2].simplified();
        EXPECT_EQ(row,
                  sims[i]->Address().toUtf8()
                      + (i == kSilent ? " printer unavailable The printer does not answer."
                                      : " done rgb 1 " + office.toUtf8()));
    }
}

TEST(ManyPrintersTest, PrinterFileJsonAndRestore)
{
    const QString absent = SimulatorProcess::kNoPrinterAddress;
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QStringList addresses;
    for (int i = 0; i < 3; ++i) {
        sims.push_back(std::make_unique<SimulatorProcess>());
        ASSERT_EQ(sims.back()->Start(), QString());
        addresses << sims.back()->Address();
    }
    ProfileFiles files;
    ASSERT_EQ(RunCtl({"add", "-p", addresses[0], files.Rgb("office.icc", "Office")}).exitCode, 0);
    ASSERT_EQ(RunCtl({"add", "-p", addresses[0], files.CmykOutput("press.icc", "Press")}).exitCode, 0);
    QTemporaryDir backup;
    ASSERT_EQ(RunCtl({"backup", "-p", addresses[0], backup.path()}).exitCode, 0);

    QTemporaryDir lists;
    const QString printers = lists.filePath("room-2.txt");
    {
        QFile file(printers);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("# room 2\n" + addresses[1] + "\n\n  " + addresses[2] + "\n" + addresses[1] + "\n").toUtf8());
    }
    const CtlResult restore = RunCtl({"--printers", printers, "restore", backup.path(), "--jobs", "1"});
    EXPECT_EQ(restore.exitCode, 0) << restore.out.constData() << restore.err.constData();
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(Snapshot(sims[i]->StoreDir()), Snapshot(sims[0]->StoreDir())) << "a printer named twice gets one run";

    const CtlResult list = RunCtl({"-p", addresses[0], "-p", absent, "-p", addresses[2], "list", "--json"});
    EXPECT_EQ(list.exitCode, 2);
    const QJsonObject document = JsonOf(list);
    EXPECT_EQ(document.value("code"), "printer-unavailable") << "the code of the gravest printer";
    const QJsonArray results = document.value("printers").toArray();
    ASSERT_EQ(results.size(), 3) << list.out.constData();
    // Each element is the printer's own document, less its schema version.
    QJsonObject alone = JsonOf(RunCtl({"list", "-p", addresses[0], "--json"}));
    alone.remove("schemaVersion");
    ASSERT_EQ(alone.value("profiles").toArray().size(), 2);
    const QString order[] = {addresses[0], absent, addresses[2]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(order[i].toStdString());
        const QJsonObject entry = results[i].toObject();
        EXPECT_EQ(entry.value("printer").toString(), order[i]);
        if (order[i] == absent) {
            EXPECT_EQ(entry.value("code"), "printer-unavailable");
            EXPECT_EQ(entry.value("exit").toInt(), 2);
            EXPECT_TRUE(entry.value("message").toString().startsWith(
                QStringLiteral("The printer at “%1” refused the connection.").arg(absent)));
        } else {
            alone.insert("printer", order[i]);
            EXPECT_EQ(entry, alone);
        }
    }

    EXPECT_EQ(RunCtl({"-p", addresses[0], "-p", addresses[1], "backup", backup.path()}).exitCode, 1)
        << "a backup runs on one printer";
    EXPECT_EQ(RunCtl({"-p", addresses[0], "-p", addresses[1], "list", "--jobs", "0"}).exitCode, 1);
}

} // namespace
