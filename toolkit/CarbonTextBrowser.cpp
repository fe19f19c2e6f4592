#include "toolkit/CarbonTextBrowser.h"

#include "toolkit/CarbonWindow.h"

CarbonTextBrowser::CarbonTextBrowser(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonDataBrowser(window, signature, number)
{
}

CarbonTextBrowser::~CarbonTextBrowser()
{
    RemoveAllItems();
}

uint32_t CarbonTextBrowser::GetColumnType(DataBrowserPropertyID)
{
    return kDataBrowserTextType;
}

void CarbonTextBrowser::ItemSelected(DataBrowserItemID)
{
    SendHICommand(kTextBrowserSelected);
}

void CarbonTextBrowser::ItemDeselected(DataBrowserItemID)
{
    SendHICommand(kTextBrowserDeselected);
}

void CarbonTextBrowser::ItemDoubleClicked(DataBrowserItemID)
{
    SendHICommand(kTextBrowserDoubleClicked);
}

void CarbonTextBrowser::ItemDeleted(DataBrowserItemID item)
{
    SendHICommand(kTextBrowserDeleted);
    if (mStorage)
        mStorage->RemoveItem(item);
}

bool CarbonTextBrowser::HasComparisonCallback()
{
    return true;
}

bool CarbonTextBrowser::Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property)
{
    const std::optional<QString> first = GetString(a, property);
    const std::optional<QString> second = GetString(b, property);
    if (!first || !second)
        return false;
    return CompareStrings(*first, *second, kCompareLocalized | kCompareCaseInsensitive) < 0;
}

CarbonDataBrowserStorage* CarbonTextBrowser::Storage()
{
    return mStorage;
}

void CarbonTextBrowser::Refresh()
{
    RemoveAllItems();
    if (mStorage)
        mStorage->SynchronizeOwner();
}

void CarbonTextBrowser::LoadPreferences() {}

bool CarbonTextBrowser::SavePreferences()
{
    return true;
}
