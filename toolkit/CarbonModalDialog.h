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
class CarbonModalDialog : public CarbonWindow {
public:
    // parentWindow may be null; subclasses position the dialog over it.
    CarbonModalDialog(const Bundle& bundle, const QString& nibName, const QString& windowName,
        QWidget* parentWindow);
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
    void EndModalLoop();
    void MakeModal();

    bool mUserCancelled = false;
    class QEventLoop* mLoop = nullptr;
    bool* mDestroyed = nullptr;
    QPointer<QWidget> mParentWindow;
};
