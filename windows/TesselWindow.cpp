// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/TesselWindow.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnection.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonAlert.h"
#include "windows/CommandCodes.h"
#include "windows/EditProfileWindow.h"
#include "windows/PrinterLogWindow.h"
#include "windows/ProfileBrowserStorage.h"
#include "windows/ProfileNavigation.h"
#include "windows/ProgressWindowSink.h"
#include "windows/flows/AddFlow.h"
#include "windows/flows/BackupFlow.h"
#include "windows/flows/CommentFlow.h"
#include "windows/flows/DeleteFlow.h"
#include "windows/flows/ExportFlow.h"
#include "windows/flows/RestoreFlow.h"
#include "windows/flows/SyncFlow.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Runs the main window: it turns commands, control hits and dropped files into work on the
// printer, and shows the printer's name, free space and profiles. HandleCommand starts a flow
// object for most printer work, and the flow works through the window's connection, list and
// choosers. Refresh reads the printer and then replaces the texts, the list and the reason shown
// when the list is empty. Busy and mShowHideLocked hold back new work while an exchange or a
// flow's dialog is open. SetConnection only stores a pointer, so Refresh has to follow it before
// the window shows that printer.
constexpr uint32_t kFilterBox = FourCharCode("ProC");

// Entry i belongs to box i in the arrays of LoadPreferences and SavePreferences. Reordering one of
// the three alone would store a filter under another filter's key.
const char* const kFilterKeys[] = {
    "MainWindowShowRGBProfiles",
    "MainWindowShowPrinterProfiles",
    "MainWindowShowCMYKSimProfiles",
    "MainWindowShowCMYKLinkProfiles",
};

// The profile file chooser: ICC files only, Choose only for a file whose
// kind and version the printer takes.
QString ChooseWithNavigation(const Bundle& bundle, QWidget* parent, uint32_t versionMin, uint32_t versionMax)
{
    ProfileNavigation navigation(parent, bundle);
    navigation.SetSupportProfileVersion(versionMin, versionMax);
    QString path;
    // Cancelling and failing to get the file both end as an empty path, which is the one sign of
    // "no choice" that a FileChooser gives.
    if (!navigation.DoDialog() || !navigation.GetChosenFile(path))
        return {};
    return path;
}

QStringList ChooseSeveralWithNavigation(const Bundle& bundle, QWidget* parent, uint32_t versionMin, uint32_t versionMax)
{
    ProfileNavigation navigation(parent, bundle);
    navigation.SetSupportProfileVersion(versionMin, versionMax);
    navigation.SetAllowsMultipleFiles(true);
    if (!navigation.DoDialog())
        return {};
    return navigation.GetChosenFiles();
}

} // namespace

// CarbonBaseWindow is the first base and so is complete when its GetWindowRef is passed to the
// second. The bundle is kept by reference and must outlive the window.
TesselWindow::TesselWindow(const Bundle& bundle, const QString& nibName, const QString& windowName)
    : CarbonBaseWindow(bundle, nibName, windowName), CarbonControlPreferences(bundle, GetWindowRef()), mBundle(bundle),
      mPrinterName(this, FourCharCode("pnam"), 0), mAvailableSpace(this, FourCharCode("aval"), 0),
      mProfileBrowser(this, FourCharCode("prfl"), 0), mShowRGBProfiles(this, kFilterBox, 0),
      mShowPrinterProfiles(this, kFilterBox, 1), mShowCMYKSimProfiles(this, kFilterBox, 2),
      mShowCMYKLinkProfiles(this, kFilterBox, 3), mDeleteButton(this, kCommandDeleteProfile, 0),
      mHelpButton(this, FourCharCode("help"), 0), mLogRecord(std::make_unique<PrinterLogRecord>())
{
    // A null makes each setter install its default, so all five function members can be called
    // before the first command or drop arrives.
    SetFileChooser(nullptr);
    SetFilesChooser(nullptr);
    SetFilesDroppedHandler(nullptr);
    SetExportChooser(nullptr);
    SetFolderChooser(nullptr);
    if (QWidget* window = GetWindowRef())
        window->setAcceptDrops(true);
    // In a constructor a virtual call stays in this class, so an override in a derived class would
    // not run here.
    LoadPreferences();
    mProfileBrowser.FinishCreateSelf();
    mHelpButton.SetHelpPageName(TesselInfo(&bundle).GetHelpName(1));
    // No list is set yet, so there is nothing to delete. UpdateDeleteButton enables the button
    // once a row is selected.
    mDeleteButton.Disable();
    UpdateEmptyText();
}

