// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DiscoveryBrowserStorage.h"

#include "base/FourCharCode.h"
#include "printer/Progress.h"
#include "toolkit/CarbonDataBrowser.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <future>

namespace {

constexpr uint32_t kTextProperty = FourCharCode("text");

// Runs work on a thread of its own and keeps the progress reporting (and
// with it the painting of the windows) alive until it is done. Nothing else
// touches what work uses meanwhile: the progress window is modal while shown.
template <class Work>
auto WaitBusy(Work&& work)
{
    auto result = std::async(std::launch::async, std::forward<Work>(work));
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        ProgressDialogBusy();
    return result.get();
}

} // namespace

DiscoveryBrowserStorage::DiscoveryBrowserStorage(std::unique_ptr<PrinterConnection> connection)
    : mConnection(std::move(connection))
{
}

// The notifier and timer go first: they must not fire into a storage that is
// going away.
DiscoveryBrowserStorage::~DiscoveryBrowserStorage()
{
    mReadable.reset();
    mWait.reset();
}

void DiscoveryBrowserStorage::SynchronizeOwner()
{
    if (!mOwner || !mConnection)
        return;
    EndSearch();
    mShown = 0;
    mFirstSelected = false;
    mSearching = true;
    PrinterConnection* connection = mConnection.get();
    TakeStep(WaitBusy([connection] { return connection->BeginPrinterSearch(); }));
}

void DiscoveryBrowserStorage::Continue()
{
    if (mSearching)
        TakeStep(mConnection->ContinuePrinterSearch());
}

void DiscoveryBrowserStorage::TakeStep(const PrinterSearchState& state)
{
    const uint32_t count = state.count < 0 ? 0 : static_cast<uint32_t>(state.count);
    for (; mShown < count && mOwner; ++mShown) {
        auto* record = new DiscoveryItem {mShown, mConnection->CopyPrinterName(mShown)};
        const auto item = reinterpret_cast<DataBrowserItemID>(record);
        if (mOwner->AddItem(item) != kNoErr) {
            delete record;
            continue;
        }
        // The first one found, in the order the answers came (the list shows
        // its rows sorted, so that is not always the top row).
        if (!mFirstSelected && mSelectsFirst) {
            mFirstSelected = true;
            mOwner->SetSelectedItem(item);
        }
    }
    if (state.done || !mOwner) {
        EndSearch();
        return;
    }
    if (!mWait) {
        mWait = std::make_unique<QTimer>();
        mWait->setSingleShot(true);
        QObject::connect(mWait.get(), &QTimer::timeout, [this] { Continue(); });
    }
    if (state.descriptor >= 0) {
        if (!mReadable || mReadable->socket() != state.descriptor) {
            mReadable = std::make_unique<QSocketNotifier>(state.descriptor, QSocketNotifier::Read);
            QObject::connect(mReadable.get(), &QSocketNotifier::activated, [this] { Continue(); });
        }
        mReadable->setEnabled(true);
        mWait->start(state.waitMilliseconds);
    } else {
        // Nothing to watch: ask again soon.
        mWait->start(std::min(state.waitMilliseconds, 10));
    }
}

void DiscoveryBrowserStorage::StopSearch()
{
    if (!mSearching)
        return;
    mConnection->StopPrinterSearch();
    EndSearch();
}

void DiscoveryBrowserStorage::EndSearch()
{
    if (mReadable)
        mReadable->setEnabled(false);
    if (mWait)
        mWait->stop();
    if (!mSearching)
        return;
    mSearching = false;
    if (mSearchEnded)
        mSearchEnded();
}

std::optional<QString> DiscoveryBrowserStorage::GetString(DataBrowserItemID item, DataBrowserPropertyID property)
{
    if (property != kTextProperty || item == kDataBrowserNoItem)
        return std::nullopt;
    return reinterpret_cast<const DiscoveryItem*>(item)->name;
}

void DiscoveryBrowserStorage::RemoveItem(DataBrowserItemID item) { delete reinterpret_cast<DiscoveryItem*>(item); }

int32_t DiscoveryBrowserStorage::GetConnectInfo(DataBrowserItemID item, PrinterConnectInfo& info)
{
    if (!mConnection || item == kDataBrowserNoItem)
        return kPrinterIndexPastEnd;
    return mConnection->GetPrinterConnectInfo(reinterpret_cast<const DiscoveryItem*>(item)->index, info);
}
