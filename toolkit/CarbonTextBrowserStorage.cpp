// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonTextBrowserStorage.h"

#include "base/FourCharCode.h"
#include "toolkit/CarbonDataBrowser.h"

// Uses the address of a heap QString as the row identifier, so an identifier must come from
// CreateItem and is dead once RemoveItem has deleted it.
std::optional<QString> CarbonTextBrowserStorage::GetString(DataBrowserItemID item, DataBrowserPropertyID property)
{
    if (property != FourCharCode("text") || item == kDataBrowserNoItem)
        return std::nullopt;
    return *reinterpret_cast<const QString*>(item);
}

void CarbonTextBrowserStorage::RemoveItem(DataBrowserItemID item) { delete reinterpret_cast<QString*>(item); }

DataBrowserItemID CarbonTextBrowserStorage::CreateItem(const QString& text)
{
    return reinterpret_cast<DataBrowserItemID>(new QString(text));
}

DataBrowserItemID CarbonTextBrowserStorage::AddText(const QString& text)
{
    if (!mOwner)
        return kDataBrowserNoItem;
    const DataBrowserItemID item = CreateItem(text);
    if (mOwner->AddItem(item) != kNoErr) {
        // The refused row did not join the list, so its text is freed here or it would leak.
        RemoveItem(item);
        return kDataBrowserNoItem;
    }
    return item;
}
