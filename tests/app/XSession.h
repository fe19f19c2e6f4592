// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb) with a window manager (openbox) on
// it, and a person's keyboard and mouse through xdotool: what the offscreen
// platform cannot show (focus, the default button, a title-bar close).
//
//     XSession x;
//     if (const QString missing = XSession::MissingTool(); !missing.isEmpty())
//         GTEST_SKIP() << missing;
//     ASSERT_EQ(x.Start(), QString());
//     user.SetDisplay(x.Display());
//     x.Click(at, 2); x.Type("text"); x.Key("Return");
class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Which of the programs is missing, with its Debian package; empty when
    // none is.
    static QString MissingTool();

    // Empty once the server and the window manager run, else why not.
    QString Start();
    const QString& Display() const { return mDisplay; }

    // xdotool with these arguments on this display; false when it failed.
    bool Xdotool(const QStringList& arguments);
    bool Click(QPoint at, int count = 1);
    // The same once the pointer, brought to at, is over the X window
    // window: a closing dialog's frame can stand there a while after the
    // dialog is gone, and takes the clicks. False when it never was.
    bool ClickOn(QPoint at, qulonglong window, int count = 1);
    // Key names as xdotool knows them ("Return", "ctrl+a", "Escape").
    bool Key(const QString& keys);
    // Text typed key by key, any script.
    bool Type(const QString& text);
    // The whole screen as a PNG.
    bool Screenshot(const QString& path);

private:
    QProcessEnvironment Environment() const;

    bool AwaitWindowManager();
    // The window under the pointer, a child of the root; 0 when unknown.
    qulonglong WindowUnderPointer();
    // The child of the root that holds window (its frame); 0 when unknown.
    qulonglong TopLevelOf(qulonglong window);
    bool BindKeys(const QString& text);

    QProcess mServer;
    QProcess mWindowManager;
    QString mDisplay;
    // Characters the keyboard map gained, and the key codes still free.
    QSet<char32_t> mBound;
    QList<int> mFreeKeycodes;
    bool mKeycodesRead = false;
};
