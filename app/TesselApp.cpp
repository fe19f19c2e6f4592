// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TesselApp.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonControlPreferences.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonModalDialog.h"
#include "toolkit/NibLoader.h"
#include "windows/ChooserWindow.h"
#include "windows/ProfileNavigation.h"
// ProfileNavigation.h keeps QPointers to this and QFileDialog, which it only declares.
#include "windows/CommandCodes.h"
#include "windows/ProfilePreview.h"
#include "windows/ProgressWindowSink.h"
#include "windows/TesselWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <functional>

TesselApp* theApp = nullptr;

namespace {

// Calls done once, after window's first paint has finished (or after a short
// while for a window that is not drawn, such as one minimised at once).
class FirstPaintWatcher final : public QObject {
public:
    FirstPaintWatcher(QWidget* window, std::function<void()> done) : QObject(window), mDone(std::move(done))
    {
        if (window)
            window->installEventFilter(this);
        QTimer::singleShot(500, this, [this] { Finish(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { Finish(); });
        return false;
    }

private:
    void Finish()
    {
        if (!mDone)
            return;
        const std::function<void()> done = std::move(mDone);
        mDone = nullptr;
        deleteLater();
        done();
    }

    std::function<void()> mDone;
};

// The menu that carries the Preferences item, as its "menuID" property says.
constexpr int kApplicationMenuID = 128;
// The longest address a printer choice restores, in UTF-8 bytes.
constexpr qsizetype kMaxAddressBytes = 1023;

const QString kConnectTypeKey = QStringLiteral("ConnectType");
// Seconds a silent printer is waited for, as tesselctl --timeout says for one run.
const QString kPrinterTimeoutKey = QStringLiteral("PrinterTimeout");
const QString kConnectAddressKey = QStringLiteral("ConnectInfoAddress");

// The application's own preferences: no window, no settings of its own to
// load or save beyond what TesselApp writes through it.
class AppPreferences final : public CarbonControlPreferences {
public:
    explicit AppPreferences(const Bundle& bundle) : CarbonControlPreferences(bundle, nullptr) {}
    void LoadPreferences() override {}
    bool SavePreferences() override { return true; }
};

// The desktop's standard keys for the menu commands, beside the resource's own.
QKeySequence StandardKeyFor(uint32_t command)
{
    switch (command) {
    case kCommandAddProfile: return QKeySequence(QKeySequence::Open);
    case kCommandDeleteProfile: return QKeySequence(QKeySequence::Delete);
    case kCommandHelp: return QKeySequence(QKeySequence::HelpContents);
    case kCommandRefresh: return QKeySequence(QKeySequence::Refresh);
    case kHICommandClose: return QKeySequence(QKeySequence::Close);
    case kHICommandQuit: return QKeySequence(QKeySequence::Quit);
    // The keyboard's way to what a double-click on a row does, as file
    // managers rename with F2.
    case FourCharCode("edcm"): return QKeySequence(Qt::Key_F2);
    default: return {};
    }
}

} // namespace

TesselApp::TesselApp(const Bundle& bundle) : mBundle(bundle) { Initialize(); }

TesselApp::~TesselApp()
{
    SavePreferences();
    // The window saves its position and filters, and lets go of the
    // connection before it goes.
    delete mMainWindow;
    mMainWindow = nullptr;
    mConnection.reset();
    delete mMenuBar.data();
    // The progress window saves its position too; it must go while the
    // QApplication still exists.
    RemoveProgressWindow();
    if (CarbonApplication::Current() == this)
        CarbonApplication::SetCurrent(nullptr);
    if (theApp == this)
        theApp = nullptr;
}

void TesselApp::Initialize()
{
    mAppID = mBundle.Identifier();
    theApp = this;
    InitSystem();
    InstallHandlers();
    // The menus wait for the main window that carries them: a first start
    // paints its chooser without them.
    InitHelp();
}

void TesselApp::InitSystem()
{
    // Quitting is ours to decide: the main window stays hidden in a
    // hand-off, and the chooser closing must not end the program.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        application->setQuitOnLastWindowClosed(false);
    // Every printer exchange reports through the progress window, from now
    // until the destructor.
    InstallProgressWindow();
}

void TesselApp::InstallHandlers()
{
    InstallHandOffEvents();
    InstallApplicationEventHandlers();
}

void TesselApp::InstallApplicationEventHandlers() { CarbonApplication::SetCurrent(this); }

QMenuBar* TesselApp::GetMenuBar()
{
    if (!mMenusLoaded) {
        mMenusLoaded = true;
        InitMenus();
    }
    return mMenuBar;
}

void TesselApp::InitMenus()
{
    Result<QWidget*> loaded = LoadMenusFromNib(mBundle, QStringLiteral("Menus"), QStringLiteral("MainMenuX"));
    if (!loaded) {
        qWarning("tessel: %s", qPrintable(loaded.reason()));
        return;
    }
    mMenuBar = qobject_cast<QMenuBar*>(loaded.value());
    if (!mMenuBar) {
        qWarning("tessel: Menus: \"MainMenuX\" is not a menu bar");
        delete loaded.value();
        return;
    }
    const QList<QMenu*> menus = mMenuBar->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        const bool applicationMenu = menu->property("menuID").toInt() == kApplicationMenuID;
        bool prefFound = false;
        for (QAction* action : menu->actions()) {
            const uint32_t command = GetCommandID(action);
            if (const QKeySequence key = StandardKeyFor(command); !key.isEmpty())
                action->setShortcut(key);
            // The first Preferences item of the application menu gets its key.
            if (applicationMenu && !prefFound && command == kCommandPreferences) {
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Semicolon));
                prefFound = true;
            }
        }
    }
    for (QAction* action : mMenuBar->actions()) {
        if (QMenu* menu = action->menu())
            CarbonApplication::AttachMenu(menu);
    }
}

