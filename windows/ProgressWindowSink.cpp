#include "windows/ProgressWindowSink.h"

#include "base/Bundle.h"
#include "base/TickClock.h"
#include "windows/CarbonProgressWindow.h"

#include <QCoreApplication>

#include <algorithm>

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
    // A batch's steps are printer flows of their own, each ending in a reset.
    if (InBatch())
        return;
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
    ShowDescription();
    if (mVisible)
        mWindow->GetEvents();
}

void ProgressWindowSink::ShowDescription()
{
    QString text = mStatus;
    if (InBatch() && !mBatchLine.isEmpty())
        text = mStatus.isEmpty() ? mBatchLine : mBatchLine + QLatin1Char('\n') + mStatus;
    GetProgressDialog()->SetDescription(text);
}

void ProgressWindowSink::BeginBatch(int count)
{
    mBatchCount = count > 0 ? count : 1;
    mBatchLine.clear();
    CarbonProgressWindow* window = GetProgressDialog();
    window->SetProgressMax(int16_t(std::min(mBatchCount, 32767)), false);
    window->SetProgressValue(0);
    ShowDescription();
    // Long work shows at once, not after the first wait.
    if (!mVisible) {
        window->Show();
        window->Select();
        mVisible = true;
    }
    window->GetEvents();
}

void ProgressWindowSink::BatchStep(int index, const QString& text)
{
    if (!InBatch())
        return;
    mBatchLine = text;
    mStatus.clear();
    GetProgressDialog()->SetProgressValue(int16_t(std::clamp(index, 0, std::min(mBatchCount, 32767))));
    ShowDescription();
    mWindow->GetEvents();
}

void ProgressWindowSink::EndBatch()
{
    if (!InBatch())
        return;
    mBatchCount = 0;
    mBatchLine.clear();
    mStatus.clear();
    CarbonProgressWindow* window = GetProgressDialog();
    window->SetProgressValue(0);
    window->SetProgressMax(-1, false);
    ShowDescription();
    Reset();
}

ProgressBatch::ProgressBatch(int count) : mSink(dynamic_cast<ProgressWindowSink*>(GetProgressSink()))
{
    // A batch inside a batch leaves the outer one in charge.
    if (mSink && mSink->InBatch())
        mSink = nullptr;
    if (mSink)
        mSink->BeginBatch(count);
}

ProgressBatch::~ProgressBatch()
{
    // A sink is uninstalled before it goes: one no longer installed is left alone.
    if (mSink && GetProgressSink() == mSink)
        mSink->EndBatch();
}

void ProgressBatch::Step(int index, const QString& text)
{
    if (mSink && GetProgressSink() == mSink)
        mSink->BatchStep(index, text);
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