TesselWindow::~TesselWindow()
{
    // Position, size and filter values are read from the live window and its boxes, so saving
    // comes before anything is torn down.
    SavePreferences();
    delete mEditDialog;
    // The log window was built on a reference to the record, so it has to go first.
    mLogWindow.reset();
    mLogRecord.reset();
}

void TesselWindow::LoadPreferences()
{
    // The size first: a window without a stored place is centred at its size.
    LoadWindowSizePreferences(QStringLiteral("MainWindowWidth"), QStringLiteral("MainWindowHeight"));
    LoadWindowPreferences(QStringLiteral("MainWindowTop"), QStringLiteral("MainWindowLeft"));
    CarbonControl* boxes[] = {&mShowRGBProfiles, &mShowPrinterProfiles, &mShowCMYKSimProfiles, &mShowCMYKLinkProfiles};
    for (int i = 0; i < 4; ++i)
        SetControlValueFromPrefs(*boxes[i], 1, QString::fromLatin1(kFilterKeys[i]));
}

bool TesselWindow::SavePreferences()
{
    // Without a window there is no position or size to read, and the stored values are left as
    // they were.
    if (!GetWindowRef())
        return false;
    SaveWindowPreferences(QStringLiteral("MainWindowTop"), QStringLiteral("MainWindowLeft"));
    SaveWindowSizePreferences(QStringLiteral("MainWindowWidth"), QStringLiteral("MainWindowHeight"));
    CarbonControl* boxes[] = {&mShowRGBProfiles, &mShowPrinterProfiles, &mShowCMYKSimProfiles, &mShowCMYKLinkProfiles};
    // Any nonzero box value is stored as 1, so the preference is a plain on or off.
    for (int i = 0; i < 4; ++i)
        SavePreference(QString::fromLatin1(kFilterKeys[i]), boxes[i]->GetValue() != 0 ? 1 : 0);
    return SynchronizePrefs();
}

void TesselWindow::Close() { SendHICommand(kHICommandQuit); }

void TesselWindow::Show()
{
    if (!mShowHideLocked)
        CarbonBaseWindow::Show();
}

void TesselWindow::Hide()
{
    if (!mShowHideLocked)
        CarbonBaseWindow::Hide();
}

// These tests only set how the menu item looks. HandleCommand tests Busy again for itself, since a
// command can also come from a button without passing here.
bool TesselWindow::UpdateCommandStatus(uint32_t command, QAction& item)
{
    switch (command) {
    case kCommandEditComment:
        // A comment belongs to one selected profile.
        item.setEnabled(mConnection && !Busy() && !mShowHideLocked && mProfileBrowser.CountSelectedItems() != 0);
        return true;
    case kCommandAddProfiles: item.setEnabled(mConnection && !Busy() && !mShowHideLocked); return true;
    case kCommandExportProfile:
        item.setEnabled(mConnection && mProfileList && !Busy() && !mShowHideLocked
                        && mProfileBrowser.CountSelectedItems() != 0);
        return true;
    case kCommandBackUpPrinter:
    case kCommandRestoreBackup:
    case kCommandSyncWithFolder:
        // Only a printer whose catalogue was read has answered.
        item.setEnabled(mConnection && mProfileList && !Busy() && !mShowHideLocked);
        return true;
    default: return false;
    }
}

void TesselWindow::DoCommand(uint32_t command) { HandleCommand(command); }

