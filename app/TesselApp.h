// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterConnection.h"
#include "toolkit/CarbonApplication.h"
#include "toolkit/CarbonEvents.h"

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class Bundle;
class HandOffServer;

class QTimer;
class QuitSignals;
class TesselWindow;

// The one application object. It owns the main window and the current
// printer connection (the window only borrows it), restores the last printer
// at start or runs the printer chooser, carries out the application's
// commands, and writes the printer choice to the preferences when destroyed.
//
// The launch arguments and the hand-off socket stand in for the open
// application, open documents and quit events: main posts the launching
// event, and a later launch's files arrive through the HandOffServer. Files
// are added one after another from a queue, never one flow inside another.
//
// Every way out ends the event loop; the destructor then saves the
// preferences, destroys the main window (which saves its own settings), the
// connection and, last, the progress window. Main thread only; one at a time.
class TesselApp : public QObject, public CarbonApplication {
    Q_OBJECT
public:
    explicit TesselApp(const Bundle& bundle);
    ~TesselApp() override;

    // The application's command table. kind is kEventCommandProcess or
    // kEventCommandUpdateStatus (item then names the menu item).
    virtual OSStatus HandleCommandEvent(uint32_t kind, uint32_t command, QAction* item = nullptr);
    bool UpdateCommandStatus(uint32_t command, QAction& item) override;
    bool HandleCommand(uint32_t command) override;
    virtual void LoadPreferences();
    // Writes the printer choice (only once a printer was ready) and
    // synchronises; a failed write shows "FileNotCreatedError".
    virtual void SavePreferences();
    virtual void ChoosePrinter();
    // The add flow for one local file, printer selection allowed.
    virtual bool AddProfile(const QString& file);

    // The launching event, delivered from the event loop once Run starts:
    // open documents when openDocuments (files may be empty), else open
    // application.
    void PostLaunchEvent(bool openDocuments, const QStringList& files);
    // Listens for later launches at socketPath; false (with the reason on
    // stderr) leaves the program running without the hand-off.
    bool ListenForHandOff(const QString& socketPath);
    // Runs the event loop until a quit path ends it.
    void Run();

    void Start();
    void DoAboutBox();
    void SetDone() { mDone = true; }
    void SetLaunchByVantrel(bool flag) { mLaunchByVantrel = flag; }

    // The three events. Open documents also serves files dropped on the
    // main window or handed over by another launch.
    void HandleOpenApplication();
    void HandleQuitRequest();
    void HandleVantrelEvent(const QStringList& files);

    // Ends the application's event loop: modal dialogs still running are
    // cancelled first, and the loop ends once they have all returned.
    void QuitApplicationEventLoop();

    TesselWindow* GetMainWindow() const { return mMainWindow; }
    PrinterConnection* GetConnection() const { return mConnection.get(); }
    // Loaded from "Menus" when first asked for (the main window carries it).
    QMenuBar* GetMenuBar();
    bool IsPrinterReady() const { return mPrinterReady; }
    bool IsDone() const { return mDone; }
    bool IsQuitting() const { return mQuitting; }
    bool IsLaunchByVantrel() const { return mLaunchByVantrel; }
    const Bundle& GetBundle() const { return mBundle; }

private:
    void Initialize();
    void InitSystem();
    void InstallHandlers();
    void InstallHandOffEvents();
    void InstallApplicationEventHandlers();
    void InitMenus();
    void InitHelp();
    void InitWindows();
    // Makes the main window, hidden, with its menu bar, when there is none yet.
    void CreateMainWindow();
    void ShowMainWindow();
    void DoHelp();
    void Activate();
    // Adds the queued files one after another, unless a flow or a modal
    // dialog is already under way; then a timer tries again later.
    void AddQueuedProfiles();
    bool IsBusy() const;
    void CheckQuit();
    // Connects to the saved printer and reads its list into the main window.
    bool RestorePrinter(ConnectionType type, const QByteArray& address);

    const Bundle& mBundle;
    QString mAppID;
    TesselWindow* mMainWindow = nullptr;
    std::unique_ptr<PrinterConnection> mConnection;
    bool mPrinterReady = false;
    // The main window is up and the saved printer not yet asked.
    bool mRestoring = false;
    bool mLaunchByVantrel = false;
    bool mNotStarted = true;
    bool mDone = false;

    // The menu bar from "Menus", carried by the main window once it exists.
    QPointer<QMenuBar> mMenuBar;
    bool mMenusLoaded = false;
    HandOffServer* mHandOff = nullptr;
    QuitSignals* mQuitSignals = nullptr;

    std::deque<QString> mPendingFiles;
    bool mAddingFiles = false;
    // True from the launching open-documents event until its files are done:
    // files handed over meanwhile join it, and the program still quits after them.
    bool mLaunchHandOffOpen = false;
    int mCommandDepth = 0;
    QTimer* mQueueTimer = nullptr;
    bool mQuitting = false;
    QTimer* mQuitTimer = nullptr;
};

// The application object, from its construction until its destruction.
extern TesselApp* theApp;
