// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DiscoveryBrowserStorage.h"

#include "base/FourCharCode.h"
#include "printer/Progress.h"
#include "toolkit/CarbonDataBrowser.h"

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

DiscoveryBrowserStorage::~DiscoveryBrowserStorage() = default;

void DiscoveryBrowserStorage::SynchronizeOwner()
{
    if (!mOwner || !mConnection)
        return;
    PrinterConnection* connection = mConnection.get();
    const int32_t found = WaitBusy([connection] { return connection->GetPrinterCount(); });
    const uint32_t count = found < 0 ? 0 : static_cast<uint32_t>(found);

    DataBrowserItemID first = kDataBrowserNoItem;
    for (uint32_t index = 0; index < count; ++index) {
        auto* record = new DiscoveryItem {index, mConnection->CopyPrinterName(index)};
        const auto item = reinterpret_cast<DataBrowserItemID>(record);
        if (mOwner->AddItem(item) != kNoErr) {
            delete record;
            continue;
        }
        if (first == kDataBrowserNoItem)
            first = item;
    }
    // The first one found, in the order the answers came (the list shows its
    // rows sorted, so that is not always the top row).
    if (first != kDataBrowserNoItem)
        mOwner->SetSelectedItem(first);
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
