// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonModalDialog.h"

#include "toolkit/ToolkitRegistry.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>

using namespace toolkit_internal;

namespace {
// A QDialog's result while no done() is under way, so that a close event
// coming from done() can be told from one of the close box.
constexpr int kNoDialogResult = -0x7FFF;
} // namespace

// Watches the dialog's widget while a run is under way: a window that Qt hid
// behind our back can never be answered, so its run ends.
class ModalRunWatcher final : public QObject {
public:
    ModalRunWatcher(CarbonModalDialog* dialog, QWidget* window) : mDialog(dialog)
    {
        window->installEventFilter(this);
        dialog->mWatcher = this;
    }
    ~ModalRunWatcher() override
    {
        if (mDialog)
            mDialog->mWatcher = nullptr;
    }
    // The dialog is going; its window may still hide on the way.
    void Detach() { mDialog = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        // A window minimised by the window system is hidden spontaneously and
        // still visible as Qt counts it.
        if (mDialog && event->type() == QEvent::Hide && !event->spontaneous() && window && !window->isVisible()
            && mDialog->mLoop)
            mDialog->HiddenWhileRunning();
        return false;
    }

private:
    CarbonModalDialog* mDialog;
};

CarbonModalDialog::CarbonModalDialog(const Bundle& bundle, const QString& nibName, const QString& windowName,
                                     QWidget* parentWindow)
    : CarbonWindow(bundle, nibName, windowName), mParentWindow(parentWindow)
{
    MakeModal();
}

CarbonModalDialog::CarbonModalDialog(QWidget* window, QWidget* parentWindow)
    : CarbonWindow(window), mParentWindow(parentWindow)
{
    MakeModal();
}

CarbonModalDialog::~CarbonModalDialog()
{
    // Destroyed in the middle of its run: let the run end rather than spin on.
    if (mWatcher)
        mWatcher->Detach();
    EndModalLoop();
    if (mDestroyed)
        *mDestroyed = true;
}

void CarbonModalDialog::MakeModal()
{
    QWidget* window = GetWindowRef();
    if (!window)
        return;
    // A child of its parent's window, so that it stays in front of it.
    const Qt::WindowFlags flags = window->windowFlags() | Qt::Dialog;
    if (mParentWindow)
        window->setParent(mParentWindow->window(), flags);
    else
        window->setWindowFlags(flags);
    window->setWindowModality(Qt::ApplicationModal);
}

bool CarbonModalDialog::UpdateCommandStatus(uint32_t command, QAction& item)
{
    switch (command) {
    case kHICommandQuit: item.setEnabled(true); return true;
    case kHICommandClose:
    case kHICommandAbout: item.setEnabled(false); return true;
    default: return false;
    }
}

bool CarbonModalDialog::HandleCommand(uint32_t command)
{
    switch (command) {
    case kHICommandOK: AcceptOK(); return true;
    case kHICommandCancel: Cancel(); return true;
    case kHICommandQuit:
        Cancel();
        // Not taken, so that the application still quits.
        return CarbonWindow::HandleCommand(command);
    default: return CarbonWindow::HandleCommand(command);
    }
}

void CarbonModalDialog::Close()
{
    // QDialog::done() may close the window after setting its result; that
    // close is the dialog's OK or Cancel, not the close box.
    const int result = TakeDialogResult();
    if (result == QDialog::Accepted)
        AcceptOK();
    else
        Cancel();
}

int CarbonModalDialog::TakeDialogResult()
{
    auto* dialog = qobject_cast<QDialog*>(GetWindowRef());
    if (!dialog)
        return kNoDialogResult;
    const int result = dialog->result();
    dialog->setResult(kNoDialogResult);
    return result;
}

void CarbonModalDialog::HiddenWhileRunning()
{
    // QDialog::done() hides the window after setting its result: OK or
    // Cancel as the result says, and shown again when refused. Any other hide
    // leaves nobody to answer the dialog.
    const int result = TakeDialogResult();
    if (result != kNoDialogResult) {
        if (result == QDialog::Accepted)
            AcceptOK();
        else
            Cancel();
        if (mLoop) {
            // Refused: back on screen once Qt has finished hiding it.
            QMetaObject::invokeMethod(
                GetWindowRef(),
                [window = QPointer<QWidget>(GetWindowRef())] {
                    if (window)
                        window->show();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    mUserCancelled = true;
    EndModalLoop();
}

void CarbonModalDialog::AcceptOK()
{
    if (!CanCloseOK())
        return;
    mUserCancelled = false;
    EndModalLoop();
}

bool CarbonModalDialog::CanCloseOK() { return true; }
bool CarbonModalDialog::CanCloseCancel() { return true; }

bool CarbonModalDialog::RunCarbonModalDialog(CarbonModalDialog* dialog)
{
    QWidget* window = dialog->GetWindowRef();
    if (!window)
        return true;
    // A hidden dialog could never be answered.
    if (!window->isVisible())
        dialog->Show();

    if (auto* qtDialog = qobject_cast<QDialog*>(window))
        qtDialog->setResult(kNoDialogResult);

    QEventLoop loop;
    bool destroyed = false;
    dialog->mLoop = &loop;
    dialog->mDestroyed = &destroyed;
    PushRunningModal(dialog);
    {
        const ModalRunWatcher watcher(dialog, window);
        loop.exec(QEventLoop::DialogExec);
        if (destroyed)
            return true;
    }
    // A loop ended from outside (the application told to exit) was never
    // answered: that is no acceptance, or an opener that asks again would
    // spin for ever.
    const bool unanswered = dialog->mLoop == &loop;
    PopRunningModal(dialog);
    dialog->mLoop = nullptr;
    dialog->mDestroyed = nullptr;
    return dialog->mUserCancelled || unanswered;
}

void CarbonModalDialog::Cancel()
{
    if (!CanCloseCancel())
        return;
    mUserCancelled = true;
    EndModalLoop();
}

void CarbonModalDialog::EndModalLoop()
{
    // The run is over from here on, even before the loop has returned: the
    // opener's hide that follows must not end it a second time.
    if (mLoop)
        mLoop->exit(0);
    mLoop = nullptr;
}
