// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ChooserWindow.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "printer/Progress.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/ToolkitRegistry.h"
#include "windows/DiscoveryBrowserStorage.h"
#include "windows/ProgressWindowSink.h"
#include "windows/StatusAlerts.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the chooser dialog: it fills the list of the tab in front, keeps the Choose button in step
// with the choice and probes the chosen printer before OK may close. Activating a tab stops both
// searches and starts a new discovery through PopulateBrowser; row selections and typing then come
// back as commands to HandleCommand. CanCloseOK checks the choice, connects and asks the printer,
// while GetConnectionType reports the choice in the form a connection needs. Scans and probes
// handle events while they wait, so mExchanging is held around them to keep a second one from
// starting. Preferences are loaded at the end of construction, which already starts the first
// search, and saved in the destructor.
constexpr uint32_t kTabsSignature = FourCharCode("tabs");
// Serves twice: as the address field's control signature and as the command HandleCommand receives
// when the user edits that field.
constexpr uint32_t kAddressSignature = FourCharCode("addr");
constexpr uint32_t kNetworkListSignature = FourCharCode("rend");
constexpr uint32_t kUSBListSignature = FourCharCode("usb ");
// This and kHelpSignature must stay equal to the strings LabelButtons writes on the buttons, or
// mChooseButton and mHelpButton look for IDs that no button carries.
constexpr uint32_t kChooseSignature = FourCharCode("chos");
constexpr uint32_t kHelpSignature = FourCharCode("help");

const QString kTopKey = QStringLiteral("ChooserWindowTop");
const QString kLeftKey = QStringLiteral("ChooserWindowLeft");
const QString kTabKey = QStringLiteral("ChooserWindowConnectionType");
const QString kAddressKey = QStringLiteral("ChooserWindowLastIPAddress");

QStringList TabTitles(const Bundle& bundle)
{
    TesselInfo info(&bundle);
    return info.CopyJTabNames();
}

void SetControlID(QWidget* widget, const char* signature, int number)
{
    widget->setProperty("controlSignature", QString::fromLatin1(signature));
    widget->setProperty("controlNumber", number);
}

} // namespace

// Members are initialised in the order the class declares them, so LabelButtons runs after mBundle
// is set, which it reads, and before mChooseButton and mHelpButton look up the IDs it assigns.
// Moving mButtonsLabelled in the class would break one or the other.
ChooserWindow::ChooserWindow(const Bundle& bundle, const QString& nibName, const QString& windowName,
                             QWidget* parentWindow)
    : CarbonModalDialog(bundle, nibName, windowName, parentWindow), CarbonControlPreferences(bundle, GetWindowRef()),
      mBundle(bundle), mButtonsLabelled(LabelButtons()), mTabs(this, kTabsSignature, TabTitles(bundle)),
      mAddress(this, kAddressSignature, 0), mNetworkBrowser(this, kNetworkListSignature, 0),
      mUSBBrowser(this, kUSBListSignature, 0), mChooseButton(this, kChooseSignature, 0),
      mHelpButton(this, kHelpSignature, 0)
{
    // Both lists are finished before LoadPreferences below, which activates the saved tab and
    // gives its list a storage.
    mNetworkBrowser.FinishCreateSelf();
    mUSBBrowser.FinishCreateSelf();
    {
        TesselInfo info(&bundle);
        mHelpButton.SetHelpPageName(info.GetHelpName(2));
    }
    // The field counts UTF-16 units, not bytes: 1023 letters é fit here but take 2046 bytes in
    // UTF-8. CanCloseOK therefore measures the bytes again.
    if (auto* field = mAddress.As<QLineEdit>())
        field->setMaxLength(kMaxAddressBytes);
    LoadPreferences();
    Reposition(parentWindow, kWindowAlertPositionOnParentWindow);
}

ChooserWindow::~ChooserWindow()
{
    // The lists go with the members; their ends must not reach a half-gone dialog.
    for (CarbonTextBrowser* list : {&mNetworkBrowser, &mUSBBrowser}) {
        if (DiscoveryBrowserStorage* search = SearchOf(*list))
            search->SetSearchEndedHandler(nullptr);
    }
    // Reads the tab and address controls, so it has to run here, while the members still exist.
    SavePreferences();
}

