// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ProgressWindowSink.h"

#include "base/Bundle.h"
#include "base/TickClock.h"
#include "printer/PrinterConnection.h"
#include "windows/CarbonProgressWindow.h"
#include "windows/TesselWindow.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// Shows the printer link's progress in one lazily made window and lets the user stop the work
// behind it. Status, amount and silence calls set separate text lines that ShowDescription joins,
// while ApplyBar picks the bar from the batch, the amount or neither. Busy shows the window once
// the grace period set by Reset is over, and a batch holds it open across resets. Nested
// CancellableWork objects form a chain from the innermost outwards and lend the sink their cancel
// handler. The single sink is owned here and is removed before the application object is gone.
constexpr uint32_t kGraceTicks = 30;
std::unique_ptr<ProgressWindowSink> gProgressSink;
bool gRemovalAtApplicationEnd = false;

// Runs from the application object's destructor while widgets may still be
// deleted; a sink left to the static destructors would delete its window
// after Qt has gone.
void RemoveAtApplicationEnd()
{
    // Cleared so that an install under a later application object registers the routine again.
    gRemovalAtApplicationEnd = false;
    RemoveProgressWindow();
}
} // namespace

ProgressWindowSink::ProgressWindowSink(const Bundle& bundle) : mBundle(bundle) {}

// Uninstalls only itself, so the printer link keeps no pointer to a destroyed sink and a different
// installed sink stays in place.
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

void ProgressWindowSink::SetCancelHandler(std::function<void()> handler)
{
    mCancelHandler = std::move(handler);
    CarbonProgressWindow* window = GetProgressDialog();
    if (mCancelHandler) {
        // The action looks up mCancelHandler when Cancel is used, not when it is set. It captures
        // this, which is valid because the sink owns the window.
        window->SetCancelAction([this] {
            mStatus = mBundle.CopyLocalizedString(QStringLiteral("ProgressCancelling"));
            mAmountLine.clear();
            mSilentLine.clear();
            ShowDescription();
            // The handler may go with the exchange it stops.
            const std::function<void()> handler = mCancelHandler;
            if (handler)
                handler();
        });
    } else {
        window->SetCancelAction({});
    }
    // The Cancel flag travels with the bar's maximum, so the bar must be set again for the change
    // to take effect.
    ApplyBar();
}

// A batch comes first, then a known amount, then the indeterminate bar. In a batch only the range
// is set here; the value belongs to BeginBatch and BatchStep.
void ProgressWindowSink::ApplyBar()
{
    CarbonProgressWindow* window = GetProgressDialog();
    const bool cancel = bool(mCancelHandler);
    if (InBatch()) {
        // The cap keeps the count within int16_t; 40000 steps would otherwise wrap to a negative
        // maximum.
        window->SetProgressMax(int16_t(std::min(mBatchCount, 32767)), cancel);
    } else if (mPermille >= 0) {
        window->SetProgressMax(1000, cancel);
        window->SetProgressValue(int16_t(mPermille));
    } else {
        window->SetProgressMax(-1, cancel);
    }
}

void ProgressWindowSink::Amount(qint64 done, qint64 total)
{
    // An unknown total gives no ratio, and this also keeps the division below from dividing by
    // zero.
    if (total <= 0)
        return;
    // Called for every block: only a visible change costs anything.
    const int permille = int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
    // For 30 MB the text and bar move about once per 30 KB, however small the blocks are.
    if (permille == mPermille)
        return;
    const bool first = mPermille < 0;
    mPermille = permille;
    mAmountLine = mBundle.CopyLocalizedString(QStringLiteral("ProgressAmount"))
                      .arg(TesselWindow::FormatAvailableSpace(uint64_t(done), mBundle),
                           TesselWindow::FormatAvailableSpace(uint64_t(total), mBundle));
    mSilentLine.clear();
    // Outside a batch every change moves the bar; within one the steps own it, so later amounts
    // alter only the text.
    if (first || !InBatch())
        ApplyBar();
    ShowDescription();
    // mVisible is set only after the window is made, so mWindow is not null here.
    if (mVisible)
        mWindow->GetEvents();
}

void ProgressWindowSink::Silent()
{
    mSilentLine = mBundle.CopyLocalizedString(QStringLiteral("ProgressWaitingForAnswer"));
    ShowDescription();
}

void ProgressWindowSink::Reset()
{
    // A batch's steps are printer flows of their own, each ending in a reset.
    if (InBatch())
        return;
    // mStatus is kept through a reset; only the amount and silence lines go.
    if (mVisible) {
        GetProgressDialog()->Hide();
        mVisible = false;
    }
    mTime = TickCount() + kGraceTicks;
    mSilentLine.clear();
    if (mPermille >= 0) {
        mPermille = -1;
        mAmountLine.clear();
        ApplyBar();
    }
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
    // Set before events are dispatched, so that a handler calling back into Busy finds the window
    // already shown.
    mVisible = true;
    window->GetEvents();
}

void ProgressWindowSink::Status(const QString& key)
{
    mStatus = mBundle.CopyLocalizedString(key);
    // A new step: the last one's amount and silence are over.
    mSilentLine.clear();
    if (mPermille >= 0) {
        mPermille = -1;
        mAmountLine.clear();
        // A batch's bar counts steps and must not fall back to indeterminate when one step's
        // transfer ends.
        if (!InBatch())
            ApplyBar();
    }
    ShowDescription();
    if (mVisible)
        mWindow->GetEvents();
}

