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
    } kTools[] = {{"Xvfb", "xvfb"},          {"openbox", "openbox"},
                  {"xdotool", "xdotool"},    {"xmodmap", "x11-xserver-utils"},
                  {"xwininfo", "x11-utils"}, {"import", "imagemagick"}};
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

    // A window manager that finds the new display not yet open to it ends
    // at once; it is started again, a few times at most.
    QString ended;
    for (int attempt = 0; attempt < 3; ++attempt) {
        mWindowManager.setProcessEnvironment(Environment());
        mWindowManager.setProcessChannelMode(QProcess::MergedChannels);
        mWindowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!mWindowManager.waitForStarted(5000))
            return QStringLiteral("openbox did not start");
        if (AwaitWindowManager())
            return {};
        if (mWindowManager.state() == QProcess::Running)
            return QStringLiteral("openbox did not take the display");
        ended = QString::fromUtf8(mWindowManager.readAll()).trimmed();
        QThread::msleep(500);
    }
    return QStringLiteral("openbox ended: ") + ended;
}

// The window manager is up once it has taken the root window; until then a
// window would be mapped without a frame and focus of its own. False when
// it ended first, or never took it.
bool XSession::AwaitWindowManager()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && mWindowManager.state() == QProcess::Running) {
        QProcess props;
        props.setProcessEnvironment(Environment());
        props.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (props.waitForFinished(5000) && props.readAll().contains("window id"))
            return true;
        if (props.error() == QProcess::FailedToStart) {
            // No xprop: give openbox the moment it takes.
            QThread::msleep(700);
            return mWindowManager.state() == QProcess::Running;
        }
        mWindowManager.waitForFinished(100);
    }
    return false;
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
    // The pointer comes onto the place, as a hand brings it: a double-click
    // made where the pointer already rests since the last one, with no
    // motion in between, lost its second press under load.
    return Xdotool({QStringLiteral("mousemove"), QString::number(at.x() - 7), QString::number(at.y() - 3),
                    QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousemove"),
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"), QStringLiteral("0.2"),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

bool XSession::ClickOn(QPoint at, qulonglong window, int count)
{
    if (!Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}))
        return false;
    // The pointer finds the window manager's frame around a window.
    const qulonglong frame = TopLevelOf(window);
    if (!frame)
        return false;
    QElapsedTimer timer;
    timer.start();
    while (WindowUnderPointer() != frame) {
        if (timer.elapsed() > 10000)
            return false;
        mServer.waitForFinished(50);
    }
    return Click(at, count);
}

qulonglong XSession::WindowUnderPointer()
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment());
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    if (!xdotool.waitForFinished(15000) || xdotool.exitCode() != 0)
        return 0;
    for (const QByteArray& line : xdotool.readAllStandardOutput().split('\n')) {
        if (line.startsWith("WINDOW="))
            return line.mid(7).trimmed().toULongLong();
    }
    return 0;
}

qulonglong XSession::TopLevelOf(qulonglong window)
{
    // "Root window id: 0x..." and "Parent window id: 0x..." (with a name
    // after the number when the window has one).
    const auto id = [](const QByteArray& output, const QByteArray& label) -> qulonglong {
        const qsizetype at = output.indexOf(label);
        if (at < 0)
            return 0;
        const QByteArray rest = output.mid(at + label.size()).trimmed();
        return rest.left(rest.indexOf(' ') < 0 ? rest.size() : rest.indexOf(' ')).toULongLong(nullptr, 16);
    };
    for (int depth = 0; window && depth < 8; ++depth) {
        QProcess xwininfo;
        xwininfo.setProcessEnvironment(Environment());
        xwininfo.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window)});
        if (!xwininfo.waitForFinished(15000) || xwininfo.exitCode() != 0)
            return 0;
        const QByteArray output = xwininfo.readAllStandardOutput();
        const qulonglong root = id(output, "Root window id:");
        const qulonglong parent = id(output, "Parent window id:");
        if (!root || !parent)
            return 0;
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

bool XSession::Key(const QString& keys)
{
    return Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool XSession::Type(const QString& text)
{
    return BindKeys(text) && Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// xdotool types a character the keyboard map lacks by binding it to a spare
// key for that one key press and unbinding it at once; a program that reads
// the changed map only after the unbinding hears nothing, and under load the
// character is lost. Bound here for the session's life instead, each on a key
// of its own, so that the map a program reads always holds every character.
bool XSession::BindKeys(const QString& text)
{
    if (!mKeycodesRead) {
        mKeycodesRead = true;
        QProcess xmodmap;
        xmodmap.setProcessEnvironment(Environment());
        xmodmap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
        if (!xmodmap.waitForFinished(15000) || xmodmap.exitCode() != 0)
            return false;
        // "keycode  93 =" with nothing after it is a key without symbols.
        for (const QByteArray& line : xmodmap.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() == 3 && words[0] == "keycode" && words[2] == "=")
                mFreeKeycodes.append(words[1].toInt());
        }
    }
    QStringList expressions;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80 || mBound.contains(c))
            continue;
        if (mFreeKeycodes.isEmpty())
            return false;
        expressions
            << QStringLiteral("-e")
            << QStringLiteral("keycode %1 = U%2").arg(mFreeKeycodes.takeFirst()).arg(uint(c), 4, 16, QLatin1Char('0'));
        mBound.insert(c);
    }
    if (expressions.isEmpty())
        return true;
    QProcess xmodmap;
    xmodmap.setProcessEnvironment(Environment());
    xmodmap.start(QStringLiteral("xmodmap"), expressions);
    return xmodmap.waitForFinished(15000) && xmodmap.exitStatus() == QProcess::NormalExit && xmodmap.exitCode() == 0;
}

bool XSession::Screenshot(const QString& path)
{
    QProcess import;
    import.setProcessEnvironment(Environment());
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return import.waitForFinished(15000) && import.exitCode() == 0;
}
