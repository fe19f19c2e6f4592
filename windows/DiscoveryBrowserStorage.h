// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the printer chooser's two lists, from one discovery connection.
// Usage: browser.SetStorage(new DiscoveryBrowserStorage(std::move(discovery)), true);
// browser.Refresh(); the storage then runs the discovery, adds one row per
// printer found and selects the first.

#include "printer/PrinterConnection.h"
#include "toolkit/CarbonTextBrowserStorage.h"

#include <QString>
#include <cstdint>
#include <memory>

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

    // Runs one discovery on the connection and adds a row per printer found,
    // selecting the first. A failed discovery counts as none found. The
    // wait runs beside the event loop, so windows keep painting and the
    // progress window can show (ProgressDialogBusy).
    void SynchronizeOwner() override;
    // The printer's name for 'text'; nothing for any other column.
    std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) override;
    // Frees the row's record, from the record alone.
    void RemoveItem(DataBrowserItemID item) override;

    // The endpoint of the row's printer: the connection's
    // GetPrinterConnectInfo for the record's index, and its status.
    virtual int32_t GetConnectInfo(DataBrowserItemID item, PrinterConnectInfo& info);

    PrinterConnection* GetConnection() const { return mConnection.get(); }

private:
    std::unique_ptr<PrinterConnection> mConnection;
};
