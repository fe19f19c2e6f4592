// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window. An application creates it once, hidden:
//
//     auto* window = new TesselWindow(bundle, "Main", "Main");
//     window->SetConnection(connection);      // borrowed; the application owns it
//     if (window->Refresh()) window->Show();   // false: the printer listed nothing
//     window->DoAddProfile(path, true);        // a handed-over file; false when the
//                                              // upload went through but the list
//                                              // could not be read afterwards
//     window->DoAddProfile();                  // 'addp': the file chooser first
//     delete window;                           // saves position and filters
//
// It owns its widgets, the profile browser (and the browser its storage) and,
// while the add flow runs, the edit dialog. It never owns the connection; the
// profile list it shows is shared with the connection and stays valid while
// shown, also after a new listing or once the connection is gone. Closing the
// window sends 'quit'. No application object is needed: every flow runs on the
// connection it was given, with alerts through CarbonAlert.

#include "profile/ZanType.h"
#include "toolkit/CarbonBaseWindow.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonControlPreferences.h"
#include "toolkit/CarbonHelpButton.h"
#include "windows/ProfileBrowser.h"

#include <functional>
#include <memory>

class Bundle;
class ColorProfile;
class EditCommentWindow;
class PrinterLogRecord;
class PrinterLogWindow;
class EditProfileWindow;
class PrinterConnection;
class ProfileList;

class TesselWindow : public CarbonBaseWindow, public CarbonControlPreferences {
public:
    // Picks a local profile file for the menu's add flow; an empty path when
    // the user cancelled. versionMin/Max: the ICC versions the printer takes.
    using FileChooser = std::function<QString(QWidget* parent, uint32_t versionMin, uint32_t versionMax)>;
    // Picks one or more profile files for "Add Profiles…"; empty when cancelled.
    using FilesChooser = std::function<QStringList(QWidget* parent, uint32_t versionMin, uint32_t versionMax)>;
    // Takes local files dropped on the window, once the drop has ended.
    using FilesDropped = std::function<void(const QStringList& paths)>;
    // Where "Export Profile…" writes, proposing suggestedName; empty when cancelled.
    using ExportChooser = std::function<QString(QWidget* parent, const QString& suggestedName)>;
    // The folder "Back Up Printer…" writes into (forRestore false) or
    // "Restore…" reads from; empty when cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, bool forRestore)>;

    TesselWindow(const Bundle& bundle, const QString& nibName, const QString& windowName);
    ~TesselWindow() override;

    // Sends 'quit': closing the main window ends the application.
    void Close() override;
    // Neither does anything while the add flow's edit dialog is open.
    void Show() override;
    void Hide() override;
    bool UpdateCommandStatus(uint32_t command, QAction& item) override;
    bool HandleCommand(uint32_t command) override;
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;
    // Local files dragged over the window are accepted; see SetFilesDroppedHandler.
    OSStatus HandleEvent(QEvent* event) override;

    virtual void DoCommand(uint32_t command);
    virtual void SetPrinterName(const QString& text);
    // Until the saved printer has answered: its address and "connecting".
    void ShowConnecting(const QString& address);
    virtual void SetAvailableSpace(uint64_t bytes);
    virtual void SetProfileList(std::shared_ptr<ProfileList> list);
    virtual void SetConnection(PrinterConnection* connection);
    virtual void SetFilters(bool rgb, bool printer, bool cmykSim, bool cmykLink);
    // The edit dialog's window while the add flow shows it, else this window.
    virtual QWidget* GetChooserParent();
    // Reads name, free space and catalogue again; false when no list came.
    virtual bool Refresh();
    void LoadPreferences() override;
    bool SavePreferences() override;
    virtual void UpdateFilters();

