// SPDX-License-Identifier: GPL-3.0-or-later
// tessel from its launch to its first painted window, against a minimal Qt
// Widgets program that shows a main window with a tree view (what tessel's
// main window is made of), measured in the same run on the offscreen
// platform. Two starts: a user's next launch, with a saved printer (the
// simulator on loopback, a dozen profiles stored), to the first painted
// main window; and a first launch, with none, to the first painted printer
// chooser. Both programs carry the same paint probe, which reports their
// first paint and ends them. Bar: 1.3x the minimal window; goal: 1.1x.

#include "BenchReport.h"
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

// A round takes a fraction of a second; enough of them keep the median steady
// on a machine under load.
constexpr int kRounds = 31;
constexpr double kBar = 1.3;
constexpr double kGoal = 1.1;

// Milliseconds from the start of program to its "painted"; -1 on failure.
double TimeToFirstPaint(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray out;
    double painted = -1;
    while (timer.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        out += process.readAllStandardOutput();
        if (out.contains("painted\n")) {
            painted = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return painted;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BenchReport report;
    const QString bin = QCoreApplication::applicationDirPath();

    SimulatorProcess printer;
    if (const QString error = printer.Start(); !error.isEmpty()) {
        report.Failed("tessel start-up / minimal window", error.toStdString());
        return report.Finish();
    }
    const QString address = printer.Address();
    // A dozen stored profiles, as a working printer has.
    for (int i = 0; i < 12; ++i) {
        const QString kind = i % 2 ? QStringLiteral("printer") : QStringLiteral("cmyk");
        QProcess ctl;
        ctl.start(bin + QStringLiteral("/tesselctl"),
                  {QStringLiteral("-p"), address, QStringLiteral("add"),
                   QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"), QStringLiteral("--kind"),
                   kind});
        ctl.waitForFinished(20000);
    }

    QTemporaryDir savedConfig;
    QTemporaryDir firstConfig;
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    // Discovery (the chooser searches at once) asks loopback only, never
    // the machine's network.
    for (const QTemporaryDir* config : {&savedConfig, &firstConfig}) {
        QSettings settings(config->path() + QStringLiteral("/org.tessel.Tessel.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("DiscoveryAddress"), QStringLiteral("127.0.0.1"));
        if (config == &savedConfig) {
            settings.setValue(QStringLiteral("ConnectType"), 1);
            settings.setValue(QStringLiteral("ConnectInfoAddress"), address);
        }
    }
    QProcessEnvironment common = QProcessEnvironment::systemEnvironment();
    common.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    common.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TESSEL_PROBE_PLUGIN_DIR));
    common.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselpaintprobe"));
    common.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcessEnvironment baselineEnvironment = common;
    baselineEnvironment.insert(QStringLiteral("TESSEL_PAINT_PROBE"), QStringLiteral("Main"));

    const struct {
        const char* figure;
        const QTemporaryDir& config;
        const char* window;
    } kStarts[] = {
        {"tessel with a saved printer, to its painted main window / minimal Qt main window", savedConfig, "Main"},
        {"tessel on first start, to its painted printer chooser / minimal Qt main window", firstConfig, "Picker"},
    };
    for (const auto& start : kStarts) {
        QProcessEnvironment environment = common;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), start.config.path());
        environment.insert(QStringLiteral("TESSEL_PAINT_PROBE"), QLatin1String(start.window));
        // Alternating rounds, so that a busy moment of the machine hits both.
        std::vector<double> ours, baseline, ratios;
        for (int round = 0; round < kRounds; ++round) {
            const double minimal =
                TimeToFirstPaint(bin + QStringLiteral("/StartupBaselineWindow"), {}, baselineEnvironment);
            const double tessel = TimeToFirstPaint(bin + QStringLiteral("/tessel"), {}, environment);
            if (minimal < 0 || tessel < 0) {
                report.Failed(start.figure,
                              tessel < 0 ? "tessel showed no such window" : "the minimal program showed no window");
                return report.Finish();
            }
            baseline.push_back(minimal);
            ours.push_back(tessel);
            ratios.push_back(tessel / minimal);
        }
        std::printf("%s: %d rounds; medians: tessel %.1f ms, minimal window %.1f ms\n", start.window, kRounds,
                    Median(ours), Median(baseline));
        // Judged on the median of the rounds' ratios: the machine's load
        // moves both programs of a round alike.
        report.AtMost(start.figure, Milli(Median(ours)), Milli(Median(baseline)), kBar, Median(ratios));
        report.Info("the same, against the goal of 1.1x", Milli(Median(ours)), Milli(kGoal * Median(baseline)),
                    Median(ratios) / kGoal);
    }
    return report.Finish();
}
