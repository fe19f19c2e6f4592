// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QByteArray>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// What the real-process tests share: a user's folders (preferences, runtime
// folder, the driver's log) and tessel processes started with them on the
// offscreen platform, with the test driver plugin loaded into them.
class UserFolders {
public:
    UserFolders();

    // Replaces the preferences file. Discovery always stays on loopback.
    void WritePreferences(const QMap<QString, QVariant>& values);
    // The stored value, or an invalid QVariant.
    QVariant Preference(const QString& key) const;
    QString PreferencesPath() const;
    QString RuntimeDir() const { return mRuntime.path(); }
    QString LogPath() const { return mConfig.path() + QStringLiteral("/driver.log"); }
    // The driver's log lines so far ("shown Horizontal", ...).
    QStringList Log() const;
    // The "shown"/"hidden" lines only.
    QStringList Windows() const;
    // Where the driver last saw key of window on screen ("place WINDOW KEY
    // X Y"); (-1, -1) when it never did.
    QPoint Place(const QString& window, const QString& key) const;

    QProcessEnvironment Environment(const QString& script) const;

    // Later processes run on this X server (with the driver logging where
    // their controls are) instead of the offscreen platform.
    void SetDisplay(const QString& display) { mDisplay = display; }
    // Later processes run in this locale ("ja_JP.UTF-8"); empty: the test's own.
    void SetLocale(const QString& locale) { mLocale = locale; }
    // Later processes log their windows' paints ("painted NAME") on the
    // offscreen platform too.
    void SetLogPaints(bool paints) { mLogPaints = paints; }

private:
    QString mDisplay;
    QString mLocale;
    bool mLogPaints = false;
    QTemporaryDir mConfig;
    QTemporaryDir mRuntime;
};

class TesselProcess {
public:
    TesselProcess(const UserFolders& user, const QStringList& arguments, const QString& script = {});
    ~TesselProcess();

    // Waits at most ms for the end; the exit code, or -1 when still running
    // (or it crashed).
    int WaitForExit(int ms = 30000);
    bool IsRunning() const;
    void Terminate();
    QByteArray StandardError();
    // Every thread's stack of the running program, for the report of one
    // that does not end; says so where gdb is missing.
    QString Backtrace() const;

private:
    QProcess mProcess;
};

// Runs tessel to its end (at most ms); the exit code or -1.
int RunTessel(const UserFolders& user, const QStringList& arguments, const QString& script = {}, int ms = 30000,
              QByteArray* standardError = nullptr);

// Waits until the driver's log of user holds line (at most ms).
bool WaitForLog(const UserFolders& user, const QString& line, int ms = 20000);

// Waits until done() holds (at most ms): for what the running program logs
// after the line a test waited for.
bool WaitUntil(const std::function<bool()>& done, int ms = 20000);

QString TesselPath();