bool ChooserWindow::LabelButtons()
{
    QWidget* window = GetWindowRef();
    auto* box = window ? window->findChild<QDialogButtonBox*>() : nullptr;
    if (!box)
        return false;
    // The command rides on the button, whatever place the desktop gives it.
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
        SetControlID(ok, "chos", 0);
        SetCommandID(ok, kHICommandOK);
        ok->setText(mBundle.CopyLocalizedString(QStringLiteral("ChooserChoose")));
        ok->setDefault(true);
    }
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
        SetCommandID(cancel, kHICommandCancel);
        toolkit_internal::WireControl(cancel);
    }
    if (QPushButton* help = box->button(QDialogButtonBox::Help)) {
        SetControlID(help, "help", 0);
        // Help opens a page; it must not take Return from the default button.
        help->setAutoDefault(false);
    }
    return true;
}

// --- Commands -----------------------------------------------------------------

bool ChooserWindow::HandleCommand(uint32_t command)
{
    switch (command) {
    case kTextBrowserSelected:
        // On the network tab the address field is the real choice and a selected row merely fills
        // it. On the USB tab the row itself is the choice.
        if (CurrentTab() == kNetworkTab) {
            PopulateAddressFromBrowser();
            EnableChooseIfAddress();
        } else {
            mChooseButton.Enable();
        }
        return true;
    case kTextBrowserDeselected:
        // Without a row the USB tab has nothing to choose. On the network tab the text in the
        // field still counts, so Choose is not disabled there.
        if (CurrentTab() == kUSBTab) {
            mChooseButton.Disable();
        } else {
            PopulateAddressFromBrowser();
            EnableChooseIfAddress();
        }
        return true;
    case kTextBrowserDoubleClicked:
        if (CanCloseOK()) {
            // As the OK button does: accepted, the run ends. The checks have
            // passed already; the base's OK must not probe a second time.
            mChecked = true;
            CarbonModalDialog::HandleCommand(kHICommandOK);
            mChecked = false;
        }
        return true;
    case kTextBrowserDeleted: return true;
    case kAddressSignature:
        // What the user types is the choice: a printer that answers later
        // must not replace it.
        if (DiscoveryBrowserStorage* search = SearchOf(mNetworkBrowser))
            search->SetSelectsFirst(false);
        // The text is not trimmed here, so blanks alone enable Choose; CanCloseOK trims them and
        // refuses the empty address.
        if (mAddress.CopyText().isEmpty())
            mChooseButton.Disable();
        else
            mChooseButton.Enable();
        // With no row selected, PopulateAddressFromBrowser leaves the field alone, so a
        // deselection command caused by this does not overwrite what was typed.
        mNetworkBrowser.UnselectAll();
        return true;
    default: return CarbonModalDialog::HandleCommand(command);
    }
}

OSStatus ChooserWindow::HandleItemHit(QWidget* control, ControlID id, int16_t part)
{
    if (id.signature == kTabsSignature)
        ActivateTab(static_cast<uint32_t>(mTabs.GetValue()));
    return CarbonModalDialog::HandleItemHit(control, id, part);
}

// --- Closing ------------------------------------------------------------------

bool ChooserWindow::CanCloseOK()
{
    // Set by the double-click path, which has just had a true result from this method; the OK it
    // then sends asks again and must not repeat the probe.
    if (mChecked)
        return true;
    // An OK that arrives among the events handled during a scan or probe is refused without an
    // alert.
    if (mExchanging)
        return false;
    const uint32_t tab = CurrentTab();
    if (tab == kNetworkTab) {
        const QString address = mAddress.CopyText().trimmed();
        if (address.isEmpty() || address.toUtf8().size() > kMaxAddressBytes) {
            CarbonAlert::ErrorDialog(QStringLiteral("InvalidAddress"), QStringLiteral("InvalidAddressDesc"), &mBundle);
            return false;
        }
    } else if (tab == kUSBTab && mUSBBrowser.CountSelectedItems() != 1) {
        CarbonAlert::ErrorDialog(QStringLiteral("GeneralFailure"), QStringLiteral("GeneralFailureSuggestion"),
                                 &mBundle);
        return false;
    }

    // The user has chosen: the printers still to answer are not waited for.
    StopSearching();
    // Raised before the first call that may handle events and lowered after the last progress
    // reset, ahead of every return below. Left set, it would block all later tab changes and OK
    // clicks.
    mExchanging = true;
    ProgressDialogReset();
    std::unique_ptr<PrinterConnection> connection = CreatePrinterConnection(*this);
    WorkflowResult checked;
    bool cancelled = false;
    if (connection) {
        // Lives in this block so that it ends before the connection it refers to; its cancelled
        // state is copied out first, for use after the block.
        CancellableWork work(connection.get());
        // A link that does not open is tried once more by the echo.
        connection->Connect();
        checked = CheckReadiness(*connection, kAskAvailable | kAskTakesProfiles).result;
        connection->Disconnect();
        cancelled = work.Cancelled();
    }
    ProgressDialogReset();
    mExchanging = false;
    // Stopped by the user: the chooser stays, as it was.
    if (cancelled)
        return false;

    if (!connection) {
        CarbonAlert::ErrorDialog(QStringLiteral("GeneralFailure"), QStringLiteral("GeneralFailureSuggestion"),
                                 &mBundle);
        return false;
    }
    // Named as typed, or as the USB list shows it.
    PrinterConnectInfo chosen;
    GetConnectionType(&chosen);
    // A true result from ShowOutcomeAlert keeps the dialog open; false lets it close.
    return !ShowOutcomeAlert(checked, &mBundle, QString::fromUtf8(chosen.address));
}

