// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ProfileBrowserStorage.h"

#include "base/FourCharCode.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonDataBrowser.h"

// Feeds a profile listing to the browser as rows and answers its questions about each row. The
// constructor enters every record in mItems, whatever its kind, and that set is not changed
// afterwards. Text, kind and number lookups all pass through RecordOf, which consults the set. The
// show flags matter only when SynchronizeOwner builds rows, so a changed flag has no visible
// effect until the next synchronization.
ProfileBrowserStorage::ProfileBrowserStorage(std::shared_ptr<const ProfileList> list) : mList(std::move(list))
{
    if (!mList)
        return;
    for (int i = 0; i < mList->GetCount(); ++i)
        mItems.insert(ItemOf(mList->GetProfile(i)));
}

ProfileBrowserStorage::~ProfileBrowserStorage() = default;

DataBrowserItemID ProfileBrowserStorage::ItemOf(const ColorProfile* record)
{
    return reinterpret_cast<DataBrowserItemID>(record);
}

const ColorProfile* ProfileBrowserStorage::RecordOf(DataBrowserItemID item) const
{
    // Membership is tested on the bare number before the cast, so an address from another list is
    // never dereferenced.
    return mItems.contains(item) ? reinterpret_cast<const ColorProfile*>(item) : nullptr;
}

bool ProfileBrowserStorage::Shows(ZanType kind) const
{
    switch (kind) {
    case kZanTypeRGB: return mShowRGB;
    case kZanTypePrinter: return mShowPrinter;
    case kZanTypeCMYKSim: return mShowCMYKSim;
    case kZanTypeCMYKLink: return mShowCMYKLink;
    // A kind outside these four gets no row, whatever the flags say.
    default: return false;
    }
}

// Only adds rows, so the browser must be emptied first, as ProfileBrowser::Refresh does. With RGB
// off, a list of RGB, printer, RGB yields one row.
void ProfileBrowserStorage::SynchronizeOwner()
{
    if (!mList || !mOwner)
        return;
    std::vector<DataBrowserItemID> rows;
    for (int i = 0; i < mList->GetCount(); ++i) {
        const ColorProfile* record = mList->GetProfile(i);
        if (Shows(record->GetZanType()))
            rows.push_back(ItemOf(record));
    }
    // One call, so the view lays the rows out once.
    if (!rows.empty())
        mOwner->AddItems(rows);
}

std::optional<QString> ProfileBrowserStorage::GetString(DataBrowserItemID item, DataBrowserPropertyID property)
{
    const ColorProfile* record = RecordOf(item);
    // ProfileBrowser::Compare answers false when either text is missing.
    if (!record)
        return std::nullopt;
    switch (property) {
    case FourCharCode("type"): return record->GetZanTypeAsString();
    case FourCharCode("prID"): return record->GetProfileIDAsString();
    case FourCharCode("name"): return record->GetFileName();
    case FourCharCode("pcom"): return record->GetComments();
    default: return std::nullopt;
    }
}

// The identifier stays in mItems, so GetString still answers when a later synchronization adds the
// row again.
void ProfileBrowserStorage::RemoveItem(DataBrowserItemID) {}

void ProfileBrowserStorage::SetRGBFiltering(bool show) { mShowRGB = show; }
void ProfileBrowserStorage::SetPrinterFiltering(bool show) { mShowPrinter = show; }
void ProfileBrowserStorage::SetCMYKSimFiltering(bool show) { mShowCMYKSim = show; }
void ProfileBrowserStorage::SetCMYKLinkFiltering(bool show) { mShowCMYKLink = show; }

ZanType ProfileBrowserStorage::GetZanType(DataBrowserItemID item)
{
    const ColorProfile* record = RecordOf(item);
    return record ? record->GetZanType() : kZanTypeNone;
}

uint32_t ProfileBrowserStorage::GetID(DataBrowserItemID item)
{
    const ColorProfile* record = RecordOf(item);
    return record ? record->GetProfileID() : 0;
}
