// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window's modality shown with real clicks through an X server:
// a probe program runs on its own Xvfb, and xdotool clicks a button of
// another window while a printer wait shows the progress window, then after
// it. The click during the wait must be lost, the one after must land.
// Skips, saying why, where Xvfb or xdotool is missing.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A line of the probe's output that starts with prefix, waiting up to ms.
QString AwaitLine(QProcess& probe, const QString& prefix, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        while (probe.canReadLine()) {
            const QString line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
        if (probe.state() == QProcess::NotRunning)
            break;
        probe.waitForReadyRead(100);
    }
    return QString();
}

bool Click(const QString& display, const QStringList& at)
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), at.value(0), at.value(1), QStringLiteral("sleep"),
                   QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

TEST(ProgressModalityTest, AClickOnAnotherWindowDuringAWaitIsHeldBackAndOneAfterItLands)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "needs Xvfb (package xvfb) and xdotool (package xdotool) to click through an X server";

    // An X server of our own; it names its display on stdout.
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    const auto stopServer = std::unique_ptr<QProcess, void (*)(QProcess*)>(&server, [](QProcess* p) {
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
    });
    QString number;
    for (int i = 0; i < 100 && number.isEmpty() && server.state() == QProcess::Running; ++i) {
        server.waitForReadyRead(100);
        number = QString::fromUtf8(server.readLine()).trimmed();
    }
    ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start: " << server.readAllStandardError().toStdString();
    const QString display = QStringLiteral(":") + number;

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(TESSEL_MODALITY_PROBE), {});
    ASSERT_TRUE(probe.waitForStarted(5000));

    const QStringList button = AwaitLine(probe, QStringLiteral("button")).split(QLatin1Char(' '));
    ASSERT_EQ(button.size(), 2) << probe.readAllStandardError().toStdString();
    ASSERT_FALSE(AwaitLine(probe, QStringLiteral("shown")).isNull()) << probe.readAllStandardError().toStdString();
    ASSERT_TRUE(Click(display, button));
    EXPECT_EQ(AwaitLine(probe, QStringLiteral("during")), QStringLiteral("0"))
        << "the click went past the progress window";

    ASSERT_FALSE(AwaitLine(probe, QStringLiteral("ready")).isNull());
    ASSERT_TRUE(Click(display, button));
    probe.write("report\n");
    EXPECT_EQ(AwaitLine(probe, QStringLiteral("after")), QStringLiteral("1"))
        << "the click after the wait should land, and only it";
    EXPECT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
}

} // namespace
