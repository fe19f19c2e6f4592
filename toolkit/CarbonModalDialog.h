// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonWindow.h"

// The base of the modal dialogs. The window is application-modal; its opener
// shows it, runs it with RunCarbonModalDialog (any number of times), then
// hides and destroys it.
//
// 'ok  ' (the OK button, Return) ends the run when CanCloseOK agrees;
// 'not!' (the Cancel button, Escape) and the close box end it as cancelled
// when CanCloseCancel agrees; 'quit' cancels and still goes on to the
// application.
//
// Qt's own ways of ending a QDialog end the run too: accept(), and done()
// with QDialog::Accepted, ask CanCloseOK; reject() and done() with any other
// code ask CanCloseCancel (a button box wired in the .ui file goes the same
// way). A refusal keeps the dialog shown and running. A dialog hidden while it
// runs (hide()) ends the run as cancelled, since nobody could answer it.
class CarbonModalDialog : public CarbonWindow {
public:
    // parentWindow may be null; subclasses position the dialog over it.
    CarbonModalDialog(const Bundle& bundle, const QString& nibName, const QString& windowName, QWidget* parentWindow);
    explicit CarbonModalDialog(QWidget* window, QWidget* parentWindow = nullptr);
    ~CarbonModalDialog() override;

    bool UpdateCommandStatus(uint32_t command, QAction& item) override;
    bool HandleCommand(uint32_t command) override;
    // The owner destroys the dialog, so the close box cancels instead.
    void Close() override;

    virtual bool CanCloseOK();
    virtual bool CanCloseCancel();

    // Runs a nested event loop until OK or Cancel ends it; true when cancelled.
    static bool RunCarbonModalDialog(CarbonModalDialog* dialog);
    // Ends the run as cancelled when CanCloseCancel agrees.
    void Cancel();
    bool UserCancelled() const { return mUserCancelled; }
    bool IsRunning() const { return mLoop != nullptr; }
    QWidget* GetParentWindow() const { return mParentWindow; }

private:
    friend class ModalRunWatcher;
    void EndModalLoop();
    void MakeModal();
    // OK when CanCloseOK agrees: not cancelled, and the run ends.
    void AcceptOK();
    // The result QDialog::done() set during this run, cleared as it is read.
    int TakeDialogResult();
    void HiddenWhileRunning();

    bool mUserCancelled = false;
    class QEventLoop* mLoop = nullptr;
    class ModalRunWatcher* mWatcher = nullptr;
    bool* mDestroyed = nullptr;
    QPointer<QWidget> mParentWindow;
};
