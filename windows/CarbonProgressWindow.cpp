// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/CarbonProgressWindow.h"

#include "base/Bundle.h"

#include <QCoreApplication>
#include <QProgressBar>

CarbonProgressWindow::CarbonProgressWindow(const Bundle& bundle, const QString& nibName, const QString& windowName)
    : CarbonBaseWindow(bundle, nibName, windowName), CarbonControlPreferences(bundle, GetWindowRef()), mBundle(bundle),
      mDescription(this, FourCharCode("Desc"), 0), mCancelButton(this, FourCharCode("Canc"), 0),
      mProgressBar(this, FourCharCode("Prog"), 0)
{
    if (QWidget* window = GetWindowRef()) {
        // No close box until there is work to cancel.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window->setWindowModality(Qt::ApplicationModal);
    }
    LoadPreferences();
}

CarbonProgressWindow::~CarbonProgressWindow() { SavePreferences(); }

void CarbonProgressWindow::Close()
{
    if (CancelShown())
        DoCancel();
}

OSStatus CarbonProgressWindow::HandleItemHit(QWidget*, ControlID id, int16_t)
{
    if (id.signature == FourCharCode("Canc"))
        DoCancel();
    return kNoErr;
}

bool CarbonProgressWindow::HandleCommand(uint32_t command)
{
    if (command == kHICommandCancel && CancelShown()) {
        DoCancel();
        return true;
    }
    return CarbonBaseWindow::HandleCommand(command);
}

void CarbonProgressWindow::SetCancelAction(std::function<void()> action)
{
    mCancelAction = std::move(action);
    mCancelled = false;
}

bool CarbonProgressWindow::CancelShown() const
{
    const QWidget* button = mCancelButton.GetControlRef();
    return button && !button->isHidden();
}

void CarbonProgressWindow::DoCancel()
{
    if (mCancelled)
        return;
    mCancelled = true;
    if (mCancelAction)
        mCancelAction();
}

void CarbonProgressWindow::LoadPreferences()
{
    LoadWindowPreferences(QStringLiteral("ProgressWindowTop"), QStringLiteral("ProgressWindowLeft"));
}

bool CarbonProgressWindow::SavePreferences()
{
    SaveWindowPreferences(QStringLiteral("ProgressWindowTop"), QStringLiteral("ProgressWindowLeft"));
    return WritePrefs();
}

void CarbonProgressWindow::SetDescription(const QString& text)
{
    const QString shown = mBundle.CopyLocalizedString(text);
    mDescription.SetText(shown);
    // Announced by what it is doing, not by the program's name in its title.
    if (QWidget* window = GetWindowRef())
        window->setAccessibleName(shown);
}

void CarbonProgressWindow::SetProgressMax(int16_t maximum, bool showCancel)
{
    if (auto* bar = mProgressBar.As<QProgressBar>()) {
        // A range of 0..0 is Qt's busy indicator.
        bar->setRange(0, maximum < 0 ? 0 : maximum);
    }
    if (showCancel)
        mCancelButton.Show();
    else
        mCancelButton.Hide();
    // The close box comes and goes with Cancel; new flags hide a shown window.
    if (QWidget* window = GetWindowRef();
        window && window->windowFlags().testFlag(Qt::WindowCloseButtonHint) != showCancel) {
        const bool shown = window->isVisible();
        window->setWindowFlag(Qt::WindowCloseButtonHint, showCancel);
        if (shown)
            window->show();
    }
}

void CarbonProgressWindow::SetProgressValue(int16_t value) { mProgressBar.SetValue(value); }

void CarbonProgressWindow::GetEvents()
{
    // Once shown, the window's modality holds back input to the others; a
    // hidden window cannot, so then only painting and timers get through.
    const QWidget* window = GetWindowRef();
    const bool shown = window && window->isVisible();
    // Qt keeps the excluded input queued and delivers it on a later pass that allows it, so clicks
    // made meanwhile are delayed, not lost.
    QCoreApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}
