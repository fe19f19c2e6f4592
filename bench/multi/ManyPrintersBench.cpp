// How long "tesselctl add" of one profile to 50 printers at once takes, against
// the same add to one of them, measured in the same run: the user waits for the
// whole process either way. Goal: at most twice the single printer's time.
//
// Each printer is a simulator of its own on a free loopback address. Every
// timed run replaces the profile stored under the same number, so each round
// does the same work (number check, deletion, upload, catalogue read).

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

// The whole process, in milliseconds; negative when it failed.
double TimeAdd(const QStringList& printers, const QString& profile)
{
    QStringList arguments;
    for (const QString& printer : printers)
        arguments << "-p" << printer;
    arguments << "add" << profile << "--id"
              << "1"
              << "--replace";
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(ExecutableDir() + QStringLiteral("/tesselctl"), arguments);
    if (!process.waitForFinished(kLimitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "tesselctl add to %lld printers failed: %s\n", static_cast<long long>(printers.size()),
                     process.readAllStandardOutput().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BenchReport report;
    const char* const figure = "add of one profile / 50 printers at once vs one";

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
    if (TimeAdd(printers, profile) < 0) {
        report.Failed(figure, "the first add did not go through");
        return report.Finish();
    }
    std::vector<double> single;
    std::vector<double> many;
    for (int round = 0; round < kRounds; ++round) {
        const double one = TimeAdd({printers.first()}, profile);
        const double all = TimeAdd(printers, profile);
        if (one < 0 || all < 0) {
            report.Failed(figure, "an add did not go through");
            return report.Finish();
        }
        single.push_back(one);
        many.push_back(all);
    }
    report.AtMost(figure, Milli(Median(many)), Milli(Median(single)), 2.0);
    return report.Finish();
}
