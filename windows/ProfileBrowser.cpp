// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ProfileBrowser.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "toolkit/CarbonWindow.h"
#include "windows/CommandCodes.h"
#include "windows/ProfileBrowserStorage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <functional>

namespace {

struct Column {
    DataBrowserPropertyID property;
    const char* widthKey;
    uint16_t defaultWidth;
};

// The one table behind loading, saving and GetColumnType, so a column added here is covered by all
// three.
const Column kColumns[] = {
    {FourCharCode("type"), "ProfileBrowserTypeWidth", ProfileBrowser::kTypeWidth},
    {FourCharCode("prID"), "ProfileBrowserIDWidth", ProfileBrowser::kIDWidth},
    {FourCharCode("name"), "ProfileBrowserNameWidth", ProfileBrowser::kNameWidth},
    {FourCharCode("pcom"), "ProfileBrowserCommentWidth", ProfileBrowser::kCommentWidth},
};

// Paints the browser's empty text over the view's empty viewport.
class EmptyListPainter final : public QObject {
public:
    // The viewport owns the painter and deletes it with itself. The text is read through the
    // pointer at each paint, so that string must outlive the painter.
    EmptyListPainter(QAbstractItemView* view, const QString* text) : QObject(view->viewport()), mView(view), mText(text)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Steps in just for a paint of a view whose model has no rows, and when there is a text to
        // show; returning true then keeps the view's own painting from running.
        if (event->type() != QEvent::Paint || mText->isEmpty() || !mView->model() || mView->model()->rowCount() != 0)
            return false;
        auto* viewport = static_cast<QWidget*>(watched);
        QPainter painter(viewport);
        painter.setPen(viewport->palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(viewport->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, *mText);
        return true;
    }

private:
    QAbstractItemView* mView;
    const QString* mText;
};

// The width a column's cells need, as the view sizes them, over every row:
// a name below the fold is cut as much as one on screen. Each text's width
// is estimated from its characters' advances (each character measured once)
// and only the widest few estimates are sized by the view: sizing every
// cell of a full printer cost three times the list's own fill.
int ColumnNeeds(const QTreeView* view, int column)
{
    const QAbstractItemModel* model = view->model();
    const QFontMetrics metrics(view->font());
    QHash<char16_t, int> advances;
    // The estimates may rank two near-equal widths the wrong way round
    // (kerning, shaping), so the few widest are sized exactly.
    constexpr int kSized = 4;
    std::array<std::pair<int, int>, kSized> widest {}; // (estimate, row), widest first
    widest.fill({-1, -1});
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString text = model->index(row, column).data(Qt::DisplayRole).toString();
        int estimate = 0;
        for (const QChar c : text) {
            auto found = advances.constFind(c.unicode());
            if (found == advances.constEnd())
                found = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            estimate += *found;
        }
        if (estimate <= widest.back().first)
            continue;
        widest.back() = {estimate, row};
        std::sort(widest.begin(), widest.end(), std::greater<>());
    }
    int needs = view->header()->sectionSizeHint(column);
    for (const auto& [estimate, row] : widest) {
        if (row >= 0)
            needs = std::max(needs, view->sizeHintForIndex(model->index(row, column)).width());
    }
    return needs;
}

// File names cut short while the comment column has room to spare: the name
// column takes what the comments do not need. Done whenever the rows or the
// view's width change; a column the user made wider stays so.
void FitFileNames(QTreeView* view, int nameColumn, int commentColumn)
{
    if (!view || nameColumn < 0 || commentColumn < 0 || !view->model() || view->model()->rowCount() == 0)
        return;
    QHeaderView* header = view->header();
    const int current = header->sectionSize(nameColumn);
    const int wanted = ColumnNeeds(view, nameColumn);
    if (wanted <= current)
        return;
    const int room = header->sectionSize(commentColumn) - ColumnNeeds(view, commentColumn);
    if (room > 0)
        header->resizeSection(nameColumn, current + std::min(room, wanted - current));
}

class FileNameFitter final : public QObject {
public:
    FileNameFitter(QTreeView* view, std::function<void()> fit) : QObject(view->viewport()), mFit(std::move(fit))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            mFit();
        return false;
    }

private:
    std::function<void()> mFit;
};

} // namespace

ProfileBrowser::ProfileBrowser(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonDataBrowser(window, signature, number)
{
}

ProfileBrowser::~ProfileBrowser()
{
    SavePreferences();
    delete mEmptyPainter.data();
    delete mNameFitter.data();
}

void ProfileBrowser::FinishCreateSelf()
{
    CarbonDataBrowser::FinishCreateSelf();
    if (QTreeView* view = GetView()) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setAlternatingRowColors(true);
        if (!mEmptyPainter)
            mEmptyPainter = new EmptyListPainter(view, &mEmptyText);
        if (!mNameFitter)
            mNameFitter = new FileNameFitter(view, [this] { FitColumns(); });
    }
    LoadPreferences();
}

