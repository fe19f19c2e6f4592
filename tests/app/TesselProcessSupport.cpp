// SPDX-License-Identifier: GPL-3.0-or-later
#include "TesselProcessSupport.h"

#include "base/Bundle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

// Gives a test its own folders and runs tessel against them as a separate process. Environment()
// points that process at the folders the tests write and read, so preferences go in before the
// start, and the log and saved values come back through files. The process takes its environment
// when it starts, so preferences, display and locale must be set before a TesselProcess is made.
// The waits poll the log file. The folders go away with UserFolders, so it must outlive its
// processes; the runtime folder is closed to other users because tessel makes no socket in one
// they can reach.
UserFolders::UserFolders() { ::chmod(QFile::encodeName(mRuntime.path()).constData(), 0700); }

QString UserFolders::PreferencesPath() const { return mConfig.path() + QStringLiteral("/org.tessel.Tessel.ini"); }

void UserFolders::WritePreferences(const QMap<QString, QVariant>& values)
{
    // QSettings merges into an existing file, so without this, keys from an earlier call or saved
    // by tessel itself would survive.
    QFile::remove(PreferencesPath());
    QSettings settings(PreferencesPath(), QSettings::IniFormat);
    // The chooser's discovery asks no one beyond this machine.
    settings.setValue(QStringLiteral("DiscoveryAddress"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("DiscoveryPort"), 9);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

QVariant UserFolders::Preference(const QString& key) const
{
    QSettings settings(PreferencesPath(), QSettings::IniFormat);
    return settings.value(key);
}

QStringList UserFolders::Log() const
{
    QFile file(LogPath());
    // No log yet reads as no lines, so a wait may begin before the driver has made the file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QPoint UserFolders::Place(const QString& window, const QString& key) const
{
    QPoint at(-1, -1);
    // The closing space ends the key, so "chng" does not match a longer key that begins with it.
    // "place Main chng 120 45" leaves "120 45", giving (120, 45); a later line for the same key
    // replaces it.
    const QString prefix = QStringLiteral("place %1 %2 ").arg(window, key);
    for (const QString& line : Log()) {
        if (line.startsWith(prefix)) {
            const QStringList xy = line.mid(prefix.size()).split(QLatin1Char(' '));
            at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        }
    }
    return at;
}

QStringList UserFolders::Windows() const
{
    QStringList windows;
    for (const QString& line : Log()) {
        if (line.startsWith(QLatin1String("shown ")) || line.startsWith(QLatin1String("hidden ")))
            windows.append(line);
    }
    return windows;
}

QProcessEnvironment UserFolders::Environment(const QString& script) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), mConfig.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TESSEL_DRIVER_PLUGIN_DIR));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesseltestdriver"));
    environment.insert(QStringLiteral("TESSEL_DRIVER_LOG"), LogPath());
    environment.insert(QStringLiteral("TESSEL_DRIVER_SCRIPT"), script);
    if (mLogPaints)
        environment.insert(QStringLiteral("TESSEL_DRIVER_PLACES"), QStringLiteral("1"));
    // Must follow the offscreen defaults, since these inserts replace them.
    if (!mDisplay.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), mDisplay);
        environment.insert(QStringLiteral("TESSEL_DRIVER_PLACES"), QStringLiteral("1"));
        // xdotool's two clicks must stay one double-click however loaded the
        // machine; a second apart still reads as two clicks to nothing else
        // the tests click (a different place).
        environment.insert(QStringLiteral("TESSEL_DRIVER_DOUBLE_CLICK_MS"), QStringLiteral("1000"));
        // On a real display Qt reaches the session bus through libdbus, which
        // keeps allocations to the end; in a sanitizer build the leak check
        // passes over it and fontconfig, as the widget tests' own does.
        const QString suppressions = mConfig.path() + QStringLiteral("/leaks.supp");
        QFile file(suppressions);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("leak:libdbus-1.so\nleak:libfontconfig.so\n");
        // Options are separated by colons, so any the test run already has are kept: "verbosity=1"
        // becomes "verbosity=1:suppressions=" and the path.
        const QString options = environment.value(QStringLiteral("LSAN_OPTIONS"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           (options.isEmpty() ? QString() : options + QLatin1Char(':'))
                               + QStringLiteral("suppressions=") + suppressions);
    }
    if (!mLocale.isEmpty()) {
        environment.insert(QStringLiteral("LANG"), mLocale);
        environment.insert(QStringLiteral("LC_ALL"), mLocale);
        // LANGUAGE can outrank LC_ALL when translations are chosen, so the test's own must not
        // leak in.
        environment.remove(QStringLiteral("LANGUAGE"));
    }
    return environment;
}

QString TesselPath() { return ExecutableDir() + QStringLiteral("/tessel"); }

TesselProcess::TesselProcess(const UserFolders& user, const QStringList& arguments, const QString& script)
{
    mProcess.setProcessEnvironment(user.Environment(script));
    mProcess.start(TesselPath(), arguments);
    mProcess.waitForStarted(10000);
}

TesselProcess::~TesselProcess()
{
    // A test that stops early at a failed assertion leaves no tessel behind.
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

int TesselProcess::WaitForExit(int ms)
{
    // waitForFinished() also returns false when the process had already ended, so only the state
    // tells a timeout from an earlier exit.
    if (!mProcess.waitForFinished(ms) && mProcess.state() != QProcess::NotRunning)
        return -1;
    return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
}

bool TesselProcess::IsRunning() const { return mProcess.state() != QProcess::NotRunning; }

void TesselProcess::Terminate() { mProcess.terminate(); }

QByteArray TesselProcess::StandardError() { return mProcess.readAllStandardError(); }

QString TesselProcess::Backtrace() const
{
    if (mProcess.state() == QProcess::NotRunning)
        return QStringLiteral("(not running)");
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return QStringLiteral("(no gdb for a backtrace)");
    QProcess debugger;
    // Keeps gdb's own complaints, such as a refused attach, in the returned text.
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(gdb,
                   {QStringLiteral("-p"), QString::number(mProcess.processId()), QStringLiteral("-batch"),
                    QStringLiteral("-nx"), QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
    // After a timeout, whatever gdb had printed so far is still returned.
    if (!debugger.waitForFinished(30000))
        debugger.kill();
    return QString::fromLocal8Bit(debugger.readAll());
}

int RunTessel(const UserFolders& user, const QStringList& arguments, const QString& script, int ms,
              QByteArray* standardError)
{
    // Being local, a process still running after ms is killed on return.
    TesselProcess process(user, arguments, script);
    const int code = process.WaitForExit(ms);
    if (standardError)
        *standardError = process.StandardError();
    return code;
}

bool WaitForLog(const UserFolders& user, const QString& line, int ms)
{
    // Only a whole line matches, so a half-written one is found on a later poll. Lines from an
    // earlier run match too; remove the log before waiting on a new process.
    return WaitUntil([&] { return user.Log().contains(line); }, ms);
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done())
            return true;
        QThread::msleep(20);
    }
    // One last look catches what came true during the final sleep, and makes ms = 0 a single
    // check.
    return done();
}