// Returns true for each command listed here, even when Busy or the lock kept it from doing
// anything. A blocked command is thus used up rather than offered to the base class. The flows'
// own results are dropped, as they say nothing about whether the command was known.
bool TesselWindow::HandleCommand(uint32_t command)
{
    ProgressScope progress;
    switch (command) {
    case kCommandProfileSelected: UpdateDeleteButton(); return true;
    case kHICommandClose: Close(); return true;
    case kCommandRefresh:
        // A menu item may carry the button's code (F5).
        RefreshWithAlert();
        return true;
    case kCommandDeleteProfile:
        // The button carries the command; the menu's goes to the front window too.
        if (!Busy())
            DoDeleteProfile();
        return true;
    case kCommandPrinterLog: ShowPrinterLog(); return true;
    case kCommandEditComment:
        if (!Busy() && !mShowHideLocked)
            DoEditComment();
        return true;
    case kCommandAddProfiles:
        if (!Busy() && !mShowHideLocked)
            DoAddProfiles();
        return true;
    case kCommandExportProfile:
        if (!Busy() && !mShowHideLocked)
            DoExportProfile();
        return true;
    case kCommandBackUpPrinter:
        if (!Busy() && !mShowHideLocked)
            DoBackUpPrinter();
        return true;
    case kCommandRestoreBackup:
        if (!Busy() && !mShowHideLocked)
            DoRestoreBackup();
        return true;
    case kCommandSyncWithFolder:
        if (!Busy() && !mShowHideLocked)
            DoSyncWithFolder();
        return true;
    default: return CarbonBaseWindow::HandleCommand(command);
    }
}

OSStatus TesselWindow::HandleItemHit(QWidget*, ControlID id, int16_t)
{
    ProgressScope progress;
    // The four filter boxes share this signature and differ only in their id, so one test covers
    // them and UpdateFilters reads all four back.
    if (id.signature == kFilterBox) {
        UpdateFilters();
        mProfileBrowser.Refresh();
        UpdateEmptyText();
    } else if (id.signature == kCommandRefresh) {
        RefreshWithAlert();
    }
    // The platform's own handling goes on (a check box toggles).
    return kEventNotHandledErr;
}

namespace {

// Only local files count. A drag of one file and one web link gives one path; a drag of web links
// alone gives an empty list, which HandleEvent leaves to the base class.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

OSStatus TesselWindow::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast fits both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty() || Busy() || mShowHideLocked)
            return CarbonBaseWindow::HandleEvent(event);
        drag->acceptProposedAction();
        return kNoErr;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The paths are copied out now because the mime data belongs to the drag, while the
        // handler runs later from the timer. The window is the timer's context object, so the call
        // is dropped if the window is destroyed first.
        const QStringList paths = LocalFiles(drop->mimeData());
        // The drag's tests are made again, as an exchange may have begun since the last move
        // event.
        if (paths.isEmpty() || Busy() || mShowHideLocked)
            return CarbonBaseWindow::HandleEvent(event);
        drop->acceptProposedAction();
        // The drag ends before a dialog runs its own loop.
        QTimer::singleShot(0, GetWindowRef(), [this, paths] { mFilesDropped(paths); });
        return kNoErr;
    }
    default: return CarbonBaseWindow::HandleEvent(event);
    }
}

void TesselWindow::SetFilesDroppedHandler(FilesDropped handler)
{
    if (!handler) {
        handler = [this](const QStringList& paths) { AddProfilesInTurn(paths, true); };
    }
    mFilesDropped = std::move(handler);
}

void TesselWindow::UpdateDeleteButton()
{
    if (mProfileBrowser.CountSelectedItems() != 0)
        mDeleteButton.Enable();
    else
        mDeleteButton.Disable();
}

// The name, free space and list of the earlier printer stay on show until Refresh runs. Null is
// allowed: Refresh then empties the window.
void TesselWindow::SetConnection(PrinterConnection* connection) { mConnection = connection; }

namespace {

// A label that shows a value is read out as its row's label and the value.
void NameValueLabel(CarbonControl& label, const Bundle& bundle, const char* key, const QString& value)
{
    // An empty value clears the name, so a row label is not read out with nothing after it.
    if (QWidget* widget = label.GetControlRef())
        widget->setAccessibleName(value.isEmpty() ? QString()
                                                  : bundle.CopyLocalizedString(QString::fromLatin1(key)).arg(value));
}

} // namespace

