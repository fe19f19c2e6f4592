// SPDX-License-Identifier: GPL-3.0-or-later
#include "XSession.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

namespace {

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

XSession::~XSession()
{
    Stop(mWindowManager);
    Stop(mServer);
}

QString XSession::MissingTool()
{
    const struct {
        const char* program;
        const char* package;
    } kTools[] = {{"Xvfb", "xvfb"}, {"openbox", "openbox"}, {"xdotool", "xdotool"}, {"import", "imagemagick"}};
    for (const auto& tool : kTools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty())
            return QStringLiteral("needs %1 (package %2) to try the windows as a person would")
                .arg(QLatin1String(tool.program), QLatin1String(tool.package));
    }
    return {};
}

QProcessEnvironment XSession::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), mDisplay);
    return environment;
}

QString XSession::Start()
{
    // The server names its display on the descriptor it is given.
    mServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!mServer.waitForStarted(5000))
        return QStringLiteral("Xvfb did not start");
    QString number;
    QElapsedTimer timer;
    timer.start();
    while (number.isEmpty() && timer.elapsed() < 10000 && mServer.state() == QProcess::Running) {
        mServer.waitForReadyRead(100);
        number = QString::fromUtf8(mServer.readLine()).trimmed();
    }
    if (number.isEmpty())
        return QStringLiteral("Xvfb named no display: ") + QString::fromUtf8(mServer.readAllStandardError());
    mDisplay = QStringLiteral(":") + number;

    mWindowManager.setProcessEnvironment(Environment());
    mWindowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!mWindowManager.waitForStarted(5000))
        return QStringLiteral("openbox did not start");
    // The window manager is up once it has taken the root window; until then
    // a window would be mapped without a frame and focus of its own.
    timer.restart();
    while (timer.elapsed() < 10000) {
        QProcess props;
        props.setProcessEnvironment(Environment());
        props.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (props.waitForFinished(5000) && props.readAll().contains("window id"))
            return {};
        if (props.error() == QProcess::FailedToStart) {
            // No xprop: give openbox the moment it takes.
            QThread::msleep(700);
            return {};
        }
        QThread::msleep(100);
    }
    return QStringLiteral("openbox did not take the display");
}

bool XSession::Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment());
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(15000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

bool XSession::Click(QPoint at, int count)
{
    return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QString::number(count), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

bool XSession::Key(const QString& keys)
{
    return Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool XSession::Type(const QString& text)
{
    return Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool XSession::Screenshot(const QString& path)
{
    QProcess import;
    import.setProcessEnvironment(Environment());
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return import.waitForFinished(15000) && import.exitCode() == 0;
}
