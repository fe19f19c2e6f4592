// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

class CarbonDataBrowser;

// A row of a list view: an opaque value chosen by the row's storage, wide
// enough to hold an address (the storages use the address of the object behind
// the row). 0 is never a row.
using DataBrowserItemID = quintptr;
constexpr DataBrowserItemID kDataBrowserNoItem = 0;

// A column: the four-character property code the window's interface file gives it.
using DataBrowserPropertyID = uint32_t;

// Where a list view gets its rows. A storage knows no view: it adds its rows
// to its owner (SynchronizeOwner), hands out cell texts on demand and frees
// what a row owns once the list has dropped it.
//
// Rows may outlive the storage that made them: a browser deletes its old
// storage as soon as it is given a new one and removes the old rows only
// afterwards, so RemoveItem may be called on a later storage of the same class
// than the one that added the row. RemoveItem must therefore free the row from
// the row's own data alone, never from the storage's state.
class CarbonDataBrowserStorage {
public:
    CarbonDataBrowserStorage() { Initialize(); }
    virtual ~CarbonDataBrowserStorage() = default;

    CarbonDataBrowserStorage(const CarbonDataBrowserStorage&) = delete;
    CarbonDataBrowserStorage& operator=(const CarbonDataBrowserStorage&) = delete;

    // The browser that shows this storage's rows; borrowed, null until set.
    virtual void SetOwner(CarbonDataBrowser* owner) { mOwner = owner; }
    // Adds the storage's rows to the owner (AddItem), and may select one.
    virtual void SynchronizeOwner() = 0;
    // The text of one cell, or nullopt when the row has none for that column.
    // The text is shown as plain text, never interpreted as markup.
    virtual std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) = 0;
    // Frees what the row owns; called after the list has dropped the row.
    virtual void RemoveItem(DataBrowserItemID item) = 0;
    virtual void Initialize() {}

    CarbonDataBrowser* GetOwner() const { return mOwner; }

protected:
    CarbonDataBrowser* mOwner = nullptr;
};