// The text goes to the label, its accessible name and the window title alike, so the "connecting"
// text of ShowConnecting appears in the title too.
void TesselWindow::SetPrinterName(const QString& text)
{
    mPrinterName.SetText(text);
    NameValueLabel(mPrinterName, mBundle, "PrinterLineName", text);
    if (QWidget* window = GetWindowRef()) {
        window->setWindowTitle(text.isEmpty()
                                   ? mBundle.CopyLocalizedString(QStringLiteral("MainWindowTitleEmpty"))
                                   : mBundle.CopyLocalizedString(QStringLiteral("MainWindowTitle")).arg(text));
    }
}

// All three texts are provisional: Refresh replaces each of them, whether or not the printer
// answers.
void TesselWindow::ShowConnecting(const QString& address)
{
    SetPrinterName(mBundle.CopyLocalizedString(QStringLiteral("ConnectingToPrinter")).arg(address));
    SetAvailableSpaceText(QString());
    mProfileBrowser.SetEmptyText(mBundle.CopyLocalizedString(QStringLiteral("EmptyListConnecting")));
}

// Picks the largest unit that gives at least 1, in steps of 1024. 1023 stays in bytes; 1536 takes
// SpaceKBFormat and becomes 1.5, which a "%.2f" text shows as 1.50. The unit is chosen before
// rounding, so 1048575 is still a KB value and shows as 1024.00.
QString TesselWindow::FormatAvailableSpace(uint64_t bytes, const Bundle& bundle)
{
    constexpr double K = 1024.0;
    const double v = static_cast<double>(bytes);
    const char* key = "SpaceBytesFormat";
    double shown = v;
    if (v >= K * K * K) {
        key = "SpaceGBFormat";
        shown = v / (K * K * K);
    } else if (v >= K * K) {
        key = "SpaceMBFormat";
        shown = v / (K * K);
    } else if (v >= K) {
        key = "SpaceKBFormat";
        shown = v / K;
    }
    // The table's text holds one "%.2f" or "%.0f"; it is filled here rather
    // than handed to printf, so a table can never supply a conversion.
    QString format = bundle.CopyLocalizedString(QString::fromLatin1(key));
    // Static, so the pattern is compiled once. It takes a single digit of precision, which becomes
    // the number of decimals below.
    static const QRegularExpression kNumber(QStringLiteral("%\\.([0-9])f"));
    const QRegularExpressionMatch match = kNumber.match(format);
    // A text without such a number is shown unchanged, without the amount.
    if (!match.hasMatch())
        return format;
    // Only the matched span is replaced, so the unit and any other percent sign in the text stay
    // as they are.
    return format.replace(match.capturedStart(), match.capturedLength(),
                          QString::number(shown, 'f', match.captured(1).toInt()));
}

void TesselWindow::SetAvailableSpace(uint64_t bytes) { SetAvailableSpaceText(FormatAvailableSpace(bytes, mBundle)); }

void TesselWindow::SetAvailableSpaceText(const QString& text)
{
    mAvailableSpace.SetText(text);
    NameValueLabel(mAvailableSpace, mBundle, "FreeSpaceName", text);
}

void TesselWindow::SetProfileList(std::shared_ptr<ProfileList> list)
{
    // The rows of the old list go while their records are still alive.
    mProfileBrowser.Clear();
    // The storage takes its copy of the pointer before the next line moves from it. Swapped, the
    // storage would be given a null list.
    mProfileBrowser.SetStorage(new ProfileBrowserStorage(list), true);
    mProfileList = std::move(list);
    UpdateFilters();
}

void TesselWindow::SetFilters(bool rgb, bool printer, bool cmykSim, bool cmykLink)
{
    // The boxes themselves hold the filter state. The values go into them first and UpdateFilters
    // reads them back, so the browser and the saved preferences follow the same source.
    mShowRGBProfiles.SetValue(rgb);
    mShowPrinterProfiles.SetValue(printer);
    mShowCMYKSimProfiles.SetValue(cmykSim);
    mShowCMYKLinkProfiles.SetValue(cmykLink);
    UpdateFilters();
}

