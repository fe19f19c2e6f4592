// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl sync of a folder onto a printer that already holds it, as the
// whole process a user waits for, against the cheapest command that reads
// the same printer:
//
//   50 profiles with a profile ID: sync / list      <= 2.0
//   50 profiles without one:       sync / backup    <= 1.2
//
// With IDs, sync should read no more of each stored profile than its header;
// without one it reads each back whole, as backup does (which also writes
// them). The printer is a simulator on a free loopback address; folders go to
// /dev/shm when there is one. After a warm-up round, each round runs both,
// the one that goes first alternating; the figure is the median of the
// rounds' ratios.

#include "BenchReport.h"
#include "IccBuilder.h"
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kProfiles = 50;
constexpr qsizetype kProfileSize = 64 * 1024;
constexpr int kRounds = 9;

QByteArray MakeProfile(int index, bool withID)
{
    const QByteArray description = "Sync bench " + QByteArray::number(index);
    const QByteArray small =
        IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement(description)).Build();
    QByteArray padding(kProfileSize - small.size() - 12 - 8, '\0');
    for (qsizetype i = 0; i < padding.size(); ++i)
        padding[i] = static_cast<char>(i * 131 + (i >> 9) + index);
    QByteArray profile = IccBuilder()
                             .DeviceClass("mntr")
                             .ColorSpace("RGB ")
                             .Tag("desc", DescElement(description))
                             .Tag("zpad", QByteArray("zpad\0\0\0\0", 8) + padding)
                             .Build();
    if (withID) {
        QByteArray zeroed = profile;
        for (const auto& [at, count] : {std::pair(44, 4), std::pair(64, 4), std::pair(84, 16)})
            zeroed.replace(at, count, QByteArray(count, '\0'));
        profile.replace(84, 16, QCryptographicHash::hash(zeroed, QCryptographicHash::Md5));
    }
    return profile;
}

// A folder in backup format holding kProfiles profiles.
bool WriteFolder(const QString& dir, bool withID)
{
    QJsonArray entries;
    for (int i = 1; i <= kProfiles; ++i) {
        const QByteArray bytes = MakeProfile(i, withID);
        const QString file = QStringLiteral("rgb-%1.icc").arg(i);
        QFile out(dir + QLatin1Char('/') + file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        entries.append(QJsonObject {
            {"kind", "rgb"},
            {"id", i},
            {"file", file},
            {"fileName", QStringLiteral("bench-%1.icc").arg(i)},
            {"comment", QStringLiteral("Bench %1").arg(i)},
            {"size", int(bytes.size())},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}});
    }
    QFile manifest(dir + QStringLiteral("/manifest.json"));
    return manifest.open(QIODevice::WriteOnly)
        && manifest.write(QJsonDocument(QJsonObject {{"profiles", entries}}).toJson()) > 0;
}

// Milliseconds of one whole tesselctl run; -1 when it failed.
double TimeRun(const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tesselctl"), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "tesselctl %s failed: %s\n", arguments.join(' ').toUtf8().constData(),
                     process.readAllStandardError().constData());
        return -1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (out)
        *out = process.readAllStandardOutput();
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figure {
    double ours = 0;
    double baseline = 0;
    double ratio = -1;
};

// Syncs the folder onto a fresh printer once, then times a sync that finds
// nothing to change against the baseline command, rounds alternating.
Figure Measure(const QString& scratch, bool withID, const QString& baseline)
{
    SimulatorProcess sim;
    if (const QString error = sim.Start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return {};
    }
    QTemporaryDir folder(scratch + QStringLiteral("/sync-bench-XXXXXX"));
    if (!WriteFolder(folder.path(), withID))
        return {};
    const QStringList sync = {"-p", sim.Address(), "sync", folder.path(), "--no-keep"};
    if (TimeRun(sync) < 0)
        return {};
    QByteArray out;
    if (TimeRun(sync + QStringList {"--json"}, &out) < 0
        || QJsonDocument::fromJson(out).object().value("changed").toBool(true)) {
        std::fprintf(stderr, "a second sync still changes the printer\n");
        return {};
    }
    std::vector<double> ours, theirs, ratios;
    // Round 0 warms the baseline as the two syncs above warmed ours, and is
    // not counted; which of the two goes first alternates.
    for (int round = 0; round <= kRounds; ++round) {
        QTemporaryDir backup(scratch + QStringLiteral("/sync-bench-backup-XXXXXX"));
        const auto base = [&] {
            return TimeRun(baseline == QLatin1String("list")
                               ? QStringList {"-p", sim.Address(), "list"}
                               : QStringList {"-p", sim.Address(), "backup", backup.filePath("b")});
        };
        double a = 0, b = 0;
        if (round % 2 == 0) {
            a = TimeRun(sync);
            b = base();
        } else {
            b = base();
            a = TimeRun(sync);
        }
        if (a < 0 || b < 0)
            return {};
        if (round == 0)
            continue;
        std::printf("%s round %d: sync %.1f ms, %s %.1f ms, ratio %.2f\n", withID ? "with IDs" : "without IDs", round,
                    a, baseline.toUtf8().constData(), b, a / b);
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
    }
    return {Median(ours), Median(theirs), Median(ratios)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString scratch = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    BenchReport report;
    const Figure withID = Measure(scratch, true, QStringLiteral("list"));
    if (withID.ratio < 0)
        report.Failed("sync of 50 stored profiles with IDs / list", "see the messages above");
    else
        report.AtMost("sync of 50 stored profiles with IDs / list", Milli(withID.ours), Milli(withID.baseline), 2.0,
                      withID.ratio);
    const Figure zeroID = Measure(scratch, false, QStringLiteral("backup"));
    if (zeroID.ratio < 0)
        report.Failed("sync of 50 stored profiles without IDs / backup", "see the messages above");
    else
        report.AtMost("sync of 50 stored profiles without IDs / backup", Milli(zeroID.ours), Milli(zeroID.baseline),
                      1.2, zeroID.ratio);
    return report.Finish();
}
