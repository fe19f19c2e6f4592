// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonControlPreferences.h"
#include "toolkit/CarbonDataBrowserStorage.h"
#include "toolkit/DataBrowserModel.h"

#include <QPointer>
#include <vector>

class QTreeView;

// Row states a list can be asked to count.
enum DataBrowserItemState : uint32_t {
    kDataBrowserItemNoState = 0,
    kDataBrowserItemIsSelected = 1,
    kDataBrowserItemAnyState = 0xFFFFFFFFu,
};

// What a cell's data request answers when the column has no text to give.
constexpr OSStatus kDataBrowserPropertyNotSupported = -4979;
constexpr OSStatus kDataBrowserItemNotFound = -4971;
constexpr OSStatus kParamErr = -50;

// Column types: text, or an icon column that has no data.
constexpr uint32_t kDataBrowserTextType = FourCharCode("text");
constexpr uint32_t kDataBrowserIconType = FourCharCode("icnr");

// Options of CompareStrings, with the values of the platform's string
// comparison they stand for.
enum StringCompareOption : uint32_t {
    kCompareCaseInsensitive = 1,
    kCompareLocalized = 32,
    kCompareNumerically = 64,
};

// A list view (a QTreeView in the window's interface file) whose rows come
// from a storage. The browser holds no rows itself: the Qt model shows the
// storage's item identifiers and asks GetString for every cell. Subclasses
// decide column types, sorting and what a selection means.
//
// The interface file names the columns on the view with two string-list
// properties: "columnProperties" (four-character codes, e.g. "text") and
// "columnTitles" (keys of the localised strings, the key itself when the table
// has none). Cells are plain text.
//
// Row life cycle: SetStorage deletes the previous storage at once; the rows
// it made stay until the caller removes them, and their removal notices then
// reach the new storage (see CarbonDataBrowserStorage). FinishCreateSelf must
// run before rows are added.
//
// Every add, remove and selection call notifies synchronously: ItemSelected,
// ItemDeselected and ItemDeleted run before the call returns.
class CarbonDataBrowser : public CarbonControl, public CarbonControlPreferences {
public:
    CarbonDataBrowser(CarbonWindow* window, uint32_t signature, int32_t number);
    ~CarbonDataBrowser() override;

    virtual void FinishCreateSelf();
    // Takes the storage (owned when owns is true) and deletes the one it had
    // if that was owned. Neither removes nor adds rows: the caller refreshes.
    virtual void SetStorage(CarbonDataBrowserStorage* storage, bool owns);
    virtual bool HasStorage();
    virtual OSStatus AddItems(const std::vector<DataBrowserItemID>& items);
    virtual OSStatus AddItem(DataBrowserItemID item);
    // Adds the row with identifier 1, as the platform does for a list of none.
    virtual OSStatus AddItem();
    virtual OSStatus RemoveItem(DataBrowserItemID item);
    // An empty list removes every row.
    virtual OSStatus RemoveItems(const std::vector<DataBrowserItemID>& items);
    virtual OSStatus RemoveAllItems();
    virtual OSStatus RemoveSelectedItem();
    // Makes item the whole selection.
    virtual OSStatus SetSelectedItem(DataBrowserItemID item);
    virtual OSStatus UnselectAll();
    // The first selected row in the order shown; kDataBrowserNoItem when none.
    virtual DataBrowserItemID GetSelectedItem();
    virtual bool ItemIsSelected();
    virtual uint32_t CountItems(DataBrowserItemState state);
    virtual uint32_t CountSelectedItems();
    virtual uint32_t GetColumnType(DataBrowserPropertyID property) = 0;
    // The storage's text of the cell; nullopt without a storage.
    virtual std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property);
    virtual void ItemSelected(DataBrowserItemID item) = 0;
    virtual void ItemDeselected(DataBrowserItemID item) = 0;
    virtual void ItemDoubleClicked(DataBrowserItemID item) = 0;
    // The row has left the list; subclasses hand it to the storage to free.
    virtual void ItemDeleted(DataBrowserItemID item) = 0;
    virtual bool CheckDataBrowser();
    // The view draws its own frame; nothing to do.
    virtual void DrawFrame();
    // Connects the view's notices to this object (done by FinishCreateSelf).
    virtual void InstallCallbacks();
    // Whether the list sorts through Compare; when false it keeps the order
    // the rows were added in.
    virtual bool HasComparisonCallback() = 0;
    // True when a sorts before b by property.
    virtual bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property);
    virtual void SaveColumnWithToPrefs(DataBrowserPropertyID property, const QString& key);
    virtual void SetColumnWidthFromPrefs(DataBrowserPropertyID property, const QString& key, uint16_t defaultWidth);

    // The cell's data as the view asks for it: text for a 'text' column,
    // nothing for any other or when the storage has no text.
    std::optional<QString> GetItemData(DataBrowserItemID item, DataBrowserPropertyID property);

    // Column layout (normally read from the interface file).
    void SetColumns(const QList<DataBrowserColumn>& columns);
    uint16_t GetColumnWidth(DataBrowserPropertyID property) const;
    void SetColumnWidth(DataBrowserPropertyID property, uint16_t width);

    QTreeView* GetView() const;
    DataBrowserModel* GetModel() const { return mModel; }
    CarbonDataBrowserStorage* GetStorage() const { return mStorage; }

    // Negative, 0 or positive as a sorts before, with or after b; options are
    // StringCompareOption flags. Localised comparison follows the user's locale
    // (English rules when the user has none).
    static int CompareStrings(const QString& a, const QString& b, uint32_t options);

protected:
    // Drops every row without a notice of any kind and hands each to the
    // storage's RemoveItem to free: for destructors, whose window may be
    // going too and must hear nothing more.
    void ReleaseAllItems();

    CarbonDataBrowserStorage* mStorage = nullptr;
    bool mOwnsStorage = false;

private:
    void ReadColumnsFromView();
    void SelectionChanged(const class QItemSelection& selected, const class QItemSelection& deselected);
    void DoubleClicked(const QModelIndex& index);
    std::vector<DataBrowserItemID> SelectedItems() const;
    DataBrowserItemID ItemOfViewIndex(const QModelIndex& index) const;
    void DeselectItems(const std::vector<DataBrowserItemID>& items);

    QPointer<DataBrowserModel> mModel;
    QPointer<DataBrowserSortModel> mSortModel;
    bool mCallbacksInstalled = false;
    bool mRemovingRows = false;
};