void TesselWindow::UpdateFilters()
{
    mProfileBrowser.SetFiltering(mShowRGBProfiles.GetValue() != 0, mShowPrinterProfiles.GetValue() != 0,
                                 mShowCMYKSimProfiles.GetValue() != 0, mShowCMYKLinkProfiles.GetValue() != 0);
}

QWidget* TesselWindow::GetChooserParent()
{
    if (mShowHideLocked && mEditDialog)
        return mEditDialog->GetWindowRef();
    return GetWindowRef();
}

void TesselWindow::UpdateEmptyText()
{
    const char* key = nullptr;
    // A list with profiles gets the "filtered" text in advance, since it can only be seen when no
    // row is left. With 3 profiles the key is EmptyListFiltered, with 0 it is EmptyListNoProfiles.
    // Without a list, the connection decides between "not read" and "no printer".
    if (mProfileList)
        key = mProfileList->GetCount() == 0 ? "EmptyListNoProfiles" : "EmptyListFiltered";
    else
        key = mConnection ? "EmptyListNotRead" : "EmptyListNoPrinter";
    mProfileBrowser.SetEmptyText(mBundle.CopyLocalizedString(QString::fromLatin1(key)));
}

bool TesselWindow::Refresh()
{
    WindowExchange exchange(*this);
    mRefreshCancelled = false;
    bool result = true;
    mProfileBrowser.Clear();
    // Having no connection is no failure. The window is emptied and true is returned, so
    // RefreshWithAlert shows no alert.
    if (!mConnection) {
        SetProfileList(nullptr);
        SetPrinterName(QString());
        SetAvailableSpaceText(QString());
        mProfileBrowser.Refresh();
        mDeleteButton.Disable();
        UpdateEmptyText();
        return true;
    }
    mConnection->Connect();
    mConnection->Refresh();
    // Kept in a local because the edit dialog needs the name again further down, after the
    // connection has been closed.
    const QString printerName = mConnection->CopyPrinterName();
    SetPrinterName(printerName);
    SetAvailableSpace(mConnection->GetAvailableSpace());
    SetProfileList(mConnection->GetProfileList());
    // One more chance for a missing list: only if the printer says it is available is the list
    // asked for a second time. If it is still null, Refresh returns false.
    if (!mProfileList) {
        if (mConnection->PrinterAvailable().yes())
            SetProfileList(mConnection->GetProfileList());
        if (!mProfileList)
            result = false;
    }
    // A printer that did not answer has no free space to show: neither what
    // it said last time nor the 0 of a failed question.
    if (!mProfileList)
        SetAvailableSpaceText(QString());
    // The printer is asked nothing after this point; the rest works from the values already read.
    mConnection->Disconnect();
    mProfileBrowser.Refresh();
    mDeleteButton.Disable();
    UpdateEmptyText();

    // A printer chosen from inside the add flow: the dialog marks the numbers
    // of the new printer, never those of a list its connection let go.
    if (mEditDialog) {
        // The new list, even a null one, is handed over before the numbers and buttons are
        // updated, so that they are worked out for this printer.
        mEditDialog->SetProfileList(mProfileList);
        mEditDialog->SetPrinterName(printerName);
        mEditDialog->UpdateProfileIDList();
        mEditDialog->UpdateProfileIDButtons();
    }
    // Read here because the exchange object ends with this method. The return value only tells
    // whether a list came; RefreshWithAlert needs this flag to tell a cancel from a printer that
    // is gone.
    mRefreshCancelled = exchange.Cancelled();
    return result;
}

void TesselWindow::RefreshWithAlert()
{
    // A click on the button while an exchange runs is ignored, so one refresh cannot start inside
    // another.
    if (Busy())
        return;
    // A list the user stopped reading is no printer gone.
    if (!Refresh() && !mRefreshCancelled) {
        ProgressScope progress;
        CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                                 &mBundle);
    }
}

