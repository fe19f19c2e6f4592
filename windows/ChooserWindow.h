// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The printer chooser: a modal dialog with a network tab (printers that
// answered the SNMP discovery, and an address field) and a USB tab.
//
// Usage (the application's 'chng' command and its start-up):
//   ChooserWindow chooser(Bundle::Main(), "Chooser", "Picker", parentWidget);
//   chooser.Show();
//   const bool cancelled = CarbonModalDialog::RunCarbonModalDialog(&chooser);
//   if (!cancelled) connection = CreatePrinterConnection(chooser); // printer/ConnectionChoice.h
// The dialog probes the printer before it lets OK close it, and saves its
// tab, address and position when it is destroyed (also after Cancel).
//
// A tab's printers are searched for without blocking: the dialog paints at
// once and takes input while the answers come in and fill the list ("Looking
// for printers..." under it meanwhile). OK, a double-click, another tab or
// the dialog's end stop the search, keeping what was found.

#include "printer/ConnectionChoice.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonControlPreferences.h"
#include "toolkit/CarbonEditText.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonModalDialog.h"
#include "toolkit/CarbonTabs.h"
#include "toolkit/CarbonTextBrowser.h"

class Bundle;

class ChooserWindow : public CarbonModalDialog, public CarbonControlPreferences, public ConnectionChoice {
public:
    // Tab numbers; the preference stores these, not the ConnectionType.
    static constexpr uint32_t kNetworkTab = 1;
    static constexpr uint32_t kUSBTab = 2;
    // The most UTF-8 bytes an address may take.
    static constexpr int kMaxAddressBytes = 1023;

    ChooserWindow(const Bundle& bundle, const QString& nibName, const QString& windowName, QWidget* parentWindow);
    // Saves the preferences first.
    ~ChooserWindow() override;

    bool HandleCommand(uint32_t command) override;
    // A hit of the tab control shows that tab's printers afresh.
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;
    // Checks the choice and probes the printer; false (after exactly one
    // alert) keeps the dialog open.
    bool CanCloseOK() override;

    // Network tab: kConnectionTCP, info's address the field's text (UTF-8).
    // USB tab: kConnectionUSB, info filled from the selected USB row (left
    // as it is without a storage or a selection).
    ConnectionType GetConnectionType(PrinterConnectInfo* info) override;
    void LoadPreferences() override;
    bool SavePreferences() override;

    // Starts a fresh discovery of type whose printers fill list.
    void PopulateBrowser(ConnectionType type, CarbonTextBrowser& list);
    // True while either list's discovery goes on.
    bool IsSearching();
    // Ends both lists' discoveries; what they found stays listed.
    void StopSearching();
    // -1 when list has no selected row, else the storage's status for it.
    int32_t GetBrowserSelectionInfo(CarbonTextBrowser& list, PrinterConnectInfo& info);
    // The selected network printer's address into the address field.
    void PopulateAddressFromBrowser();
    void ActivateTab(uint32_t tab);

    // For tests and the application: the controls.
    CarbonTabs& GetTabs() { return mTabs; }
    CarbonEditText& GetAddressField() { return mAddress; }
    CarbonTextBrowser& GetNetworkBrowser() { return mNetworkBrowser; }
    CarbonTextBrowser& GetUSBBrowser() { return mUSBBrowser; }
    CarbonControl& GetChooseButton() { return mChooseButton; }
    CarbonHelpButton& GetHelpButton() { return mHelpButton; }

private:
    uint32_t CurrentTab() { return static_cast<uint32_t>(mTabs.GetValue()); }
    void EnableChooseIfAddress();
    // The notes under the lists: searching, or no printer found.
    void UpdateEmptyNotes();
    static class DiscoveryBrowserStorage* SearchOf(CarbonTextBrowser& list);

    // Gives the dialog's standard buttons their control IDs and commands,
    // before the members below look for them.
    bool LabelButtons();

    const Bundle& mBundle;
    bool mButtonsLabelled;
    CarbonTabs mTabs;
    CarbonEditText mAddress;
    CarbonTextBrowser mNetworkBrowser;
    CarbonTextBrowser mUSBBrowser;
    CarbonControl mChooseButton;
    CarbonHelpButton mHelpButton;
    // True while a discovery or the probes wait for the printers: nothing
    // may start a second one from the events handled meanwhile.
    bool mExchanging = false;
    // Set while a double-click that passed the checks ends the run.
    bool mChecked = false;
};