void TesselApp::InitHelp()
{
    TesselInfo info(&mBundle);
    CarbonHelpButton::SetHelpBookName(info.GetHelpName(0));
}

void TesselApp::Start()
{
    InitWindows();
    mNotStarted = false;
}

void TesselApp::InitWindows()
{
    if (mMainWindow)
        return;
    // The restore is a printer flow like any other: without a reset first,
    // its first wait would show the progress window at once, on every start.
    ProgressDialogReset();
    // Makes the main window when a printer is saved; the chooser of a first
    // start paints first and has it made after.
    LoadPreferences();
    if (!mPrinterReady && !mRestoring)
        ChoosePrinter();
}

void TesselApp::CreateMainWindow()
{
    if (mMainWindow)
        return;
    mMainWindow = new TesselWindow(mBundle, QStringLiteral("Main"), QStringLiteral("Main"));
    // The menu's add flow picks its file in the profile chooser with its preview.
    const Bundle& bundle = mBundle;
    mMainWindow->SetFileChooser([&bundle](QWidget* parent, uint32_t versionMin, uint32_t versionMax) {
        ProfileNavigation navigation(parent, bundle);
        navigation.SetSupportProfileVersion(versionMin, versionMax);
        QString file;
        if (!navigation.DoDialog() || !navigation.GetChosenFile(file))
            return QString();
        return file;
    });
    if (QWidget* window = mMainWindow->GetWindowRef(); window && GetMenuBar()) {
        if (auto* main = qobject_cast<QMainWindow*>(window))
            main->setMenuBar(mMenuBar);
        else if (QLayout* layout = window->layout())
            layout->setMenuBar(mMenuBar);
        else
            mMenuBar->setParent(window);
    }
    // Profiles dropped on the window queue like files handed over.
    mMainWindow->SetFilesDroppedHandler([this](const QStringList& paths) { HandleVantrelEvent(paths); });
}

void TesselApp::ShowMainWindow()
{
    if (!mMainWindow)
        return;
    mMainWindow->Show();
    mMainWindow->Select();
}