void TesselWindow::SetFileChooser(FileChooser chooser)
{
    if (!chooser) {
        // The default captures the bundle itself and not the window. The local name is only a
        // reference, so the captured one stays good after this method returns, for as long as the
        // bundle lives.
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, uint32_t versionMin, uint32_t versionMax) {
            return ChooseWithNavigation(bundle, parent, versionMin, versionMax);
        };
    }
    mFileChooser = std::move(chooser);
}

void TesselWindow::SetFilesChooser(FilesChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, uint32_t versionMin, uint32_t versionMax) {
            return ChooseSeveralWithNavigation(bundle, parent, versionMin, versionMax);
        };
    }
    mFilesChooser = std::move(chooser);
}

// The flow object is a temporary that ends with the call, as in the other methods that start a
// flow. Whatever must outlast a run has to be kept in the window.
bool TesselWindow::DoAddProfiles() { return AddFlow(*this).ChooseSeveralAndRun(); }

bool TesselWindow::AddProfilesInTurn(const QStringList& paths, bool allowPrinterSelection)
{
    return AddFlow(*this).RunInTurn(paths, allowPrinterSelection);
}

bool TesselWindow::DoAddProfile() { return AddFlow(*this).ChooseAndRun(); }

bool TesselWindow::DoAddProfile(const QString& filePath, bool allowPrinterSelection)
{
    return AddFlow(*this).Run(filePath, allowPrinterSelection);
}

// The time-out is only ever shortened: 600 ticks become 60, while 30 stay 30.
void TesselWindow::CancelWork()
{
    // Set before the cancel, so that flows unwinding because of it already find the flag and stay
    // quiet.
    mStopping = true;
    // The clean-up of a stopped upload still goes out; a printer that has
    // fallen silent must not hold the quit for the whole time-out.
    if (mConnection)
        mConnection->SetTimeoutTicks(std::min(mConnection->GetTimeoutTicks(), kQuitTimeoutTicks));
    // Comes last, because the clean-up it sets off should already wait with the shorter time-out.
    CancellableWork::CancelAll();
}

void TesselWindow::ShowPrinterLog()
{
    // The window is made on first use and then kept, but the record exists from the constructor
    // on, so a log opened late still has the earlier entries.
    if (!mLogWindow) {
        mLogWindow = std::make_unique<PrinterLogWindow>(mBundle, *mLogRecord);
        // Commands given in the log window are sent on to this window.
        mLogWindow->SetCommandTarget(this);
    }
    mLogWindow->Show();
    mLogWindow->Select();
}

void TesselWindow::DoEditComment() { CommentFlow(*this).Run(); }

void TesselWindow::DoDeleteProfile() { DeleteFlow(*this).Run(); }

void TesselWindow::SetExportChooser(ExportChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, const QString& suggestedName) {
            // Qt expects a filter as a name followed by its patterns in parentheses, so only the
            // name is localized. A cancelled dialog returns a null string, which counts as the
            // empty path an ExportChooser promises.
            return QFileDialog::getSaveFileName(
                parent, bundle.CopyLocalizedString(QStringLiteral("ExportTitle")), suggestedName,
                bundle.CopyLocalizedString(QStringLiteral("NavFilterName")) + QStringLiteral(" (*.icc *.icm)"));
        };
    }
    mExportChooser = std::move(chooser);
}

void TesselWindow::SetFolderChooser(FolderChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        // One chooser serves both backup and restore, and forRestore changes only the title.
        // Cancelling gives an empty path here too.
        chooser = [&bundle](QWidget* parent, bool forRestore) {
            return QFileDialog::getExistingDirectory(
                parent,
                bundle.CopyLocalizedString(forRestore ? QStringLiteral("RestoreFolderTitle")
                                                      : QStringLiteral("BackupFolderTitle")));
        };
    }
    mFolderChooser = std::move(chooser);
}

// The result is for direct callers; HandleCommand ignores it, as it does for backup, restore and
// sync.
bool TesselWindow::DoExportProfile() { return ExportFlow(*this).Run(); }

bool TesselWindow::DoBackUpPrinter() { return BackupFlow(*this).Run(); }

bool TesselWindow::DoRestoreBackup() { return RestoreFlow(*this).Run(); }

bool TesselWindow::DoSyncWithFolder() { return SyncFlow(*this).Run(); }
