// SPDX-License-Identifier: GPL-3.0-or-later
// How long "tesselctl add" of one profile to 50 printers takes in one
// process, against what a shell loop with "&" does: 50 single-printer
// tesselctl processes started at once, all waited for. The user waits for
// the whole of either. Bar: no slower than the 50 processes; goal: half
// their time (one process starts once and checks the profile once).
//
// Each printer is a simulator of its own on a free loopback address. Every
// timed run replaces the profile stored under the same number, so each round
// does the same work (number check, keeping the old profile, deletion,
// upload, catalogue read).

#include "BenchReport.h"
#include "IccBuilder.h"
#include "SimulatorProcess.h"

#include "base/Bundle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPrinters = 50;
constexpr int kRounds = 9;
constexpr int kLimitMs = 120000;

QStringList AddArguments(const QStringList& printers, const QString& profile)
{
    QStringList arguments;
    for (const QString& printer : printers)
        arguments << "-p" << printer;
    // Both sides replace without keeping a copy: the figure is the fan-out,
    // and the user's state folder gets no keep folders of a benchmark.
    arguments << "add" << profile << "--id"
              << "1"
              << "--replace"
              << "--no-keep";
    return arguments;
}

// The processes started at once, in milliseconds until the last has ended;
// negative when one failed.
double TimeProcesses(const std::vector<QStringList>& runs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer timer;
    timer.start();
    for (const QStringList& arguments : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processes.back()->start(ExecutableDir() + QStringLiteral("/tesselctl"), arguments);
    }
    bool ok = true;
    for (const auto& process : processes) {
        if (!process->waitForFinished(kLimitMs) || process->exitStatus() != QProcess::NormalExit
            || process->exitCode() != 0) {
            std::fprintf(stderr, "tesselctl %s failed: %s\n", qPrintable(process->arguments().join(u' ')),
                         process->readAllStandardOutput().constData());
            ok = false;
        }
    }
    return ok ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

double TimeOneProcess(const QStringList& printers, const QString& profile)
{
    return TimeProcesses({AddArguments(printers, profile)});
}

double TimeProcessEach(const QStringList& printers, const QString& profile)
{
    std::vector<QStringList> runs;
    for (const QString& printer : printers)
        runs.push_back(AddArguments({printer}, profile));
    return TimeProcesses(runs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BenchReport report;
    const char* const figure = "add to 50 printers: one tesselctl / 50 tesselctl at once";
    // What the replaces keep goes to a folder of the run's own.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());

    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QStringList printers;
    for (int i = 0; i < kPrinters; ++i) {
        sims.push_back(std::make_unique<SimulatorProcess>());
        const QString error = sims.back()->Start();
        if (!error.isEmpty()) {
            report.Failed(figure, "simulator " + std::to_string(i + 1) + ": " + error.toStdString());
            return report.Finish();
        }
        printers << sims.back()->Address();
    }
    // A profile of a size printers see every day.
    QTemporaryDir folder;
    const QString profile = WriteFile(folder, QStringLiteral("office.icc"),
                                      IccBuilder()
                                          .DeviceClass("mntr")
                                          .ColorSpace("RGB ")
                                          .Tag("desc", DescElement("Office proofs"))
                                          .Tag("cprt", TextElement(QByteArray(60 * 1024, 'c')))
                                          .Build());

    // The first add stores the profile everywhere, so every timed one replaces it.
    if (TimeOneProcess(printers, profile) < 0) {
        report.Failed(figure, "the first add did not go through");
        return report.Finish();
    }
    std::vector<double> each, one, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double separate = TimeProcessEach(printers, profile);
        const double together = TimeOneProcess(printers, profile);
        if (separate < 0 || together < 0) {
            report.Failed(figure, "an add did not go through");
            return report.Finish();
        }
        each.push_back(separate);
        one.push_back(together);
        ratios.push_back(together / separate);
    }
    report.AtMost(figure, Milli(Median(one)), Milli(Median(each)), 1.0, Median(ratios));
    report.Info("the same, against the goal of half the 50 processes' time", Milli(Median(one)),
                Milli(Median(each) / 2), Median(ratios) * 2);
    return report.Finish();
}