void TesselApp::LoadPreferences()
{
    AppPreferences preferences(mBundle);
    // Read before the first link, which takes it; the link clamps it to a day.
    if (const int32_t seconds = preferences.LoadPreference(kPrinterTimeoutKey); seconds > 0)
        PrinterConnection::SetDefaultTimeoutTicks(uint32_t(seconds) * kTicksPerSecond);
    const int32_t type = preferences.LoadPreference(kConnectTypeKey);
    if (type == -1)
        return;
    const QString address = preferences.LoadPreferenceString(kConnectAddressKey);
    if (address.isNull())
        return;
    // Only the two transports exist, and a longer address cannot be the
    // one a chooser stored: both count as no saved printer.
    const auto connectionType = static_cast<ConnectionType>(type & 0xff);
    const QByteArray utf8 = address.toUtf8();
    if ((connectionType != kConnectionTCP && connectionType != kConnectionUSB) || utf8.size() > kMaxAddressBytes)
        return;
    CreateMainWindow();

    if (mLaunchByVantrel) {
        // A hand-off shows no main window: the edit dialog needs the list first.
        mPrinterReady = RestorePrinter(connectionType, utf8);
        return;
    }
    // Paint first, then ask the printer: a slow or absent printer must not
    // keep the window from the screen.
    mRestoring = true;
    mMainWindow->ShowConnecting(address);
    ShowMainWindow();
    new FirstPaintWatcher(mMainWindow->GetWindowRef(), [this, connectionType, utf8] {
        if (!mRestoring)
            return;
        mRestoring = false;
        if (mQuitting || !mMainWindow)
            return;
        mPrinterReady = RestorePrinter(connectionType, utf8);
        if (!mPrinterReady)
            ChoosePrinter();
    });
}

bool TesselApp::RestorePrinter(ConnectionType type, const QByteArray& address)
{
    // Cancel and a quit reach the check: a saved printer gone silent must
    // not hold the start for the whole time-out.
    mConnection = CreateCancellableConnection(type, PrinterConnectInfo {address});
    if (!mConnection)
        return false;
    mMainWindow->SetConnection(mConnection.get());
    return mMainWindow->Refresh();
}

void TesselApp::SavePreferences()
{
    AppPreferences preferences(mBundle);
    if (mPrinterReady && mConnection) {
        preferences.SavePreference(kConnectTypeKey, static_cast<int32_t>(mConnection->GetConnectionType()));
        if (const PrinterConnectInfo* info = mConnection->GetConnectionInfo())
            preferences.SavePreferenceString(kConnectAddressKey, QString::fromUtf8(info->address));
    }
    preferences.SynchronizePrefs();
}

void TesselApp::ChoosePrinter()
{
    // A quit that came first (SIGTERM during start-up) ends the program:
    // a dialog run after the loop was told to end returns at once, and
    // asking again would spin for ever.
    if (mQuitting)
        return;
    QWidget* parent = mMainWindow ? mMainWindow->GetChooserParent() : nullptr;
    auto chooser =
        std::make_unique<ChooserWindow>(mBundle, QStringLiteral("Chooser"), QStringLiteral("Picker"), parent);
    if (mMainWindow)
        mMainWindow->Hide();
    chooser->Show();
    // First start: the main window is made once the chooser is on the screen.
    if (!mMainWindow)
        new FirstPaintWatcher(chooser->GetWindowRef(), [this] {
            if (!mQuitting)
                CreateMainWindow();
        });

    for (;;) {
        if (CarbonModalDialog::RunCarbonModalDialog(chooser.get()) || mQuitting) {
            chooser->Hide();
            if (mPrinterReady && !mLaunchByVantrel)
                ShowMainWindow();
            else
                QuitApplicationEventLoop();
            break;
        }
        CreateMainWindow();
        // The window lets go of the old connection before it is destroyed.
        if (mMainWindow)
            mMainWindow->SetConnection(nullptr);
        mConnection.reset();
        mConnection = CreatePrinterConnection(*chooser);
        if (mMainWindow)
            mMainWindow->SetConnection(mConnection.get());
        // A printer gone between the chooser's probe and ours leaves no
        // connection at all, which must not pass for a working printer.
        if (mConnection && mMainWindow && mMainWindow->Refresh()) {
            chooser->Hide();
            mPrinterReady = true;
            // A hand-off shows no main window, also when its printer had to
            // be chosen first: the edit dialog comes up on its own.
            if (!mLaunchByVantrel)
                ShowMainWindow();
            break;
        }
        CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                                 &mBundle);
        ProgressDialogReset();
    }
}

bool TesselApp::AddProfile(const QString& file)
{
    if (!mMainWindow)
        return false;
    // A folder, a pipe or a file that cannot be read gets the flow's own
    // alert here and never reaches the reader or the printer.
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        ProgressDialogReset();
        CarbonAlert::ErrorDialog(QStringLiteral("ProfileError"), QStringLiteral("ProfileErrorDesc"), &mBundle);
        return true;
    }
    return mMainWindow->DoAddProfile(file, true);
}