ConnectionType ChooserWindow::GetConnectionType(PrinterConnectInfo* info)
{
    // Whatever tab value is not the USB one counts as a network choice.
    if (CurrentTab() == kUSBTab) {
        if (info && mUSBBrowser.HasStorage())
            GetBrowserSelectionInfo(mUSBBrowser, *info);
        return kConnectionUSB;
    }
    if (info) {
        // Blanks around a pasted address are no part of it.
        QByteArray address = mAddress.CopyText().trimmed().toUtf8();
        // CanCloseOK refuses longer addresses, so the cut matters only to a caller that asks
        // without that check.
        if (address.size() > kMaxAddressBytes)
            address.truncate(kMaxAddressBytes);
        info->address = address;
    }
    return kConnectionTCP;
}

// --- Preferences --------------------------------------------------------------

void ChooserWindow::LoadPreferences()
{
    LoadWindowPreferences(kTopKey, kLeftKey);
    const QString address = LoadPreferenceString(kAddressKey);
    // A null string is taken as no saved address and leaves the field alone, whereas a saved empty
    // one is set. The text must be in place before ActivateTab, which enables Choose according to
    // it.
    if (!address.isNull())
        mAddress.SetText(address, true);
    SetControlValueFromPrefs(mTabs, kNetworkTab, kTabKey);
    ActivateTab(static_cast<uint32_t>(mTabs.GetValue()));
}

bool ChooserWindow::SavePreferences()
{
    SaveWindowPreferences(kTopKey, kLeftKey);
    SavePreference(kTabKey, mTabs.GetValue());
    SavePreferenceString(kAddressKey, mAddress.CopyText());
    return SynchronizePrefs();
}

// --- Tabs and lists -----------------------------------------------------------

void ChooserWindow::ActivateTab(uint32_t tab)
{
    // A tab change during a scan or probe would replace a list's storage or start a second search
    // while the first is still on the stack.
    if (mExchanging)
        return;
    if (QWidget* window = GetWindowRef()) {
        if (QWidget* focus = window->focusWidget())
            focus->clearFocus();
    }
    // The tab left behind keeps what its search found so far.
    StopSearching();
    if (tab == kNetworkTab) {
        PopulateBrowser(kConnectionTCP, mNetworkBrowser);
        PopulateAddressFromBrowser();
        if (QWidget* field = mAddress.GetControlRef())
            field->setFocus(Qt::OtherFocusReason);
        // Must follow PopulateBrowser, which disables Choose when no row is selected; a remembered
        // or typed address makes it available again.
        EnableChooseIfAddress();
    } else if (tab == kUSBTab) {
        PopulateBrowser(kConnectionUSB, mUSBBrowser);
        if (QWidget* list = mUSBBrowser.GetControlRef())
            list->setFocus(Qt::OtherFocusReason);
    }
    // The handler given to the search reports its end, so the note for a search that has just
    // begun is set here.
    UpdateEmptyNotes();
}

