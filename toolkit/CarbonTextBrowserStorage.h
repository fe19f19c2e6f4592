// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonDataBrowserStorage.h"

// Rows that are texts: a row's identifier is the address of a QString the
// row owns, made by CreateItem and freed when the row leaves the list.
// SynchronizeOwner stays for subclasses to fill in.
class CarbonTextBrowserStorage : public CarbonDataBrowserStorage {
public:
    // For 'text', the row's own text; nullopt for any other property.
    std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) override;
    // Frees the row's text; touches nothing of this storage.
    void RemoveItem(DataBrowserItemID item) override;

    // A new row holding text, owned by the row from now on.
    static DataBrowserItemID CreateItem(const QString& text);
    // Adds a new row holding text to the owner; kDataBrowserNoItem (and
    // nothing made) when there is no owner or the list refused the row.
    DataBrowserItemID AddText(const QString& text);
};
