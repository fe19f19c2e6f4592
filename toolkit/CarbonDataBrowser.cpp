// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonDataBrowser.h"

#include "base/Bundle.h"
#include "toolkit/CarbonWindow.h"

#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>

namespace {

// Shows a storage's rows in a QTreeView and turns the view's signals into virtual notices for
// subclasses. Item identifiers live in mModel, with mSortModel between it and the view, so a view
// index goes through mapToSource before it yields an identifier, and a model row goes through
// mapFromSource before it is selected. The constructor joins models and view, FinishCreateSelf
// then connects the signals, and only after that may rows be added. Selection changes, whether
// made by the user or by calls here, arrive at SelectionChanged, which mRemovingRows silences
// while the model drops rows. CompareStrings stands apart as a static helper with its own collator
// cache.
const Bundle& BundleOf(CarbonWindow* window)
{
    return window && window->GetBundle() ? *window->GetBundle() : Bundle::Main();
}

QWidget* WidgetOf(CarbonWindow* window) { return window ? window->GetWindowRef() : nullptr; }

} // namespace

// Two bundles are in play: the preferences base opened with only a widget stores under the main
// bundle's identifier, while column titles are looked up in the window's own bundle. Without a
// window the preferences base gets a null widget and leaves window positions alone.
CarbonDataBrowser::CarbonDataBrowser(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonControl(window, signature, number), CarbonControlPreferences(WidgetOf(window))
{
    QTreeView* view = GetView();
    // Both models are held through QPointer, which turns null if something else deletes them
    // first; that is why later methods test them before use.
    mModel = new DataBrowserModel(this, view);
    mSortModel = new DataBrowserSortModel(mModel, view);
    if (view) {
        // Setting a model gives the view a new selection model. InstallCallbacks connects to the
        // one made here, so another setModel after it would leave the notices tied to the old one.
        view->setModel(mSortModel);
        // The rows are the storage's; nobody edits a cell in place.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setRootIsDecorated(false);
        view->setItemsExpandable(false);
        // Lets the view measure one row and reuse that height, which holds only while every row is
        // equally tall.
        view->setUniformRowHeights(true);
    }
    ReadColumnsFromView();
}

// Rows still in the model are not handed to the storage here, and ItemDeleted cannot be called
// because the subclass part is already gone. A subclass whose rows need freeing calls
// ReleaseAllItems in its own destructor, while the storage still exists.
CarbonDataBrowser::~CarbonDataBrowser()
{
    // No notice may reach this object from here on.
    if (mModel)
        mModel->Detach();
    if (QTreeView* view = GetView()) {
        if (view->selectionModel())
            QObject::disconnect(view->selectionModel(), nullptr, mModel, nullptr);
        // The connections use mModel as their context object but capture this, so naming mModel as
        // the receiver is what cuts them.
        QObject::disconnect(view, nullptr, mModel, nullptr);
    }
    // The sort model reads from mModel, so it goes first; the storage goes last, once no model is
    // left to ask it for cells.
    delete mSortModel.data();
    delete mModel.data();
    if (mOwnsStorage)
        delete mStorage;
    mStorage = nullptr;
}

QTreeView* CarbonDataBrowser::GetView() const { return As<QTreeView>(); }

void CarbonDataBrowser::ReadColumnsFromView()
{
    QWidget* view = GetControlRef();
    if (!view)
        return;
    // A property the interface file does not set converts to an empty list, so the loop adds
    // nothing.
    const QStringList properties = view->property("columnProperties").toStringList();
    const QStringList titles = view->property("columnTitles").toStringList();
    const Bundle& bundle = BundleOf(GetWindow());
    QList<DataBrowserColumn> columns;
    // Properties and titles are paired by position, and properties decide the count. With three
    // properties and two titles the third column keeps the default title; a surplus title is
    // ignored.
    for (qsizetype i = 0; i < properties.size(); ++i) {
        DataBrowserColumn column;
        column.property = GetOSTypeFromString(properties[i]);
        if (i < titles.size() && !titles[i].isEmpty())
            column.title = bundle.CopyLocalizedString(titles[i]);
        columns.append(column);
    }
    if (!columns.isEmpty())
        SetColumns(columns);
}

void CarbonDataBrowser::SetColumns(const QList<DataBrowserColumn>& columns)
{
    if (mModel)
        mModel->SetColumns(columns);
}

// This reaches pure virtual methods, HasComparisonCallback among them, so it must run after the
// subclass is constructed and not from this class's constructor.
void CarbonDataBrowser::FinishCreateSelf()
{
    RemoveAllItems();
    if (QTreeView* view = GetView()) {
        // Columns share the width the view starts with; saved widths then
        // replace these.
        // The last column takes the width left over, as in any list; the
        // others share the view's width until saved widths replace that.
        QHeaderView* header = view->header();
        header->setStretchLastSection(true);
        header->setSectionsMovable(false);
        const int count = mModel ? mModel->columnCount() : 0;
        if (count > 1) {
            // A view 500 wide with three columns gives 500 / 3 = 166 to the first two and the
            // remainder to the stretched last one. At 150 the share would be 50, so the minimum of
            // 60 applies.
            const int width = std::max(60, view->width() / count);
            for (int column = 0; column < count - 1; ++column)
                view->setColumnWidth(column, width);
        }
    }
    InstallCallbacks();
}

void CarbonDataBrowser::InstallCallbacks()
{
    QTreeView* view = GetView();
    // A second call changes nothing, as doubled connections would report each selection twice.
    // Returning before the flag is set leaves a later call free to connect.
    if (!view || !mModel || mCallbacksInstalled)
        return;
    mCallbacksInstalled = true;
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, mModel,
                     [this](const QItemSelection& selected, const QItemSelection& deselected) {
                         SelectionChanged(selected, deselected);
                     });
    QObject::connect(view, &QAbstractItemView::doubleClicked, mModel,
                     [this](const QModelIndex& index) { DoubleClicked(index); });

    // A sorting list starts ascending by its first column; otherwise column −1 puts the sort model
    // back in the order of mModel.
    const bool sorts = HasComparisonCallback();
    view->setSortingEnabled(sorts);
    if (sorts)
        view->sortByColumn(0, Qt::AscendingOrder);
    else
        mSortModel->sort(-1);
}

