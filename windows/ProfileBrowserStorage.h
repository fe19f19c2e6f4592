// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"
#include "toolkit/CarbonDataBrowserStorage.h"

#include <QSet>
#include <memory>

class ColorProfile;
class ProfileList;

// The rows of the profile list: one per record of a printer listing whose
// kind the window's filter boxes let through. A row's identifier is the
// record's address; the records stay the list's, and the storage holds the
// list, so they live at least as long as the storage.
//
// A row of an earlier storage that is still on screen (a browser deletes its
// old storage before it removes the old rows) gets no text here: the storage
// answers only for records of its own list.
class ProfileBrowserStorage : public CarbonDataBrowserStorage {
public:
    // list may be null: then there are no rows. All four kinds are shown.
    explicit ProfileBrowserStorage(std::shared_ptr<const ProfileList> list);
    ~ProfileBrowserStorage() override;

    void SynchronizeOwner() override;
    // "type", "prID", "name" and "pcom"; nullopt for any other property.
    std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) override;
    // The list is not changed when a row goes.
    void RemoveItem(DataBrowserItemID item) override;

    virtual void SetRGBFiltering(bool show);
    virtual void SetPrinterFiltering(bool show);
    virtual void SetCMYKSimFiltering(bool show);
    virtual void SetCMYKLinkFiltering(bool show);
    // The kind and number of the item's record; kZanTypeNone and 0 for an
    // item that is not one of this list's records.
    virtual ZanType GetZanType(DataBrowserItemID item);
    virtual uint32_t GetID(DataBrowserItemID item);

    const std::shared_ptr<const ProfileList>& GetList() const { return mList; }
    // Whether a record of that kind gets a row.
    bool Shows(ZanType kind) const;

    static DataBrowserItemID ItemOf(const ColorProfile* record);

private:
    const ColorProfile* RecordOf(DataBrowserItemID item) const;

    std::shared_ptr<const ProfileList> mList;
    QSet<DataBrowserItemID> mItems;
    bool mShowRGB = true;
    bool mShowPrinter = true;
    bool mShowCMYKSim = true;
    bool mShowCMYKLink = true;
};
