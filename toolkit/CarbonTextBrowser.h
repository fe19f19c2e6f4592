// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonDataBrowser.h"

constexpr uint32_t kTextBrowserSelected = FourCharCode("TBsl");
constexpr uint32_t kTextBrowserDeselected = FourCharCode("TBus");
constexpr uint32_t kTextBrowserDoubleClicked = FourCharCode("TBdc");
constexpr uint32_t kTextBrowserDeleted = FourCharCode("TBdl");

// A list of text rows, sorted case-insensitively in the user's locale. It
// tells its window what happens to the rows by commands: 'TBsl' (selected),
// 'TBus' (deselected), 'TBdc' (double-clicked), 'TBdl' (removed). It keeps no
// settings.
class CarbonTextBrowser : public CarbonDataBrowser {
public:
    CarbonTextBrowser(CarbonWindow* window, uint32_t signature, int32_t number);
    // Frees every row through the storage first, without sending 'TBdl' or
    // any other command: the window may be being destroyed itself.
    ~CarbonTextBrowser() override;

    uint32_t GetColumnType(DataBrowserPropertyID property) override;
    void ItemSelected(DataBrowserItemID item) override;
    void ItemDeselected(DataBrowserItemID item) override;
    void ItemDoubleClicked(DataBrowserItemID item) override;
    // Sends 'TBdl', then hands the row to the storage to free.
    void ItemDeleted(DataBrowserItemID item) override;
    bool HasComparisonCallback() override;
    // a before b when both have a text for property and a's is less.
    bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property) override;

    virtual CarbonDataBrowserStorage* Storage();
    // Removes every row, then lets the storage add its rows again.
    virtual void Refresh();
    void LoadPreferences() override;
    bool SavePreferences() override;

private:
    void SendCommand(uint32_t command);
};