void CarbonDataBrowser::SetStorage(CarbonDataBrowserStorage* storage, bool owns)
{
    // Passing the current storage again keeps it and changes only who owns it; without that test
    // it would be deleted and then used.
    if (mStorage && mOwnsStorage && mStorage != storage)
        delete mStorage;
    mStorage = storage;
    mOwnsStorage = owns;
    if (mStorage)
        mStorage->SetOwner(this);
}

bool CarbonDataBrowser::HasStorage() { return mStorage != nullptr; }

OSStatus CarbonDataBrowser::AddItems(const std::vector<DataBrowserItemID>& items)
{
    if (!mModel)
        return kParamErr;
    return mModel->Append(items) ? kNoErr : kParamErr;
}

OSStatus CarbonDataBrowser::AddItem(DataBrowserItemID item) { return AddItems({item}); }

OSStatus CarbonDataBrowser::AddItem() { return AddItems({1}); }

OSStatus CarbonDataBrowser::RemoveItem(DataBrowserItemID item) { return RemoveItems({item}); }

// Notices come in a fixed order: ItemDeselected while the rows still exist, then the silent
// removal, then ItemDeleted for each row that went.
OSStatus CarbonDataBrowser::RemoveItems(const std::vector<DataBrowserItemID>& items)
{
    if (!mModel)
        return kParamErr;
    const std::vector<DataBrowserItemID> doomed = items.empty() ? mModel->Items() : items;

    // A selected row is deselected before it goes, as the platform's list
    // does; the selection model's own reaction to the removal is not a notice.
    std::vector<DataBrowserItemID> selectedDoomed;
    for (const DataBrowserItemID item : SelectedItems()) {
        if (std::find(doomed.begin(), doomed.end(), item) != doomed.end())
            selectedDoomed.push_back(item);
    }
    // Done before mRemovingRows is set, so SelectionChanged still reports these rows and can still
    // map their indexes to identifiers.
    DeselectItems(selectedDoomed);
    // A list that allows one selected row would otherwise select the row
    // after a removed current row, unasked and unreported.
    if (QTreeView* view = GetView(); view && view->selectionModel()) {
        const DataBrowserItemID current = ItemOfViewIndex(view->selectionModel()->currentIndex());
        if (current != kDataBrowserNoItem && std::find(doomed.begin(), doomed.end(), current) != doomed.end())
            view->selectionModel()->clearCurrentIndex();
    }

    mRemovingRows = true;
    const std::vector<DataBrowserItemID> removed = items.empty() ? mModel->RemoveAll() : mModel->Remove(items);
    mRemovingRows = false;

    // The flag is already cleared, so a handler that changes the selection here gets its notices
    // as usual.
    for (const DataBrowserItemID item : removed)
        ItemDeleted(item);
    // The result compares counts: if three rows were asked for and two were removed, the caller
    // gets kDataBrowserItemNotFound although those two are gone.
    return removed.size() == doomed.size() ? kNoErr : kDataBrowserItemNotFound;
}

// Calls the storage directly and not through ItemDeleted, since a subclass override may no longer
// be reachable during destruction. Without a storage the identifiers are simply dropped.
void CarbonDataBrowser::ReleaseAllItems()
{
    if (!mModel)
        return;
    // The selection model's reaction to the removal is no notice either.
    mRemovingRows = true;
    const std::vector<DataBrowserItemID> removed = mModel->RemoveAll();
    mRemovingRows = false;
    if (mStorage) {
        for (const DataBrowserItemID item : removed)
            mStorage->RemoveItem(item);
    }
}

