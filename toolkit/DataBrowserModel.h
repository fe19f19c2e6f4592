// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonDataBrowserStorage.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <unordered_set>
#include <vector>

class CarbonDataBrowser;

// One column of a list: its property code and its header title.
struct DataBrowserColumn {
    DataBrowserPropertyID property = 0;
    QString title;
};

// The Qt model behind a CarbonDataBrowser. Its rows are the item identifiers
// the storage added, in the order they came; its cells are asked of the
// browser on every paint, so the model keeps no text of its own. Once
// detached (the browser is going) it answers no cell.
class DataBrowserModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataBrowserModel(CarbonDataBrowser* browser, QObject* parent = nullptr);

    void Detach() { mBrowser = nullptr; }
    CarbonDataBrowser* GetBrowser() const { return mBrowser; }

    void SetColumns(const QList<DataBrowserColumn>& columns);
    const QList<DataBrowserColumn>& Columns() const { return mColumns; }
    // The column showing property; -1 when none does.
    int ColumnOf(DataBrowserPropertyID property) const;

    DataBrowserItemID ItemAt(int row) const;
    // The row of item; -1 when the list does not hold it.
    int RowOf(DataBrowserItemID item) const;
    const std::vector<DataBrowserItemID>& Items() const { return mItems; }

    // Appends the rows; an identifier of 0 or one already shown is skipped.
    // False when any was skipped.
    bool Append(const std::vector<DataBrowserItemID>& items);
    // Drops the rows that the list holds and gives them back in list order.
    std::vector<DataBrowserItemID> Remove(const std::vector<DataBrowserItemID>& items);
    std::vector<DataBrowserItemID> RemoveAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    CarbonDataBrowser* mBrowser;
    QList<DataBrowserColumn> mColumns;
    std::vector<DataBrowserItemID> mItems;
    // The same rows as a set, so that adding one costs the same however many
    // the list holds.
    std::unordered_set<DataBrowserItemID> mShown;
};

// Sorts the rows the way the browser's Compare says.
class DataBrowserSortModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit DataBrowserSortModel(DataBrowserModel* source, QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    DataBrowserModel* mSource;
};
