// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the printer chooser's two lists, from one discovery connection.
// Usage: browser.SetStorage(new DiscoveryBrowserStorage(std::move(discovery)), true);
// browser.Refresh(); the storage then starts the discovery and adds one row
// per printer as it answers, selecting the first. The search goes on from
// the event loop (the window paints and takes input meanwhile) until its
// window is over, StopSearch, or the storage goes.

#include "printer/PrinterConnection.h"
#include "toolkit/CarbonTextBrowserStorage.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

// One found printer: its index in the connection's last enumeration and its
// display name (null when the transport has none). A row's identifier is the
// address of its record.
struct DiscoveryItem {
    uint32_t index = 0;
    QString name;
};

class DiscoveryBrowserStorage : public CarbonTextBrowserStorage {
public:
    // Takes the discovery connection (CreatePrinterConnectionForDiscovery).
    explicit DiscoveryBrowserStorage(std::unique_ptr<PrinterConnection> connection);
    ~DiscoveryBrowserStorage() override;

    // Starts one discovery on the connection; a row per printer found is
    // added as it answers, and the first is selected (unless told not to).
    // A failed discovery counts as none found. A whole-at-once enumeration
    // (USB) runs beside the event loop, so windows keep painting and the
    // progress window can show (ProgressDialogBusy).
    void SynchronizeOwner() override;
    bool IsSearching() const { return mSearching; }
    // Ends the search now; the rows found stay.
    void StopSearch();
    // Called when a search has ended, by itself or stopped.
    void SetSearchEndedHandler(std::function<void()> handler) { mSearchEnded = std::move(handler); }
    // False: a printer found from now on does not become the selection
    // (the user typed an address meanwhile).
    void SetSelectsFirst(bool selects) { mSelectsFirst = selects; }
    // The printer's name for 'text'; nothing for any other column.
    std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) override;
    // Frees the row's record, from the record alone.
    void RemoveItem(DataBrowserItemID item) override;

    // The endpoint of the row's printer: the connection's
    // GetPrinterConnectInfo for the record's index, and its status.
    virtual int32_t GetConnectInfo(DataBrowserItemID item, PrinterConnectInfo& info);

    PrinterConnection* GetConnection() const { return mConnection.get(); }

private:
    // Adds the rows of the printers found since the last step, then waits
    // for more or ends the search.
    void TakeStep(const PrinterSearchState& state);
    void Continue();
    void EndSearch();

    std::unique_ptr<PrinterConnection> mConnection;
    std::unique_ptr<QSocketNotifier> mReadable;
    std::unique_ptr<QTimer> mWait;
    std::function<void()> mSearchEnded;
    uint32_t mShown = 0;
    bool mSearching = false;
    bool mSelectsFirst = true;
    bool mFirstSelected = false;
};