void ChooserWindow::PopulateBrowser(ConnectionType type, CarbonTextBrowser& list)
{
    std::unique_ptr<PrinterConnection> discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(type);
    // Without a discovery object the list keeps its former storage and rows, and only the Choose
    // button is brought up to date.
    if (discovery) {
        auto* storage = new DiscoveryBrowserStorage(std::move(discovery));
        // Set before the refresh, so that a search ending during it is reported too. The handler
        // captures this dialog, which is why the destructor clears it.
        storage->SetSearchEndedHandler([this] { UpdateEmptyNotes(); });
        list.SetStorage(storage, true);
        // A USB scan is taken whole, beside the event loop, with the
        // progress window should it take long; nothing may start a second
        // one from the events handled meanwhile. The network's search only
        // sends its request here.
        mExchanging = true;
        ProgressDialogReset();
        if (type == kConnectionUSB) {
            // Makes the scan cancellable through its connection until this block ends, so it has
            // to exist before Refresh.
            CancellableWork work(storage->GetConnection());
            ProgressDialogStatus(QStringLiteral("ProgressSearching"));
            list.Refresh();
        } else {
            list.Refresh();
        }
        ProgressDialogReset();
        mExchanging = false;
        list.Invalidate();
        list.Draw();
    }
    if (list.CountSelectedItems() > 0)
        mChooseButton.Enable();
    else
        mChooseButton.Disable();
}

DiscoveryBrowserStorage* ChooserWindow::SearchOf(CarbonTextBrowser& list)
{
    // Null stands for both a list without storage, such as a tab not yet shown, and a storage of
    // another type. Callers must test the result.
    return list.HasStorage() ? dynamic_cast<DiscoveryBrowserStorage*>(list.Storage()) : nullptr;
}

bool ChooserWindow::IsSearching()
{
    for (CarbonTextBrowser* list : {&mNetworkBrowser, &mUSBBrowser}) {
        if (DiscoveryBrowserStorage* search = SearchOf(*list); search && search->IsSearching())
            return true;
    }
    return false;
}

void ChooserWindow::StopSearching()
{
    for (CarbonTextBrowser* list : {&mNetworkBrowser, &mUSBBrowser}) {
        // Goes to both lists, whichever tab is in front, so callers need not know where a search
        // runs.
        if (DiscoveryBrowserStorage* search = SearchOf(*list))
            search->StopSearch();
    }
}

int32_t ChooserWindow::GetBrowserSelectionInfo(CarbonTextBrowser& list, PrinterConnectInfo& info)
{
    const DataBrowserItemID item = list.GetSelectedItem();
    if (item == kDataBrowserNoItem)
        return -1;
    auto* storage = dynamic_cast<DiscoveryBrowserStorage*>(list.Storage());
    if (!storage)
        return -1;
    return storage->GetConnectInfo(item, info);
}

void ChooserWindow::PopulateAddressFromBrowser()
{
    if (!mNetworkBrowser.HasStorage())
        return;
    PrinterConnectInfo info;
    // With no row selected the status is -1, and the text already in the field stays.
    if (GetBrowserSelectionInfo(mNetworkBrowser, info) == kPrinterOK)
        mAddress.SetText(QString::fromUtf8(info.address), true);
}

void ChooserWindow::EnableChooseIfAddress()
{
    // Only ever enables. Disabling is left to PopulateBrowser and to the commands, so an empty
    // field leaves the button as it was.
    if (!mAddress.CopyText().isEmpty())
        mChooseButton.Enable();
}

void ChooserWindow::UpdateEmptyNotes()
{
    QWidget* window = GetWindowRef();
    if (!window)
        return;
    const struct {
        const char* label;
        CarbonTextBrowser& list;
        const char* key;
    } kNotes[] = {
        {"networkEmpty", mNetworkBrowser, "ChooserNoNetworkPrinter"},
        {"usbEmpty", mUSBBrowser, "ChooserNoUSBPrinter"},
    };
    for (const auto& note : kNotes) {
        auto* label = window->findChild<QLabel*>(QLatin1String(note.label));
        if (!label)
            continue;
        // A running search wins over an empty list. With no rows the note reads as searching at
        // first and as no printer found once the search ends; with rows and no search the text
        // stays empty and the label is hidden. A list without storage counts as not yet searched,
        // so it gets no note either.
        DiscoveryBrowserStorage* search = SearchOf(note.list);
        const bool empty = note.list.HasStorage() && note.list.CountItems(kDataBrowserItemAnyState) == 0;
        QString text;
        if (search && search->IsSearching())
            text = mBundle.CopyLocalizedString(QStringLiteral("ProgressSearching"));
        else if (empty)
            text = mBundle.CopyLocalizedString(QLatin1String(note.key));
        label->setText(text);
        label->setVisible(!text.isEmpty());
    }
}