OSStatus CarbonDataBrowser::RemoveAllItems() { return RemoveItems({}); }

// With several rows selected only the first one shown goes. With none selected the request is a
// list holding kDataBrowserNoItem, which is not the empty list that clears everything.
OSStatus CarbonDataBrowser::RemoveSelectedItem() { return RemoveItem(GetSelectedItem()); }

OSStatus CarbonDataBrowser::SetSelectedItem(DataBrowserItemID item)
{
    QTreeView* view = GetView();
    if (!view || !mModel)
        return kParamErr;
    const int row = mModel->RowOf(item);
    if (row < 0)
        return kDataBrowserItemNotFound;
    const QModelIndex index = mSortModel->mapFromSource(mModel->index(row, 0));
    // Replacing the selection in one step reports the old and new rows through a single signal.
    // Selecting the row that is already the whole selection changes nothing and so gives no
    // notice.
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard position to the row; NoUpdate keeps that from altering the selection just
    // made.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return kNoErr;
}

OSStatus CarbonDataBrowser::UnselectAll()
{
    if (CountSelectedItems() == 0)
        return kNoErr;
    // The whole selection goes, also in a list that allows several rows.
    DeselectItems(SelectedItems());
    return kNoErr;
}

// Gathers the rows into one selection so that a single signal covers them all. Identifiers not in
// the model are skipped, and one cell per row is enough because the Rows flag widens it.
void CarbonDataBrowser::DeselectItems(const std::vector<DataBrowserItemID>& items)
{
    QTreeView* view = GetView();
    if (!view || !mModel || items.empty())
        return;
    QItemSelection selection;
    for (const DataBrowserItemID item : items) {
        const int row = mModel->RowOf(item);
        if (row < 0)
            continue;
        const QModelIndex index = mSortModel->mapFromSource(mModel->index(row, 0));
        selection.select(index, index);
    }
    view->selectionModel()->select(selection, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

std::vector<DataBrowserItemID> CarbonDataBrowser::SelectedItems() const
{
    std::vector<DataBrowserItemID> items;
    QTreeView* view = GetView();
    if (!view || !mModel || !view->selectionModel())
        return items;
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // The selection model promises no order. These are view rows, so sorting by them gives the
    // order on screen, which GetSelectedItem relies on when it takes the front.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        items.push_back(ItemOfViewIndex(index));
    return items;
}

DataBrowserItemID CarbonDataBrowser::ItemOfViewIndex(const QModelIndex& index) const
{
    if (!mModel || !mSortModel)
        return kDataBrowserNoItem;
    // An invalid index, such as the current index of a list without one, maps to row −1, and
    // callers compare the answer with kDataBrowserNoItem.
    return mModel->ItemAt(mSortModel->mapToSource(index).row());
}

DataBrowserItemID CarbonDataBrowser::GetSelectedItem()
{
    const std::vector<DataBrowserItemID> items = SelectedItems();
    return items.empty() ? kDataBrowserNoItem : items.front();
}

bool CarbonDataBrowser::ItemIsSelected() { return false; }

uint32_t CarbonDataBrowser::CountItems(DataBrowserItemState state)
{
    if (!mModel)
        return 0;
    const uint32_t all = static_cast<uint32_t>(mModel->Items().size());
    const uint32_t selected = static_cast<uint32_t>(SelectedItems().size());
    // With ten rows and three selected, any state gives 10, selected gives 3 and no state gives 7,
    // so no state means the unselected rows and not all of them.
    switch (state) {
    case kDataBrowserItemAnyState: return all;
    case kDataBrowserItemIsSelected: return selected;
    case kDataBrowserItemNoState: return all - selected;
    }
    return 0;
}

uint32_t CarbonDataBrowser::CountSelectedItems() { return CountItems(kDataBrowserItemIsSelected); }

std::optional<QString> CarbonDataBrowser::GetString(DataBrowserItemID item, DataBrowserPropertyID property)
{
    if (!mStorage)
        return std::nullopt;
    return mStorage->GetString(item, property);
}

std::optional<QString> CarbonDataBrowser::GetItemData(DataBrowserItemID item, DataBrowserPropertyID property)
{
    if (GetColumnType(property) != kDataBrowserTextType)
        return std::nullopt;
    return GetString(item, property);
}

bool CarbonDataBrowser::CheckDataBrowser() { return true; }

void CarbonDataBrowser::DrawFrame() {}

bool CarbonDataBrowser::Compare(DataBrowserItemID, DataBrowserItemID, DataBrowserPropertyID) { return false; }

uint16_t CarbonDataBrowser::GetColumnWidth(DataBrowserPropertyID property) const
{
    QTreeView* view = GetView();
    const int column = mModel ? mModel->ColumnOf(property) : -1;
    if (!view || column < 0)
        return 0;
    return static_cast<uint16_t>(view->columnWidth(column));
}

void CarbonDataBrowser::SetColumnWidth(DataBrowserPropertyID property, uint16_t width)
{
    QTreeView* view = GetView();
    const int column = mModel ? mModel->ColumnOf(property) : -1;
    if (view && column >= 0)
        view->setColumnWidth(column, width);
}

void CarbonDataBrowser::SaveColumnWithToPrefs(DataBrowserPropertyID property, const QString& key)
{
    SavePreference(key, GetColumnWidth(property));
}

// Call this after FinishCreateSelf, which would otherwise overwrite the width with an even share.
void CarbonDataBrowser::SetColumnWidthFromPrefs(DataBrowserPropertyID property, const QString& key,
                                                uint16_t defaultWidth)
{
    const int32_t stored = LoadPreference(key);
    // Widths are saved from an unsigned 16-bit value, 0 to 65535, so a saved one cannot be
    // mistaken for the −1 that marks a missing number.
    SetColumnWidth(property, stored == -1 ? defaultWidth : static_cast<uint16_t>(stored));
}

void CarbonDataBrowser::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (mRemovingRows)
        return;
    // Deselections first, so that a window reacting to both ends up with the
    // new row chosen.
    auto itemsOf = [this](const QItemSelection& selection) {
        std::vector<DataBrowserItemID> items;
        for (const QModelIndex& index : selection.indexes()) {
            // The selection lists every cell, so a selected row of three columns appears three
            // times; keeping column 0 reports it once.
            if (index.column() != 0)
                continue;
            const DataBrowserItemID item = ItemOfViewIndex(index);
            if (item != kDataBrowserNoItem)
                items.push_back(item);
        }
        return items;
    };
    // Both lists are turned into identifiers before any handler runs, because a handler may add or
    // remove rows and leave the indexes stale. Moving the selection from item 4 to item 7 calls
    // ItemDeselected(4), then ItemSelected(7).
    const std::vector<DataBrowserItemID> gone = itemsOf(deselected);
    const std::vector<DataBrowserItemID> come = itemsOf(selected);
    for (const DataBrowserItemID item : gone)
        ItemDeselected(item);
    for (const DataBrowserItemID item : come)
        ItemSelected(item);
}

void CarbonDataBrowser::DoubleClicked(const QModelIndex& index)
{
    const DataBrowserItemID item = ItemOfViewIndex(index);
    if (item != kDataBrowserNoItem)
        ItemDoubleClicked(item);
}

int CarbonDataBrowser::CompareStrings(const QString& a, const QString& b, uint32_t options)
{
    // Without localised or numeric order no collator is needed, and strings compare by their
    // character codes.
    if (!(options & (kCompareLocalized | kCompareNumerically))) {
        const Qt::CaseSensitivity cs = (options & kCompareCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return QString::compare(a, b, cs);
    }
    // Sorting a list compares its rows many times over: one collator per set
    // of options serves every comparison, made afresh only when the user's
    // locale has changed since.
    struct CachedCollator {
        uint32_t options;
        // The locale as requested, before English replaces the C locale. Storing the replacement
        // instead would make every lookup for the C locale miss and build a new collator each
        // time.
        QLocale asked;
        QCollator collator;
    };
    // Shared by all browsers in the process and not locked, so calls belong on one thread.
    static std::vector<CachedCollator> sCollators;
    // Masks out bits this function does not use, so they cannot split the cache. Localised and
    // case-insensitive, for example, gives 32 + 1 = 33.
    const uint32_t key = options & (kCompareLocalized | kCompareNumerically | kCompareCaseInsensitive);
    // Without the localised option the user's locale plays no part, so purely numeric sorting
    // follows English rules for everyone.
    const QLocale asked = options & kCompareLocalized ? QLocale() : QLocale::c();
    for (CachedCollator& cached : sCollators) {
        if (cached.options == key && cached.asked == asked)
            return cached.collator.compare(a, b);
    }
    // The C locale's collation knows neither case folding nor numbers, so a
    // user without a language setting sorts by English rules.
    QLocale locale = asked;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity((options & kCompareCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Numeric mode puts "item 9" before "item 10"; by characters alone the 1 would come first.
    collator.setNumericMode((options & kCompareNumerically) != 0);
    // Drops the entry made for an earlier locale, so each option set has at most one collator and
    // the cache never exceeds six.
    std::erase_if(sCollators, [key](const CachedCollator& cached) { return cached.options == key; });
    sCollators.push_back({key, asked, collator});
    return sCollators.back().collator.compare(a, b);
}
