// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/DataBrowserModel.h"

#include "toolkit/CarbonDataBrowser.h"

#include <algorithm>
#include <unordered_set>

// Keeps a list's rows and columns as a Qt table, with a proxy that sorts them. The rows are held
// twice, as a vector that gives their order and a set that tells whether an identifier is shown.
// Append, Remove and RemoveAll change both, and announce the vector's change between Qt's begin
// and end calls so that views and the proxy follow. Cell texts and the sort order are asked of the
// browser by item identifier, which ends once Detach has cleared it.
DataBrowserModel::DataBrowserModel(CarbonDataBrowser* browser, QObject* parent)
    : QAbstractTableModel(parent), mBrowser(browser)
{
}

void DataBrowserModel::SetColumns(const QList<DataBrowserColumn>& columns)
{
    // A reset, since the number and the meaning of the columns may both change at once; the rows
    // in mItems stay.
    beginResetModel();
    mColumns = columns;
    endResetModel();
}

int DataBrowserModel::ColumnOf(DataBrowserPropertyID property) const
{
    for (int column = 0; column < mColumns.size(); ++column) {
        if (mColumns[column].property == property)
            return column;
    }
    return -1;
}

DataBrowserItemID DataBrowserModel::ItemAt(int row) const
{
    // Any row out of range gives kDataBrowserNoItem, RowOf's -1 included, so callers need not
    // check the row first.
    if (row < 0 || row >= static_cast<int>(mItems.size()))
        return kDataBrowserNoItem;
    return mItems[static_cast<size_t>(row)];
}

int DataBrowserModel::RowOf(DataBrowserItemID item) const
{
    const auto found = std::find(mItems.begin(), mItems.end(), item);
    return found == mItems.end() ? -1 : static_cast<int>(found - mItems.begin());
}

bool DataBrowserModel::Append(const std::vector<DataBrowserItemID>& items)
{
    std::vector<DataBrowserItemID> fresh;
    for (const DataBrowserItemID item : items) {
        // insert reports false for an identifier already shown and for one repeated within items:
        // {5, 5, 0} on an empty list appends one row and returns false, as 1 is not 3.
        if (item != kDataBrowserNoItem && mShown.insert(item).second)
            fresh.push_back(item);
    }
    if (!fresh.empty()) {
        const int first = static_cast<int>(mItems.size());
        // Qt wants the last row inclusive: 3 fresh items after 10 rows are announced as 10 to 12.
        // With nothing fresh the range would be backwards, hence the check above.
        beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
        mItems.insert(mItems.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
    return fresh.size() == items.size();
}

std::vector<DataBrowserItemID> DataBrowserModel::Remove(const std::vector<DataBrowserItemID>& items)
{
    const std::unordered_set<DataBrowserItemID> doomed(items.begin(), items.end());
    std::vector<DataBrowserItemID> removed;
    // Walking mItems rather than items gives list order, and passes over identifiers the list does
    // not hold.
    for (const DataBrowserItemID item : mItems) {
        if (doomed.count(item))
            removed.push_back(item);
    }
    for (const DataBrowserItemID item : removed)
        mShown.erase(item);
    // From the end, one contiguous run at a time, so that the rows above a
    // run keep their numbers while it goes.
    int row = static_cast<int>(mItems.size()) - 1;
    while (row >= 0) {
        if (!doomed.count(mItems[static_cast<size_t>(row)])) {
            --row;
            continue;
        }
        // Widens the run upwards. With rows A B C D E and B, C, E doomed, the first run is 4 to 4,
        // the next 1 to 2, and A and D stay.
        int first = row;
        while (first > 0 && doomed.count(mItems[static_cast<size_t>(first - 1)]))
            --first;
        beginRemoveRows({}, first, row);
        mItems.erase(mItems.begin() + first, mItems.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    return removed;
}

std::vector<DataBrowserItemID> DataBrowserModel::RemoveAll()
{
    // An empty list would announce the rows 0 to -1.
    if (mItems.empty())
        return {};
    beginRemoveRows({}, 0, static_cast<int>(mItems.size()) - 1);
    std::vector<DataBrowserItemID> removed;
    removed.swap(mItems);
    mShown.clear();
    endRemoveRows();
    return removed;
}

int DataBrowserModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(mItems.size());
}

int DataBrowserModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mColumns.size());
}

QVariant DataBrowserModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !mBrowser || !index.isValid() || index.column() >= mColumns.size())
        return {};
    const std::optional<QString> text = mBrowser->GetItemData(ItemAt(index.row()), mColumns[index.column()].property);
    if (!text)
        return {};
    return *text;
}

QVariant DataBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= mColumns.size())
        return {};
    // A first click on a column sorts A to Z, whatever the style's habit.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    if (role != Qt::DisplayRole)
        return {};
    return mColumns[section].title;
}

DataBrowserSortModel::DataBrowserSortModel(DataBrowserModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), mSource(source)
{
    setSourceModel(source);
    // Rows come and go, their texts never change while shown.
    setDynamicSortFilter(true);
}

bool DataBrowserSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Both indexes belong to the source model, so their rows go to ItemAt unmapped. Without a
    // browser the answer is false both ways round, which makes all rows equal.
    CarbonDataBrowser* browser = mSource->GetBrowser();
    if (!browser || left.column() < 0 || left.column() >= mSource->Columns().size())
        return false;
    return browser->Compare(mSource->ItemAt(left.row()), mSource->ItemAt(right.row()),
                            mSource->Columns()[left.column()].property);
}