// Rebuilds the whole text from the parts that are not empty, so callers only change their own line
// and then call this.
void ProgressWindowSink::ShowDescription()
{
    QStringList lines;
    for (const QString& line : {InBatch() ? mBatchLine : QString(), mStatus, mAmountLine, mSilentLine}) {
        if (!line.isEmpty())
            lines << line;
    }
    GetProgressDialog()->SetDescription(lines.join(QLatin1Char('\n')));
}

void ProgressWindowSink::BeginBatch(int count)
{
    // InBatch tests for a count above 0, so a count of zero or less becomes 1 and the batch still
    // runs and ends normally.
    mBatchCount = count > 0 ? count : 1;
    mBatchLine.clear();
    CarbonProgressWindow* window = GetProgressDialog();
    ApplyBar();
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
    // The bar shows the steps finished before this one: index 0 of 3 is empty and index 2 stands
    // at two thirds.
    GetProgressDialog()->SetProgressValue(int16_t(std::clamp(index, 0, std::min(mBatchCount, 32767))));
    ShowDescription();
    mWindow->GetEvents();
}

void ProgressWindowSink::EndBatch()
{
    if (!InBatch())
        return;
    // Zeroed first, because ApplyBar, ShowDescription and Reset all ask InBatch; Reset would
    // return at once and leave the window up.
    mBatchCount = 0;
    mBatchLine.clear();
    mStatus.clear();
    CarbonProgressWindow* window = GetProgressDialog();
    window->SetProgressValue(0);
    mPermille = -1;
    mAmountLine.clear();
    ApplyBar();
    ShowDescription();
    Reset();
}

// The cast gives null when no sink or one of another kind is installed, and then every method here
// does nothing.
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

namespace {
// Head of the chain linked through mOuter. Each destructor puts back its own mOuter, so works must
// end in the reverse order of their making.
CancellableWork* gInnermostWork = nullptr;
bool gQuitting = false;
} // namespace

CancellableWork::CancellableWork(PrinterConnection* connection) : mConnection(connection), mOuter(gInnermostWork)
{
    gInnermostWork = this;
    if (auto* sink = dynamic_cast<ProgressWindowSink*>(GetProgressSink())) {
        // Copied so that the destructor can hand Cancel back to the enclosing work, or take it
        // away if there was no handler.
        mOuterHandler = sink->GetCancelHandler();
        sink->SetCancelHandler([this] { Cancel(); });
    }
    // Work begun after CancelAll starts out cancelled, along with its connection.
    if (gQuitting)
        Cancel();
}

CancellableWork::~CancellableWork()
{
    // Replaces the handler that captures this before the object is gone.
    if (auto* sink = dynamic_cast<ProgressWindowSink*>(GetProgressSink()))
        sink->SetCancelHandler(mOuterHandler);
    gInnermostWork = mOuter;
    // The work the user stopped is over; the link takes the next one.
    if (mCancelled && !mOuter && !gQuitting && mConnection)
        mConnection->ResetCancel();
}

// Walks outwards from this work only. The window's handler belongs to the innermost work, so from
// there it reaches every level.
void CancellableWork::Cancel()
{
    for (CancellableWork* work = this; work; work = work->mOuter) {
        work->mCancelled = true;
        if (work->mConnection)
            work->mConnection->Cancel();
    }
}

void CancellableWork::CancelAll()
{
    // Set before the cancel, so that works ending because of it see the quit and leave their
    // connections cancelled.
    gQuitting = true;
    if (gInnermostWork)
        gInnermostWork->Cancel();
}

bool CancellableWork::Quitting() { return gQuitting; }

std::unique_ptr<PrinterConnection> CreateCancellableConnection(ConnectionType type, const PrinterConnectInfo& info,
                                                               PrinterStatus* failure)
{
    PrinterStatus ignored = kPrinterOK;
    // Lets the code below write a status whether or not the caller asked for one.
    PrinterStatus& status = failure ? *failure : ignored;
    std::unique_ptr<PrinterConnection> connection = PrinterConnection::MakePrinterConnection(type, info);
    if (!connection) {
        status = kPrinterBadArgument;
        return nullptr;
    }
    status = CheckAvailableCancellably(*connection);
    if (status != kPrinterOK)
        return nullptr;
    return connection;
}

PrinterStatus CheckAvailableCancellably(PrinterConnection& connection)
{
    PrinterStatus status = kPrinterOK;
    {
        // The inner scope ends this work before the reset below, so the outer cancel handler is
        // back by then.
        CancellableWork work(&connection);
        status = connection.CheckAvailable();
        // A cancel wins over the check's own result, even if the check succeeded.
        if (work.Cancelled())
            status = kPrinterCancelled;
    }
    // "Cancelling…" or a printer gone: what comes next starts afresh.
    if (status != kPrinterOK)
        ProgressDialogReset();
    return status;
}

void InstallProgressWindow()
{
    if (!gProgressSink)
        gProgressSink = std::make_unique<ProgressWindowSink>(Bundle::Main());
    // Registered once per application object, however often the sink is removed and installed
    // again.
    if (!gRemovalAtApplicationEnd) {
        gRemovalAtApplicationEnd = true;
        qAddPostRoutine(RemoveAtApplicationEnd);
    }
    SetProgressSink(gProgressSink.get());
}

// The sink's destructor does the uninstalling, and resetting an empty pointer does nothing.
void RemoveProgressWindow() { gProgressSink.reset(); }

CarbonProgressWindow* GetProgressDialog()
{
    InstallProgressWindow();
    return gProgressSink->GetProgressDialog();
}