    // The menu's add flow: the file chooser, then the flow for that file.
    bool DoAddProfile();
    // The add flow for a local file: checks, the edit dialog (again after a
    // collision or an unanswering printer, with the user's entries), upload,
    // refresh. False only when the upload went through and the following
    // refresh could not read the list.
    bool DoAddProfile(const QString& filePath, bool allowPrinterSelection);
    // "Add Profiles…" ('adpm'): the chooser with several files allowed, then
    // the add flow for each in turn, each proposing the next free number.
    bool DoAddProfiles();
    // The add flow for each file in turn; one that fails gets its alert and
    // the rest go on. Dropped files take this path unless a handler is set.
    // False when a list could not be read after an upload (reported here).
    bool AddProfilesInTurn(const QStringList& paths, bool allowPrinterSelection);
    // "Edit Comment…" ('edcm', also a double-click on a row): the comment
    // dialog for the selected profile; OK rewrites its info file on the
    // printer, then the list is read again. Nothing without a selection.
    void DoEditComment();
    // Stops the printer work under way at once, as its Cancel does, and all
    // after it, also outside this window (the chooser): the application is
    // quitting. A cancelled upload's clean-up still runs; the flows show no
    // alert from then on; each wait of the clean-up lasts at most
    // kQuitTimeoutTicks.
    void CancelWork();
    static constexpr uint32_t kQuitTimeoutTicks = 60;
    bool IsBusy() const { return Busy(); }
    // "Printer Log" ('plog', Window menu): the protocol log of this run,
    // kept since the window was made, in a window of its own.
    void ShowPrinterLog();
    PrinterLogWindow* GetPrinterLogWindow() const { return mLogWindow.get(); }
    // Asks, deletes the selected profile and refreshes.
    void DoDeleteProfile();
    // "Export Profile…" ('expp'): the selected profile read back from the
    // printer into an .icc file the user names. False when nothing was written
    // (cancelled, or after the alert that says why).
    bool DoExportProfile();
    // "Back Up Printer…" ('bkup'): every stored profile into a folder the
    // user chooses, with its manifest, then a summary. All or nothing: a
    // profile that cannot be read back leaves the folder as it was. False
    // when no backup was written.
    bool DoBackUpPrinter();
    // "Restore…" ('rstr'): every profile of a backup folder onto this
    // printer under its kind, number and comment; a number the printer uses
    // is skipped. The list is read again, then a summary says what was
    // restored, skipped and failed. False when nothing was restored.
    bool DoRestoreBackup();
    // "Sync with Folder…" ('sync'): the printer made to hold what a folder
    // says, the plan shown first. False when nothing was changed.
    bool DoSyncWithFolder();

    // The chooser the menu's add flow uses: the profile file chooser
    // (ProfileNavigation) unless a test installs another; null restores it.
    void SetFileChooser(FileChooser chooser);

    // The chooser of "Add Profiles…"; null restores the profile chooser.
    void SetFilesChooser(FilesChooser chooser);

    // The choosers of Export Profile…, Back Up Printer… and Restore…; null
    // restores the desktop's file dialogs.
    void SetExportChooser(ExportChooser chooser);
    void SetFolderChooser(FolderChooser chooser);

    // Where dropped files go: the application hands them to its open-documents
    // path; without a handler each runs the add flow for a handed-over file
    // (printer selection allowed). Null restores that.
    void SetFilesDroppedHandler(FilesDropped handler);

    // The free-space text for a byte count, from the string table's formats.
    static QString FormatAvailableSpace(uint64_t bytes, const Bundle& bundle);

    ProfileBrowser& GetProfileBrowser() { return mProfileBrowser; }
    EditProfileWindow* GetEditDialog() const { return mEditDialog; }
    EditCommentWindow* GetCommentDialog() const { return mCommentDialog; }
    PrinterConnection* GetConnection() const { return mConnection; }
    const std::shared_ptr<ProfileList>& GetProfileList() const { return mProfileList; }

private:
    // Empty text: nothing is known of the printer's free space.
    void SetAvailableSpaceText(const QString& text);
    // Says in the empty list why it is empty.
    void UpdateEmptyText();
    // The delete button follows the browser's selection.
    void UpdateDeleteButton();
    // The refresh button: Refresh, and "PrinterUnavailable" when no list came.
    void RefreshWithAlert();
    // True (and nothing is done) while a printer exchange of this window runs.
    bool Busy() const { return mExchanges > 0; }

    // The flows (windows/flows/) run on the window's connection, list and
    // choosers, and lock it while their dialogs are open.
    friend class WindowFlow;
    friend class WindowExchange;

    bool mShowHideLocked = false;
    const Bundle& mBundle;
    CarbonControl mPrinterName;
    CarbonControl mAvailableSpace;
    ProfileBrowser mProfileBrowser;
    CarbonControl mShowRGBProfiles;
    CarbonControl mShowPrinterProfiles;
    CarbonControl mShowCMYKSimProfiles;
    CarbonControl mShowCMYKLinkProfiles;
    CarbonControl mDeleteButton;
    CarbonHelpButton mHelpButton;
    EditProfileWindow* mEditDialog = nullptr;
    EditCommentWindow* mCommentDialog = nullptr;
    PrinterConnection* mConnection = nullptr;
    std::shared_ptr<ProfileList> mProfileList;
    FileChooser mFileChooser;
    FilesChooser mFilesChooser;
    FilesDropped mFilesDropped;
    ExportChooser mExportChooser;
    FolderChooser mFolderChooser;
    int mExchanges = 0;
    bool mStopping = false;
    // The last Refresh was cancelled before it could read the list.
    bool mRefreshCancelled = false;
    std::unique_ptr<PrinterLogRecord> mLogRecord;
    std::unique_ptr<PrinterLogWindow> mLogWindow;
};
