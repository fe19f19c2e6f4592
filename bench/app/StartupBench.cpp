// tessel from its launch to its first painted main window, against a minimal
// Qt Widgets program that shows one window, measured in the same run, on the
// offscreen platform. tessel starts as a user's next launch does: with a
// saved printer (the simulator on loopback, a few profiles stored) that it
// restores and lists before it shows the window. Both programs carry the same
// paint probe, which reports their first paint and ends them.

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

constexpr int kRounds = 15;
constexpr double kTarget = 1.5;
const char kAddress[] = "127.0.0.234";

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

    SimulatorProcess printer {QLatin1String(kAddress)};
    if (const QString error = printer.Start(); !error.isEmpty()) {
        report.Failed("tessel start-up / minimal window", error.toStdString());
        return report.Finish();
    }
    // A dozen stored profiles, as a working printer has.
    for (int i = 0; i < 12; ++i) {
        const QString kind = i % 2 ? QStringLiteral("printer") : QStringLiteral("cmyk");
        QProcess ctl;
        ctl.start(bin + QStringLiteral("/tesselctl"),
                  {QStringLiteral("-p"), QLatin1String(kAddress), QStringLiteral("add"),
                   QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc"), QStringLiteral("--kind"),
                   kind});
        ctl.waitForFinished(20000);
    }

    QTemporaryDir config;
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    {
        QSettings settings(config.path() + QStringLiteral("/org.tessel.Tessel.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ConnectType"), 1);
        settings.setValue(QStringLiteral("ConnectInfoAddress"), QLatin1String(kAddress));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TESSEL_PROBE_PLUGIN_DIR));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselpaintprobe"));
    environment.insert(QStringLiteral("TESSEL_PAINT_PROBE"), QStringLiteral("Main"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    // Alternating rounds, so that a busy moment of the machine hits both.
    std::vector<double> ours;
    std::vector<double> baseline;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double minimal = TimeToFirstPaint(bin + QStringLiteral("/StartupBaselineWindow"), {}, environment);
        const double tessel = TimeToFirstPaint(bin + QStringLiteral("/tessel"), {}, environment);
        if (minimal < 0 || tessel < 0) {
            report.Failed("tessel start-up / minimal window",
                          tessel < 0 ? "tessel showed no main window" : "the minimal program showed no window");
            return report.Finish();
        }
        baseline.push_back(minimal);
        ours.push_back(tessel);
        ratios.push_back(tessel / minimal);
    }
    std::printf("%d rounds; medians: tessel %.1f ms, minimal window %.1f ms\n", kRounds, Median(ours),
                Median(baseline));
    // Judged on the median of the rounds' ratios: the machine's load moves
    // both programs of a round alike.
    report.AtMost("tessel start-up to first painted main window / minimal Qt window", Milli(Median(ours)),
                  Milli(Median(baseline)), kTarget, Median(ratios));
    return report.Finish();
}