bool TesselApp::HandleCommand(uint32_t command) { return HandleCommandEvent(kEventCommandProcess, command) == kNoErr; }

bool TesselApp::UpdateCommandStatus(uint32_t command, QAction& item)
{
    switch (command) {
    case 0: return false;
    case kHICommandAbout:
    case kHICommandClose:
    case kHICommandQuit: item.setEnabled(true); return true;
    case kCommandPreferences: item.setEnabled(false); return true;
    default: return false;
    }
}

OSStatus TesselApp::HandleCommandEvent(uint32_t kind, uint32_t command, QAction* item)
{
    ProgressDialogReset();
    if (kind == kEventCommandUpdateStatus)
        return item && UpdateCommandStatus(command, *item) ? kNoErr : kEventNotHandledErr;
    if (kind != kEventCommandProcess)
        return kNoErr;

    ++mCommandDepth;
    OSStatus status = kNoErr;
    switch (command) {
    case kCommandChoosePrinter: ChoosePrinter(); break;
    case kCommandAddProfile:
        if (mMainWindow && mConnection && !mMainWindow->DoAddProfile()) {
            CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                                     &mBundle);
            ChoosePrinter();
        }
        break;
    case kCommandDeleteProfile:
        if (mMainWindow && mConnection)
            mMainWindow->DoDeleteProfile();
        break;
    case kCommandHelp: DoHelp(); break;
    case kHICommandAbout: DoAboutBox(); break;
    case kCommandPreferences: break;
    case kHICommandQuit:
        SetDone();
        QuitApplicationEventLoop();
        break;
    default: status = kEventNotHandledErr; break;
    }
    --mCommandDepth;
    // Files handed over while the command ran wait for it to end.
    if (!mPendingFiles.empty() && mQueueTimer)
        mQueueTimer->start();
    return status;
}

void TesselApp::DoHelp()
{
    TesselInfo info(&mBundle);
    // A page that cannot be opened raises "NoHelpError" there.
    CarbonHelpButton::GotoPage(mBundle, info.GetHelpName(1));
}

void TesselApp::DoAboutBox()
{
    TesselInfo info(&mBundle);
    CarbonAlert alert(CarbonAlert::kAlertPlainAlert, QStringLiteral("AboutTitle"), info.GetBundleInfoString(),
                      &mBundle);
    alert.SetDefaultButtonText(CarbonAlert::ButtonText::Standard());
    alert.Show();
    ProgressDialogReset();
}

void TesselApp::Run()
{
    // A quit that came before the loop (a launch whose chooser was
    // cancelled inside a test's direct call) leaves nothing to run.
    if (mQuitting)
        return;
    QCoreApplication::exec();
}

void TesselApp::QuitApplicationEventLoop()
{
    // Work under way stops as its Cancel would, so that quitting never
    // waits for an upload: the menu, tessel --quit and SIGTERM all come here.
    if (mMainWindow)
        mMainWindow->CancelWork();
    else // a first start's chooser, before the main window is made
        CancellableWork::CancelAll();
    mQuitting = true;
    if (!mQuitTimer) {
        mQuitTimer = new QTimer(this);
        mQuitTimer->setInterval(20);
        connect(mQuitTimer, &QTimer::timeout, this, &TesselApp::CheckQuit);
    }
    mQuitTimer->start();
    CheckQuit();
}

void TesselApp::CheckQuit()
{
    // Ending the loop of QApplication ends every loop nested in it, and a
    // dialog whose loop ends that way would read as accepted. So the
    // running dialogs are cancelled first, innermost first, and the
    // application's loop ends only once they have all returned.
    // An alert or a file dialog runs a loop of its own over ours, which
    // nothing else would end: it is rejected, its harmless answer.
    if (auto* plain = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        plain && !CarbonWindow::FromWidget(plain)) {
        plain->reject();
        return;
    }
    if (auto* dialog = dynamic_cast<CarbonModalDialog*>(GetFrontWindow()); dialog && dialog->IsRunning()) {
        dialog->Cancel();
        return;
    }
    if (QThread::currentThread()->loopLevel() > 1)
        return;
    mQuitTimer->stop();
    QCoreApplication::exit(0);
}
