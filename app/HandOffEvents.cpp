// SPDX-License-Identifier: GPL-3.0-or-later
// The three events the program takes: open application, open documents and
// quit. On this platform they come from the launch arguments, from later
// launches through the hand-off socket, from SIGTERM and SIGINT, and from
// the desktop's log-out.

#include "app/HandOff.h"
#include "app/QuitSignals.h"
#include "app/TesselApp.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonModalDialog.h"
#include "windows/TesselWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// An add reads a file, builds a dialog and sends a profile; what it frees
// leaves free pages between the allocations that stay, and the allocator
// keeps them. Handing them back keeps the resident size to what is in use
// over hundreds of adds.
void ReleaseFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void TesselApp::InstallHandOffEvents()
{
    mQuitSignals = new QuitSignals(this);
    connect(mQuitSignals, &QuitSignals::Quit, this, [this](int) { HandleQuitRequest(); });

    // Log-out: the session manager asks for the settings now, and the
    // session then ends the program as a quit event would.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            SavePreferences();
            HandleQuitRequest();
        });
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { SetDone(); });
    }

    mHandOff = new HandOffServer(this);
    connect(mHandOff, &HandOffServer::OpenDocuments, this, &TesselApp::HandleVantrelEvent);
    connect(mHandOff, &HandOffServer::QuitRequested, this, &TesselApp::HandleQuitRequest);
    connect(mHandOff, &HandOffServer::ActivateRequested, this, &TesselApp::Activate);
    connect(mHandOff, &HandOffServer::PeerRefused, this,
            [](long long user) { std::fprintf(stderr, "tessel: refused a hand-off from user %lld\n", user); });

    mQueueTimer = new QTimer(this);
    mQueueTimer->setSingleShot(true);
    mQueueTimer->setInterval(200);
    connect(mQueueTimer, &QTimer::timeout, this, &TesselApp::AddQueuedProfiles);
}

bool TesselApp::ListenForHandOff(const QString& socketPath)
{
    Result<bool> listening = mHandOff->Listen(socketPath);
    if (!listening) {
        std::fprintf(stderr, "tessel: %s; later launches will not hand their files over\n",
                     qPrintable(listening.reason()));
        return false;
    }
    return true;
}

void TesselApp::PostLaunchEvent(bool openDocuments, const QStringList& files)
{
    QTimer::singleShot(0, this, [this, openDocuments, files] {
        if (openDocuments)
            HandleVantrelEvent(files);
        else
            HandleOpenApplication();
    });
}

void TesselApp::HandleQuitRequest()
{
    SetDone();
    QuitApplicationEventLoop();
}

void TesselApp::HandleOpenApplication()
{
    SetLaunchByVantrel(false);
    if (mNotStarted)
        Start();
    else
        Activate();
}

void TesselApp::Activate()
{
    // A second plain launch: bring forward what the user works in.
    if (CarbonWindow* front = GetFrontWindow()) {
        front->Select();
        return;
    }
    if (mPrinterReady && !mLaunchByVantrel && mMainWindow) {
        mMainWindow->Show();
        mMainWindow->Select();
    }
}

void TesselApp::HandleVantrelEvent(const QStringList& files)
{
    if (mQuitting)
        return;
    const bool launching = mNotStarted;
    if (launching) {
        mLaunchByVantrel = true;
        mNotStarted = false;
        mLaunchHandOffOpen = true;
    } else if (!mLaunchHandOffOpen) {
        mLaunchByVantrel = false;
    }
    // Files handed over during the launch's own flows join its queue, and
    // the program still quits after the last of them.
    for (const QString& file : files)
        mPendingFiles.push_back(file);

    if (launching) {
        Start();
        AddQueuedProfiles();
        mLaunchHandOffOpen = false;
        SetDone();
        QuitApplicationEventLoop();
        return;
    }
    Activate();
    AddQueuedProfiles();
}

bool TesselApp::IsBusy() const
{
    if (mAddingFiles || mCommandDepth > 0)
        return true;
    // A dialog, an alert or the progress window is up, or a printer
    // exchange dispatches events from inside some handler.
    if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1)
        return true;
    auto* dialog = dynamic_cast<CarbonModalDialog*>(GetFrontWindow());
    return dialog && dialog->IsRunning();
}

void TesselApp::AddQueuedProfiles()
{
    // The launching event runs before the loop is busy with anything else;
    // every later one waits until no flow or dialog is under way.
    const bool launchRun = mLaunchHandOffOpen && !mAddingFiles && mCommandDepth == 0;
    if (!launchRun && IsBusy()) {
        if (!mAddingFiles && !mPendingFiles.empty())
            mQueueTimer->start();
        return;
    }
    mAddingFiles = true;
    while (!mPendingFiles.empty() && !mQuitting) {
        const QString file = mPendingFiles.front();
        mPendingFiles.pop_front();
        // With no printer (a cancelled chooser) nothing goes further.
        if (!mConnection || !mMainWindow)
            continue;
        ProgressDialogReset();
        AddProfile(file);
        ProgressDialogReset();
    }
    if (mQuitting)
        mPendingFiles.clear();
    mAddingFiles = false;
    // Once the closed dialogs have been deleted.
    QTimer::singleShot(0, this, [] { ReleaseFreeHeap(); });
}
