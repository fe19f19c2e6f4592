#include "windows/ProgressWindowSink.h"

#include "base/Bundle.h"
#include "base/TickClock.h"
#include "windows/CarbonProgressWindow.h"

#include <QCoreApplication>

namespace {
constexpr uint32_t kGraceTicks = 30;
std::unique_ptr<ProgressWindowSink> gProgressSink;
bool gRemovalAtApplicationEnd = false;

// Runs from the application object's destructor while widgets may still be
// deleted; a sink left to the static destructors would delete its window
// after Qt has gone.
void RemoveAtApplicationEnd()
{
    gRemovalAtApplicationEnd = false;
    RemoveProgressWindow();
}
} // namespace

ProgressWindowSink::ProgressWindowSink(const Bundle& bundle) : mBundle(bundle) {}

ProgressWindowSink::~ProgressWindowSink()
{
    if (GetProgressSink() == this)
        SetProgressSink(nullptr);
}

CarbonProgressWindow* ProgressWindowSink::GetProgressDialog()
{
    if (!mWindow) {
        mWindow = std::make_unique<CarbonProgressWindow>(mBundle, QStringLiteral("Progress"),
                                                         QStringLiteral("ProgressDialog"));
        mWindow->Hide();
        mWindow->SetProgressValue(0);
        mWindow->SetProgressMax(-1, false);
    }
    return mWindow.get();
}

void ProgressWindowSink::Reset()
{
    if (mVisible) {
        GetProgressDialog()->Hide();
        mVisible = false;
    }
    mTime = TickCount() + kGraceTicks;
}

void ProgressWindowSink::Busy()
{
    if (mVisible) {
        mWindow->GetEvents();
        return;
    }
    // The cheap path of every poll while the grace period lasts.
    if (TicksUntil(mTime, TickCount()) > 0)
        return;
    CarbonProgressWindow* window = GetProgressDialog();
    window->Show();
    window->Select();
    mVisible = true;
    window->GetEvents();
}

void ProgressWindowSink::Status(const QString& key)
{
    mStatus = mBundle.CopyLocalizedString(key);
    GetProgressDialog()->SetDescription(mStatus);
    if (mVisible)
        mWindow->GetEvents();
}

void InstallProgressWindow()
{
    if (!gProgressSink)
        gProgressSink = std::make_unique<ProgressWindowSink>(Bundle::Main());
    if (!gRemovalAtApplicationEnd) {
        gRemovalAtApplicationEnd = true;
        qAddPostRoutine(RemoveAtApplicationEnd);
    }
    SetProgressSink(gProgressSink.get());
}

void RemoveProgressWindow() { gProgressSink.reset(); }

CarbonProgressWindow* GetProgressDialog()
{
    InstallProgressWindow();
    return gProgressSink->GetProgressDialog();
}