void ProfileBrowser::LoadPreferences()
{
    for (const Column& column : kColumns) {
        uint16_t width = column.defaultWidth;
        // Kind names run longer in some languages (Japanese): without a saved
        // width the kind column starts wide enough for the longest of them.
        if (column.property == FourCharCode("type") && GetView()) {
            const CarbonWindow* window = GetWindow();
            TesselInfo info(window && window->GetBundle() ? window->GetBundle() : &Bundle::Main());
            const QFontMetrics metrics(GetView()->font());
            // 24 pixels are added to each name: a longest name of 150 gives 174 and replaces 125,
            // while one of 90 gives 114 and leaves 125.
            for (int kind = 0; kind <= 4; ++kind)
                width = std::max<uint16_t>(width, uint16_t(metrics.horizontalAdvance(info.GetProfileType(kind)) + 24));
        }
        SetColumnWidthFromPrefs(column.property, QString::fromLatin1(column.widthKey), width);
    }
}

bool ProfileBrowser::SavePreferences()
{
    if (!GetView())
        return false;
    for (const Column& column : kColumns)
        SaveColumnWithToPrefs(column.property, QString::fromLatin1(column.widthKey));
    return SynchronizePrefs();
}

uint32_t ProfileBrowser::GetColumnType(DataBrowserPropertyID property)
{
    for (const Column& column : kColumns) {
        if (column.property == property)
            return kDataBrowserTextType;
    }
    return 0;
}

// The browser's own window first: the main window answers by enabling its
// Delete button, whichever window is in front.
void ProfileBrowser::ItemSelected(DataBrowserItemID) { SendCommandToWindow(GetWindow(), kCommandProfileSelected); }
void ProfileBrowser::ItemDeselected(DataBrowserItemID) { SendCommandToWindow(GetWindow(), kCommandProfileSelected); }
// A row's comment is edited in place.
void ProfileBrowser::ItemDoubleClicked(DataBrowserItemID) { SendCommandToWindow(GetWindow(), FourCharCode("edcm")); }

void ProfileBrowser::ItemDeleted(DataBrowserItemID item)
{
    if (mStorage)
        mStorage->RemoveItem(item);
}

bool ProfileBrowser::HasComparisonCallback() { return true; }

bool ProfileBrowser::Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property)
{
    const std::optional<QString> first = GetString(a, property);
    const std::optional<QString> second = GetString(b, property);
    // With a text missing the answer is false in both directions, so the two rows count as equal
    // in order.
    if (!first || !second)
        return false;
    uint32_t options = kCompareLocalized | kCompareCaseInsensitive;
    // Numbers compare by value: as plain text "10" would sort before "9".
    if (property == FourCharCode("prID"))
        options |= kCompareNumerically;
    return CompareStrings(*first, *second, options) < 0;
}

ZanType ProfileBrowser::GetCurrentProfileType()
{
    const DataBrowserItemID item = GetSelectedItem();
    ProfileBrowserStorage* storage = Storage();
    if (item == kDataBrowserNoItem || !storage)
        return ZanType(0);
    const ZanType kind = storage->GetZanType(item);
    // A kind outside the known ones is reported as 0, the same as no selection.
    return IsKnownZanType(kind) ? kind : ZanType(0);
}

uint32_t ProfileBrowser::GetCurrentProfileID()
{
    const DataBrowserItemID item = GetSelectedItem();
    ProfileBrowserStorage* storage = Storage();
    return item == kDataBrowserNoItem || !storage ? 0 : storage->GetID(item);
}

void ProfileBrowser::Refresh()
{
    RemoveAllItems();
    if (mStorage)
        mStorage->SynchronizeOwner();
    FitColumns();
    if (QWidget* view = GetControlRef())
        view->update();
}

void ProfileBrowser::FitColumns()
{
    const DataBrowserModel* model = GetModel();
    if (model)
        FitFileNames(GetView(), model->ColumnOf(FourCharCode("name")), model->ColumnOf(FourCharCode("pcom")));
}

void ProfileBrowser::Clear()
{
    UnselectAll();
    RemoveAllItems();
}

// The cast gives null for no storage and for a storage of another class, so callers test one
// pointer.
ProfileBrowserStorage* ProfileBrowser::Storage() { return dynamic_cast<ProfileBrowserStorage*>(mStorage); }

void ProfileBrowser::SetFiltering(bool rgb, bool printer, bool cmykSim, bool cmykLink)
{
    ProfileBrowserStorage* storage = Storage();
    if (!storage)
        return;
    storage->SetRGBFiltering(rgb);
    storage->SetPrinterFiltering(printer);
    storage->SetCMYKSimFiltering(cmykSim);
    storage->SetCMYKLinkFiltering(cmykLink);
}

void ProfileBrowser::SetEmptyText(const QString& text)
{
    mEmptyText = text;
    // The painter reads mEmptyText itself, so a repaint is enough.
    if (QTreeView* view = GetView())
        view->viewport()->update();
}
