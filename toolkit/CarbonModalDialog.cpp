#include "toolkit/CarbonModalDialog.h"

#include "toolkit/ToolkitRegistry.h"

#include <QAction>
#include <QEventLoop>

using namespace toolkit_internal;

CarbonModalDialog::CarbonModalDialog(const Bundle& bundle, const QString& nibName, const QString& windowName,
    QWidget* parentWindow)
    : CarbonWindow(bundle, nibName, windowName)
    , mParentWindow(parentWindow)
{
    MakeModal();
}

CarbonModalDialog::CarbonModalDialog(QWidget* window, QWidget* parentWindow)
    : CarbonWindow(window)
    , mParentWindow(parentWindow)
{
    MakeModal();
}

CarbonModalDialog::~CarbonModalDialog()
{
    // Destroyed in the middle of its run: let the run end rather than spin on.
    if (mLoop)
        mLoop->exit(0);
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
    case kHICommandQuit:
        item.setEnabled(true);
        return true;
    case kHICommandClose:
    case kHICommandAbout:
        item.setEnabled(false);
        return true;
    default:
        return false;
    }
}

bool CarbonModalDialog::HandleCommand(uint32_t command)
{
    switch (command) {
    case kHICommandOK:
        if (CanCloseOK()) {
            mUserCancelled = false;
            EndModalLoop();
        }
        return true;
    case kHICommandCancel:
        Cancel();
        return true;
    case kHICommandQuit:
        Cancel();
        // Not taken, so that the application still quits.
        return CarbonWindow::HandleCommand(command);
    default:
        return CarbonWindow::HandleCommand(command);
    }
}

void CarbonModalDialog::Close() { Cancel(); }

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

    QEventLoop loop;
    bool destroyed = false;
    dialog->mLoop = &loop;
    dialog->mDestroyed = &destroyed;
    PushRunningModal(dialog);
    loop.exec(QEventLoop::DialogExec);
    if (destroyed)
        return true;
    PopRunningModal(dialog);
    dialog->mLoop = nullptr;
    dialog->mDestroyed = nullptr;
    return dialog->mUserCancelled;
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
    if (mLoop)
        mLoop->exit(0);
}
