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
        // No close box: the window is not the user's to close.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window->setWindowModality(Qt::ApplicationModal);
    }
    LoadPreferences();
}

CarbonProgressWindow::~CarbonProgressWindow() { SavePreferences(); }

void CarbonProgressWindow::Close() {}

OSStatus CarbonProgressWindow::HandleItemHit(QWidget*, ControlID id, int16_t)
{
    if (id.signature == FourCharCode("Canc"))
        mCancelled = true;
    return kNoErr;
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
}

void CarbonProgressWindow::SetProgressValue(int16_t value) { mProgressBar.SetValue(value); }

void CarbonProgressWindow::GetEvents()
{
    // Once shown, the window's modality holds back input to the others; a
    // hidden window cannot, so then only painting and timers get through.
    const QWidget* window = GetWindowRef();
    const bool shown = window && window->isVisible();
    QCoreApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}
