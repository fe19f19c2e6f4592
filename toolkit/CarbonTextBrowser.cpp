// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonTextBrowser.h"

#include "toolkit/CarbonWindow.h"

void CarbonTextBrowser::SendCommand(uint32_t command)
{
    // The list's own window first: a list filled while its dialog is being
    // built (and not yet in front) must still reach that dialog.
    SendCommandToWindow(GetWindow(), command);
}

CarbonTextBrowser::CarbonTextBrowser(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonDataBrowser(window, signature, number)
{
}

CarbonTextBrowser::~CarbonTextBrowser()
{
    // The rows are freed, but no 'TBdl' goes out: the window is often going
    // too, and a command would reach an object half destroyed.
    ReleaseAllItems();
}

uint32_t CarbonTextBrowser::GetColumnType(DataBrowserPropertyID) { return kDataBrowserTextType; }

void CarbonTextBrowser::ItemSelected(DataBrowserItemID) { SendCommand(kTextBrowserSelected); }

void CarbonTextBrowser::ItemDeselected(DataBrowserItemID) { SendCommand(kTextBrowserDeselected); }

void CarbonTextBrowser::ItemDoubleClicked(DataBrowserItemID) { SendCommand(kTextBrowserDoubleClicked); }

void CarbonTextBrowser::ItemDeleted(DataBrowserItemID item)
{
    SendCommand(kTextBrowserDeleted);
    if (mStorage)
        mStorage->RemoveItem(item);
}

bool CarbonTextBrowser::HasComparisonCallback() { return true; }

bool CarbonTextBrowser::Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property)
{
    const std::optional<QString> first = GetString(a, property);
    const std::optional<QString> second = GetString(b, property);
    if (!first || !second)
        return false;
    return CompareStrings(*first, *second, kCompareLocalized | kCompareCaseInsensitive) < 0;
}

CarbonDataBrowserStorage* CarbonTextBrowser::Storage() { return mStorage; }

void CarbonTextBrowser::Refresh()
{
    RemoveAllItems();
    if (mStorage)
        mStorage->SynchronizeOwner();
}

void CarbonTextBrowser::LoadPreferences() {}

bool CarbonTextBrowser::SavePreferences() { return true; }
